#include "TfrmBaseBaseInfoManager.h"

#include "AppError.h"
#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "Prompter.h"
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

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseManager(dm, prompter, parent)
{
    QWidget *toolbar = createToolbar();
    btnClass = addToolButton(QStringLiteral("btnClass"), QStringLiteral(" 分类操作 "));
    btnAdd = addToolButton(QStringLiteral("btnAdd"), QStringLiteral("新增"));
    btnMod = addToolButton(QStringLiteral("btnMod"), QStringLiteral("修改"));
    btnDel = addToolButton(QStringLiteral("btnDel"), QStringLiteral("删除"));
    btnView = addToolButton(QStringLiteral("btnView"), QStringLiteral("查看"));
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"));
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnSet = addToolButton(QStringLiteral("btnSet"), QStringLiteral("更多"));
    addToolbarStretch();
    btnClose = addToolButton(QStringLiteral("btnClose"), QStringLiteral("退出"));

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(QString()); });
    connect(btnExcel, &QToolButton::clicked, this,
            [this] { ToExcel(m_grid, windowTitle().trimmed()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);

    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("MoreMenu"));
    QAction *setCol = m_moreMenu->addAction(QStringLiteral("表格列设置"));
    setCol->setObjectName(QStringLiteral("N1"));
    connect(setCol, &QAction::triggered, this, &TfrmBaseBaseInfoManager::showColumnSettings);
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
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runButton(btnMod); });

    m_popupMenu = createPopupMenu(m_grid, {
                                              {QStringLiteral("新增记录"), btnAdd},
                                              {QStringLiteral("修改记录"), btnMod},
                                              {QStringLiteral("删除记当"), btnDel},
                                              {QStringLiteral("查看记录"), btnView},
                                              {QStringLiteral("刷新记录"), btnRefresh},
                                              {QString(), nullptr},
                                              {QStringLiteral("导出EXCEL文件"), btnExcel},
                                              {QStringLiteral("打印报表"), btnPrint},
                                              {QString(), nullptr},
                                              {QStringLiteral("关闭当前窗口"), btnClose},
                                          });

    m_paging = new PagingStrip(dm, prompter, m_model, this);

    m_leftPanel = new QWidget(this);
    m_leftPanel->setObjectName(QStringLiteral("pnlLeft"));
    m_leftPanel->hide();
    auto *right = new QWidget(this);
    m_aboveGrid = new QVBoxLayout(right);
    m_aboveGrid->setContentsMargins(0, 0, 0, 0);
    m_aboveGrid->setSpacing(2);
    m_aboveGrid->addWidget(m_grid, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_leftPanel);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_paging);
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager() = default;

void TfrmBaseBaseInfoManager::showColumnSettings()
{
    TfrmSetCol settings(m_dm, m_prompter, this);
    settings.ShowMe(m_grid, captionTable(), true);
}

void TfrmBaseBaseInfoManager::closeEvent(QCloseEvent *event)
{
    GridLayoutStore::SaveDBGridCol(m_dm.session().AppPath, layoutName(), m_grid);
    TfrmBaseManager::closeEvent(event);
}
