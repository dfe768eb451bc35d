#include "TfrmBaseQueryManager.h"

#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TfrmSetCol.h"

#include <QCloseEvent>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseQueryManager::TfrmBaseQueryManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseManager(dm, prompter, parent)
{
    QWidget *toolbar = createToolbar();
    btnView = addToolButton(QStringLiteral("btnView"), QStringLiteral("      查看      "));
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("      刷新      "));
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"));
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnSet = addToolButton(QStringLiteral("btnSet"), QStringLiteral("更多"));
    addToolbarStretch();
    btnClose = addToolButton(QStringLiteral("btnClose"), QStringLiteral("退出"));

    connect(btnView, &QToolButton::clicked, this, &TfrmBaseQueryManager::viewClicked);
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { ToExcel(m_grid, windowTitle()); });
    connect(btnPrint, &QToolButton::clicked, this, &TfrmBaseQueryManager::printClicked);
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);

    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("MoreMenu"));
    QAction *setCol = m_moreMenu->addAction(QStringLiteral("表格列设置"));
    setCol->setObjectName(QStringLiteral("N1"));
    // Report columns may be hidden here but not renamed.
    connect(setCol, &QAction::triggered, this, [this] {
        TfrmSetCol settings(m_dm, m_prompter, this);
        settings.ShowMe(m_grid, QString(), false);
    });
    QAction *defaults = m_moreMenu->addAction(QStringLiteral("恢复默认表格列宽度"));
    defaults->setObjectName(QStringLiteral("mmDefault"));
    connect(defaults, &QAction::triggered, this, [this] {
        GridLayoutStore::restoreDefaultWidths(m_dm.session().AppPath, layoutName(), m_grid);
    });
    btnSet->setMenu(m_moreMenu);
    btnSet->setPopupMode(QToolButton::InstantPopup);

    m_model = new RecordSetModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setModel(m_model);
    m_grid->setFontSize(dm.session().FontSize);
    m_grid->setEmptyText(QStringLiteral("暂无数据显示"));
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runButton(btnView); });

    m_paging = new PagingStrip(dm, prompter, m_model, this);

    m_leftPanel = new QWidget(this);
    m_leftPanel->setObjectName(QStringLiteral("pnlLeft"));
    m_leftPanel->hide();
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_leftPanel);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 800});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_paging);
}

TfrmBaseQueryManager::~TfrmBaseQueryManager() = default;

bool TfrmBaseQueryManager::hasCurrentRow() const
{
    return m_model->isOpen() && !m_model->isEmpty() && m_grid->currentRow() >= 0;
}

void TfrmBaseQueryManager::viewClicked()
{
    if (!hasCurrentRow()) {
        m_prompter.ShowWarning(QStringLiteral("没有数据可查看。"));
        return;
    }
    ViewRecord();
}

void TfrmBaseQueryManager::printClicked()
{
    if (!hasCurrentRow()) {
        m_prompter.ShowWarning(QStringLiteral("没有数据可打印。"));
        return;
    }
    PrintRecord();
}

void TfrmBaseQueryManager::closeEvent(QCloseEvent *event)
{
    GridLayoutStore::SaveDBGridCol(m_dm.session().AppPath, layoutName(), m_grid);
    TfrmBaseManager::closeEvent(event);
}
