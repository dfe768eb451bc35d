#include "TfrmBaseDataManager.h"

#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmSetCol.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseDataManager::TfrmBaseDataManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseManager(dm, prompter, parent)
{
    QWidget *toolbar = createToolbar();
    btnAdd = addToolButton(QStringLiteral("btnAdd"), QStringLiteral("      新建      "));
    btnMod = addToolButton(QStringLiteral("btnMod"), QStringLiteral("修改"));
    btnDel = addToolButton(QStringLiteral("btnDel"), QStringLiteral("删除"));
    btnView = addToolButton(QStringLiteral("btnView"), QStringLiteral("查看"));
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"));
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnConfir = addToolButton(QStringLiteral("btnConfir"), QStringLiteral("审核"));
    btnCancel = addToolButton(QStringLiteral("btnCancel"), QStringLiteral("去审"));
    btnSet = addToolButton(QStringLiteral("btnSet"), QStringLiteral("更多"));
    addToolbarStretch();
    btnClose = addToolButton(QStringLiteral("btnClose"), QStringLiteral("退出"));

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { ToExcel(m_grid, windowTitle()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnConfir, &QToolButton::clicked, this, [this] { ConfirRecord(); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { CancelRecord(); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);

    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("MoreMenu"));
    QAction *setCol = m_moreMenu->addAction(QStringLiteral("表格列设置"));
    setCol->setObjectName(QStringLiteral("N1"));
    connect(setCol, &QAction::triggered, this, &TfrmBaseDataManager::showColumnSettings);
    QAction *defaults = m_moreMenu->addAction(QStringLiteral("恢复默认表格列宽度"));
    defaults->setObjectName(QStringLiteral("mmDefault"));
    connect(defaults, &QAction::triggered, this, [this] {
        GridLayoutStore::restoreDefaultWidths(m_dm.session().AppPath, layoutName(), m_grid);
    });
    btnSet->setMenu(m_moreMenu);
    btnSet->setPopupMode(QToolButton::InstantPopup);

    m_model = new RecordSetModel(this);
    // An unaudited document stands out in red.
    m_model->setRowColour([](const RecordSetModel &model, int row) {
        if (model.fieldIndex(QStringLiteral("IsSH")) >= 0 &&
            !model.value(row, QStringLiteral("IsSH")).toBool())
            return QColor(Qt::red);
        return QColor();
    });
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setModel(m_model);
    m_grid->setFontSize(dm.session().FontSize);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runButton(btnView); });

    m_popupMenu = createPopupMenu(m_grid, {
                                              {QStringLiteral("新增单据"), btnAdd},
                                              {QStringLiteral("修改单据"), btnMod},
                                              {QStringLiteral("删除单据"), btnDel},
                                              {QStringLiteral("查看单据"), btnView},
                                              {QStringLiteral("刷新单据"), btnRefresh},
                                              {QString(), nullptr},
                                              {QStringLiteral("导出EXCEL文件"), btnExcel},
                                              {QStringLiteral("打印报表"), btnPrint},
                                              {QString(), nullptr},
                                              {QStringLiteral("审核当前单据"), btnConfir},
                                              {QStringLiteral("去审当前单据"), btnCancel},
                                              {QString(), nullptr},
                                              {QStringLiteral("关闭当前窗口"), btnClose},
                                          });

    m_paging = new PagingStrip(dm, prompter, m_model, this);

    m_leftPanel = new QWidget(this);
    m_leftPanel->setObjectName(QStringLiteral("pnlLeft"));
    m_leftPanel->hide();
    m_belowArea = new QWidget(this);
    m_belowArea->setObjectName(QStringLiteral("pnlDetail"));
    m_belowGrid = new QVBoxLayout(m_belowArea);
    m_belowGrid->setContentsMargins(0, 0, 0, 0);
    m_belowArea->hide();
    auto *grids = new QSplitter(Qt::Vertical, this);
    grids->addWidget(m_grid);
    grids->addWidget(m_belowArea);
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_leftPanel);
    splitter->addWidget(grids);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 800});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_paging);
}

TfrmBaseDataManager::~TfrmBaseDataManager() = default;

void TfrmBaseDataManager::showColumnSettings()
{
    TfrmSetCol settings(m_dm, m_prompter, this);
    settings.ShowMe(m_grid, captionTable(), true);
}

void TfrmBaseDataManager::closeEvent(QCloseEvent *event)
{
    GridLayoutStore::SaveDBGridCol(m_dm.session().AppPath, layoutName(), m_grid);
    TfrmBaseManager::closeEvent(event);
}
