/*
 * Builds the common frame of a document list: a toolbar, a main grid with its context menu, a
 * paging strip, and two hidden areas beside and below the grid. The toolbar buttons are the centre
 * of control, since clicks, shortcuts, the context menu and a double click on a row all lead back
 * to them. The grid and the paging strip share one record model, so both work on the same loaded
 * rows. Construction order matters: buttons come before the shortcuts and menu that take their
 * pointers, and the model before the grid and strip.
 */
#include "TfrmBaseDataManager.h"

#include "CommandShortcut.h"

#include "DataGrid.h"
#include "GridLayoutStore.h"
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

TfrmBaseDataManager::TfrmBaseDataManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseManager(dm, prompter, parent)
{
    QWidget *toolbar = createToolbar();
    btnAdd = addToolButton(QStringLiteral("btnAdd"), QStringLiteral("      新建      "),
                           [this] { AddRecord(); });
    btnMod =
        addToolButton(QStringLiteral("btnMod"), QStringLiteral("修改"), [this] { EditRecord(); });
    btnDel =
        addToolButton(QStringLiteral("btnDel"), QStringLiteral("删除"), [this] { DelRecord(); });
    btnView =
        addToolButton(QStringLiteral("btnView"), QStringLiteral("查看"), [this] { ViewRecord(); });
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新"),
                               [this] { RefreshRecord(); });
    // The lambda captures this and reads m_grid and the window title when clicked, so it may be
    // set up here although the grid is created further down.
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"),
                             [this] { ToExcel(m_grid, windowTitle()); });
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"),
                             [this] { PrintRecord(); });
    btnConfir = addToolButton(QStringLiteral("btnConfir"), QStringLiteral("审核"),
                              [this] { ConfirRecord(); });
    btnCancel = addToolButton(QStringLiteral("btnCancel"), QStringLiteral("去审"),
                              [this] { CancelRecord(); });
    // btnClose comes out of this call, so it must run before the tooltip and the context menu use
    // that pointer.
    const ToolbarEnd end = finishToolbar(true);
    btnSet = end.more;
    btnClose = end.close;
    m_moreMenu = end.moreMenu;

    m_model = new RecordSetModel(this);
    // An unaudited document stands out in red.
    m_model->setRowColour([](const RecordSetModel &model, int row) {
        // The field test comes first so that a result set without IsSH gets no colour at all. With
        // the field present, 0 or NULL converts to false and turns the row red, while 1 falls
        // through to the invalid QColor, meaning no colour.
        if (model.fieldIndex(QStringLiteral("IsSH")) >= 0 &&
            !model.value(row, QStringLiteral("IsSH")).toBool())
            return QColor(Qt::red);
        return QColor();
    });
    m_grid = createListGrid(m_model);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runButton(btnView); });
    CommandShortcut::bind(this, btnAdd, QKeySequence(Qt::CTRL | Qt::Key_N));
    CommandShortcut::bind(this, btnRefresh, QKeySequence(Qt::Key_F5));
    CommandShortcut::bind(this, btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    // Delete is bound to the grid instead of the window because the same key also edits text in
    // input fields.
    CommandShortcut::bindFocused(m_grid, btnDel, QKeySequence(Qt::Key_Delete));
    btnClose->setToolTip(QStringLiteral("退出 (Esc)"));
    // F1 is the main window's own (操作手册): the list lives in one of its tabs.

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
    // An explicitly hidden child stays hidden when its window is shown, so a window that fills
    // this panel must also show it.
    m_leftPanel->hide();
    m_belowArea = new QWidget(this);
    m_belowArea->setObjectName(QStringLiteral("pnlDetail"));
    // Zero margins let a widget added to this layout line up with the main grid above it.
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
    // Only index 1 gets a stretch factor, so extra window width goes to the grids while the left
    // panel keeps its width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 800});

    layOutList(toolbar, splitter, m_paging);
}

// Nothing is released by hand: the model and widgets created with new above have this window as
// parent or ancestor, and Qt deletes them with it.
TfrmBaseDataManager::~TfrmBaseDataManager() = default;
