/*
 * Builds a paged list window in its constructor and wires its buttons to the virtual record
 * operations. The calls sit in lambdas that run on a click, so a derived window's override is
 * reached although the wiring is done here. Grid and paging strip share one model: the strip fills
 * it and the grid shows it. Order matters, as the shortcuts and the popup menu refer to buttons
 * made before them, and the grid and the strip need the model.
 */
#include "TfrmBaseBaseInfoManager.h"

#include "CommandShortcut.h"

#include "AppError.h"
#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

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
    // Gets no handler here, unlike the buttons below.
    btnClass = addToolButton(QStringLiteral("btnClass"), QStringLiteral(" 分类操作 "));
    btnAdd =
        addToolButton(QStringLiteral("btnAdd"), QStringLiteral("新增"), [this] { AddRecord(); });
    btnMod =
        addToolButton(QStringLiteral("btnMod"), QStringLiteral("修改"), [this] { EditRecord(); });
    btnDel =
        addToolButton(QStringLiteral("btnDel"), QStringLiteral("删除"), [this] { DelRecord(); });
    btnView =
        addToolButton(QStringLiteral("btnView"), QStringLiteral("查看"), [this] { ViewRecord(); });
    // The empty condition means that a search condition used earlier is not passed on again.
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新"),
                               [this] { RefreshRecord(QString()); });
    // The title is read at the click, so one set after this constructor is the one used.
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"),
                             [this] { ToExcel(m_grid, windowTitle().trimmed()); });
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"),
                             [this] { PrintRecord(); });
    const ToolbarEnd end = finishToolbar(true);
    btnSet = end.more;
    btnClose = end.close;
    m_moreMenu = end.moreMenu;

    m_model = new RecordSetModel(this);
    m_grid = createListGrid(m_model);
    // A double click takes the way of the edit button instead of calling EditRecord itself, so
    // both lead to the same handler.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runButton(btnMod); });
    // The keys of every list; "打印" of the master-data lists is their import, so Ctrl+P is not
    // given to it.
    CommandShortcut::bind(this, btnAdd, QKeySequence(Qt::CTRL | Qt::Key_N));
    CommandShortcut::bind(this, btnRefresh, QKeySequence(Qt::Key_F5));
    // Bound to the grid and not to the window, because text fields beside the grid need Delete for
    // their own editing.
    CommandShortcut::bindFocused(m_grid, btnDel, QKeySequence(Qt::Key_Delete));
    btnClose->setToolTip(QStringLiteral("退出 (Esc)"));
    // F1 is the main window's own (操作手册): the list lives in one of its tabs.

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
    // While hidden, the panel takes no room in the splitter and the list has the full width; a
    // derived window that fills the panel has to show it.
    m_leftPanel->hide();
    auto *right = new QWidget(this);
    m_aboveGrid = new QVBoxLayout(right);
    m_aboveGrid->setContentsMargins(0, 0, 0, 0);
    m_aboveGrid->setSpacing(2);
    m_aboveGrid->addWidget(m_grid, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_leftPanel);
    splitter->addWidget(right);
    // Extra width goes to the list side when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});

    layOutList(toolbar, splitter, m_paging);
}

// The model, the strip and the panels have Qt parents that delete them.
TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager() = default;
