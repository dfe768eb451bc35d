/*
 * Assembles a report window from the base's toolbar and grid and a paging strip, and guards the
 * commands that need a row. View and print pass through viewClicked and printClicked, which warn
 * when no row is current and otherwise call the virtual ViewRecord or PrintRecord; refresh goes
 * straight to RefreshRecord. The model is created before the grid and the strip, because both work
 * on the same one.
 */
#include "TfrmBaseQueryManager.h"

#include "CommandShortcut.h"

#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"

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
    btnView = addToolButton(QStringLiteral("btnView"), QStringLiteral("      查看      "),
                            [this] { viewClicked(); });
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("      刷新      "),
                               [this] { RefreshRecord(); });
    // m_grid is still null at this point; the lambda reads it, and the window title, at the time
    // of the click.
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"),
                             [this] { ToExcel(m_grid, windowTitle()); });
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"),
                             [this] { printClicked(); });
    // Report columns may be hidden here but not renamed.
    const ToolbarEnd end = finishToolbar(false);
    btnSet = end.more;
    btnClose = end.close;
    m_moreMenu = end.moreMenu;
    CommandShortcut::bind(this, btnRefresh, QKeySequence(Qt::Key_F5));
    CommandShortcut::bind(this, btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    btnClose->setToolTip(QStringLiteral("退出 (Esc)"));
    // F1 is the main window's own (操作手册): the list lives in one of its tabs.

    m_model = new RecordSetModel(this);
    m_grid = createListGrid(m_model);
    m_grid->setEmptyText(QStringLiteral("暂无数据显示"));
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Going through the button means that a double click does nothing while "查看" is disabled or
    // hidden, and otherwise passes the same row check.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runButton(btnView); });

    m_paging = new PagingStrip(dm, prompter, m_model, this);

    m_leftPanel = new QWidget(this);
    m_leftPanel->setObjectName(QStringLiteral("pnlLeft"));
    m_leftPanel->hide();
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_leftPanel);
    splitter->addWidget(m_grid);
    // The grid, at index 1, has the stretch factor, so it takes the extra width when the window
    // grows and the left panel keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 800});

    layOutList(toolbar, splitter, m_paging);
}

TfrmBaseQueryManager::~TfrmBaseQueryManager() = default;

bool TfrmBaseQueryManager::hasCurrentRow() const
{
    // Rows alone are not enough: an open model with data still gives false while currentRow() is
    // below 0.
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
