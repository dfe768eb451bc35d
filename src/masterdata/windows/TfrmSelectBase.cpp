/*
 * Runs a modal picker: a category tree, a keyword box and a paged grid from which the caller takes
 * one or several rows. The tree, the keyword box and the refresh after adding each set a statement
 * in m_list, and openList() then reads it from page 1; paging only moves iPageIndex and reads the
 * same statement again. Each read goes through readPage(), which fills m_model. The data is loaded
 * on the first show, not in the constructor. choose() sets FIsSelect before closing, and the rows
 * stay in the model for the caller to read afterwards.
 */
#include "TfrmSelectBase.h"

#include "AppError.h"
#include "ClassTree.h"
#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "PageSizeQuestion.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "UserPermissions.h"

#include <QHBoxLayout>
#include <QHash>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the widgets and their connections without reading any records. The "新增" button starts
// disabled, because the action it needs can only be set once this constructor has finished.
TfrmSelectBase::TfrmSelectBase(Tdm &dm, Prompter &prompter, const Config &config, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter), m_config(config), m_list(dm, config.kind)
{
    setObjectName(config.objectName);
    setWindowTitle(config.title);
    setStyleSheet(
        QStringLiteral("#ttBar { background: #eaf2fc; border-bottom: 1px solid #c8d8ec; }"
                       "#pnlPage { background: #f4f7fb; border-top: 1px solid #c8d8ec; }"));

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("ttBar"));
    auto *bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(6, 4, 6, 4);
    QPushButton *btnSelect =
        addButton(QStringLiteral("btnSelect"), QStringLiteral("       选择       "));
    m_btnAdd = addButton(QStringLiteral("btnAdd"), QStringLiteral("新增"));
    bar->addWidget(btnSelect);
    bar->addWidget(m_btnAdd);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectBase::choose);
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmSelectBase::addRecord);
    if (config.multiSelect) {
        QPushButton *btnAll = addButton(QStringLiteral("btnSelectAll"), QStringLiteral("全选"));
        QPushButton *btnNone = addButton(QStringLiteral("btnClearAll"), QStringLiteral("全清"));
        bar->addWidget(btnAll);
        bar->addWidget(btnNone);
        connect(btnAll, &QPushButton::clicked, this, &TfrmSelectBase::selectAll);
        connect(btnNone, &QPushButton::clicked, this, &TfrmSelectBase::clearAll);
    }
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(btnClose);
    bar->addStretch();

    m_edtKey = new QLineEdit(this);
    m_edtKey->setObjectName(config.keywordName);
    m_edtKey->setPlaceholderText(config.placeholder);
    m_edtKey->setMinimumWidth(380);
    // Enter in this box is handled in eventFilter(), where it starts the search.
    setOwnEnterAction(m_edtKey);
    bar->addWidget(m_edtKey);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvClass"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The two signals differ in use: itemClicked also fires for a click on the node that is
    // already current, so it can list that category again, but not for arrow keys.
    // currentItemChanged follows the keyboard too, yet stays silent when the same node is clicked
    // again.
    if (config.treeReactsToClick) {
        connect(m_tree, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem *node) { refreshCategory(node); });
    } else {
        connect(m_tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *node) { refreshCategory(node); });
    }

    m_model = new RecordSetModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("gdGrid"));
    m_grid->setModel(m_model);
    m_grid->setColumns(config.columns);
    m_grid->setFontSize(dm.session().FontSize);
    m_grid->setMultiSelect(config.multiSelect);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Ties the row count to resets of the model, so the code that reads a page need not update the
    // label itself.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmSelectBase::updateCount);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, &TfrmSelectBase::choose);

    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pnlPage"));
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(8, 3, 8, 3);
    lbTotal = new QLabel(page);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    lbPage = new QLabel(page);
    lbPage->setObjectName(QStringLiteral("lbPage"));
    lbCount = new QLabel(page);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    QPushButton *btnUpPage = addButton(QStringLiteral("btnUpPage"), QStringLiteral("<<上一页"));
    QPushButton *btnNextPage = addButton(QStringLiteral("btnNextPage"), QStringLiteral("下一页>>"));
    QPushButton *btnModPage =
        addButton(QStringLiteral("btnModPage"), QStringLiteral("修改每页行数"));
    connect(btnUpPage, &QPushButton::clicked, this, &TfrmSelectBase::previousPage);
    connect(btnNextPage, &QPushButton::clicked, this, &TfrmSelectBase::nextPage);
    connect(btnModPage, &QPushButton::clicked, this, &TfrmSelectBase::changePageSize);
    pageLayout->addWidget(lbTotal);
    pageLayout->addSpacing(16);
    pageLayout->addWidget(lbPage);
    pageLayout->addSpacing(16);
    pageLayout->addWidget(lbCount);
    pageLayout->addStretch();
    pageLayout->addWidget(btnUpPage);
    pageLayout->addWidget(btnNextPage);
    pageLayout->addWidget(btnModPage);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 720});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(page);
    resize(900, 560);

    iPageIndex = 0;
    lbPage->setText(QStringLiteral("第1页"));
    lbTotal->setText(QStringLiteral("每页%1条").arg(dm.session().iPageSize));
    updateCount();
    updateAddButton();
    m_grid->view()->setFocus();
}

TfrmSelectBase::~TfrmSelectBase() = default;

QString TfrmSelectBase::layoutName() const
{
    // Drops one leading T from the object name: "TfrmSelectBase" would give "frmSelectBase".
    // Loading and saving the column layout both use this name, so changing the object name loses
    // touch with layouts already stored.
    const QString name = objectName();
    return name.startsWith(QLatin1Char('T')) ? name.mid(1) : name;
}

int TfrmSelectBase::currentRow() const
{
    // The model is asked first, so a row number the grid may still hold is not used once the rows
    // are gone. value() and text() rely on the -1 to return an empty result.
    return m_model->isEmpty() ? -1 : m_grid->currentRow();
}

QVariant TfrmSelectBase::value(const QString &field) const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : m_model->value(row, field);
}

QString TfrmSelectBase::text(const QString &field) const
{
    const int row = currentRow();
    return row < 0 ? QString() : m_model->text(row, field);
}

QList<int> TfrmSelectBase::selectedRows() const
{
    return m_grid->selectedRows();
}

void TfrmSelectBase::setAddRecordAction(std::function<void()> action)
{
    m_addAction = std::move(action);
    // The button depends on the action being present, so it has to be worked out again here.
    updateAddButton();
}

void TfrmSelectBase::updateAddButton()
{
    // An empty addRight means that no permission is asked for. Even with the right, the button
    // stays off while m_addAllowed is false or no action is set; code that changes m_addAllowed
    // must call this again.
    const bool permitted = m_config.addRight.isEmpty() ||
                           m_dm.permissions().allows(m_config.addRight, QStringLiteral("btnAdd"));
    m_btnAdd->setEnabled(permitted && m_addAllowed && bool(m_addAction));
}

void TfrmSelectBase::updateCount()
{
    lbCount->setText(QStringLiteral("当前%1条").arg(m_model->rowCount()));
}

void TfrmSelectBase::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // A dialog that is hidden and shown again keeps its rows, page and tree. Calling load() before
    // the first show also counts, and nothing is read twice.
    if (!m_loaded)
        load();
}

void TfrmSelectBase::load()
{
    // Set before the work starts, so a show event arriving during the load does not begin a second
    // one.
    m_loaded = true;
    {
        // Loading selects the root; the list is read once below, not per signal.
        const QSignalBlocker blocker(m_tree);
        ClassTree::LoadClassTree(m_dm, m_prompter, m_config.classTable, m_tree);
    }
    // Runs after the blocker has gone out of scope, so the tree reports the user's later choices
    // again.
    RefreshRecord();
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), m_grid);
}

void TfrmSelectBase::RefreshRecord()
{
    m_list.listAll();
    openList();
}

void TfrmSelectBase::openList()
{
    // The statement has just changed, so the old page number means nothing for it. From page 4 of
    // all records, a category with a single page would otherwise come up empty.
    iPageIndex = 0;
    lbPage->setText(QStringLiteral("第1页"));
    readPage();
}

void TfrmSelectBase::readPage()
{
    // Held by pointer because the wait window is optional; once created it lasts until this method
    // returns.
    std::unique_ptr<WaitScope> wait;
    if (m_config.showsWait)
        wait = std::make_unique<WaitScope>(m_prompter);
    try {
        m_list.readPage(*m_model, iPageIndex, m_dm.session().iPageSize);
    } catch (const AppError &e) {
        // The old rows are dropped, otherwise they would stand under the new page number and could
        // be chosen as if they belonged to it. The dialog stays open for another try.
        m_model->clear();
        m_prompter.ShowError(m_config.errorPrefix + e.fullText(), m_config.errorCaption);
    }
}

void TfrmSelectBase::refreshCategory(QTreeWidgetItem *node)
{
    // currentItemChanged passes null when the tree loses its current node; the list then stays as
    // it is.
    if (!node)
        return;
    if (ClassTree::isRoot(node)) {
        RefreshRecord();
        return;
    }
    m_list.listCategories(ClassTree::descendantIdList(node));
    openList();
}

void TfrmSelectBase::searchKeyword()
{
    // When listKeyword() does not accept the text, such as a blank one, the list and its page stay
    // untouched. A search replaces the category statement and does not narrow it.
    if (m_list.listKeyword(m_edtKey->text()))
        openList();
}

void TfrmSelectBase::nextPage()
{
    // The number of pages is not known here, so stepping past the last one is possible and shows
    // an empty page. This check stops there: with rows on pages 1 and 2, the user can reach page 3
    // but not page 4.
    if (m_model->isEmpty())
        return;
    ++iPageIndex;
    lbPage->setText(QStringLiteral("第%1页").arg(iPageIndex + 1));
    readPage();
}

void TfrmSelectBase::previousPage()
{
    // Unlike the lists, the first page is read again when it holds rows.
    if (m_model->isEmpty() && iPageIndex <= 0)
        return;
    // Also the way back from an empty page: index 2 becomes 1 and the label reads "第2页". On the
    // first page the index stays 0 and the same rows are read afresh.
    iPageIndex = qMax(0, iPageIndex - 1);
    lbPage->setText(QStringLiteral("第%1页").arg(iPageIndex + 1));
    readPage();
}

void TfrmSelectBase::changePageSize()
{
    const std::optional<QString> size = PageSizeQuestion::ask(
        m_dm, m_prompter,
        m_config.ownPageSize ? Settings::Key::iPageSize_Select : Settings::Key::iPageSize);
    // No value means that no new size was given, so page and labels stay as they are.
    if (!size)
        return;
    // The index counts pages of the old size and would point at other records under the new one,
    // so reading starts over at page 1.
    iPageIndex = 0;
    lbTotal->setText(QStringLiteral("每页") + *size + QStringLiteral("条"));
    lbPage->setText(QStringLiteral("第1页"));
    readPage();
}

void TfrmSelectBase::choose()
{
    if (!m_model->isOpen() || m_model->isEmpty()) {
        m_prompter.ShowWarning(m_config.emptyMessage);
        return;
    }
    // With nothing ticked in the multi-row picker the current row is taken, so selectedRows() is
    // not empty for the caller. Rows that are already ticked are left as they are, and the current
    // row is not added to them here.
    if (m_config.multiSelect && m_grid->selectedRows().isEmpty()) {
        const int row = m_grid->currentRow();
        m_grid->view()->selectionModel()->select(
            m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Set before accept(), which ends the modal loop and lets the caller go on to test it. Closing
    // by any other way leaves it false.
    FIsSelect = true;
    accept();
}

void TfrmSelectBase::addRecord()
{
    // The disabled button is checked as well because this method is public and can be called
    // without a click.
    if (!m_addAction || !m_btnAdd->isEnabled())
        return;
    m_addAction();
    // Runs whether or not a record was added. It lists all records from page 1, so a category or
    // keyword chosen before no longer applies.
    RefreshRecord();
}

void TfrmSelectBase::selectAll()
{
    if (m_model->isEmpty()) {
        m_prompter.ShowWarning(m_config.emptyMessage);
        return;
    }
    m_grid->selectAllRows();
}

void TfrmSelectBase::clearAll()
{
    if (m_model->isEmpty()) {
        m_prompter.ShowWarning(m_config.emptyMessage);
        return;
    }
    m_grid->clearSelectedRows();
}

void TfrmSelectBase::done(int result)
{
    // accept() and reject() both end up in done(), so the column layout is saved whether or not a
    // choice was made.
    GridLayoutStore::SaveDBGridCol(m_dm.session().AppPath, layoutName(), m_grid);
    TfrmBase::done(result);
}

bool TfrmSelectBase::eventFilter(QObject *watched, QEvent *event)
{
    // Both pointers are null until the constructor has created their widgets, and events may be
    // filtered before that; these go straight to the base.
    if (!m_grid || !m_edtKey)
        return TfrmBase::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn && watched == m_edtKey) {
        // Each visit starts a new keyword; the grey hint shows while the box is empty.
        m_edtKey->clear();
    } else if (event->type() == QEvent::InputMethod && watched == m_edtKey) {
        // Pinyin initials typed with the Chinese input method on: its Enter only commits the
        // letters ("kkkl"), and that Enter never reaches the box. Letters and digits committed
        // as they were typed are such an Enter, so the one key press also searches.
        const auto *composed = static_cast<QInputMethodEvent *>(event);
        const QString commit = composed->commitString();
        // Holds only for a finished, non-empty commit with nothing still being composed. "kkkl"
        // passes; "客户" fails because its characters lie above 0x7F, and so does a commit with a
        // space in it. Chinese text therefore waits for a real Enter.
        bool latin = !commit.isEmpty() && composed->preeditString().isEmpty();
        for (const QChar c : commit)
            latin = latin && c.unicode() < 0x80 && c.isLetterOrNumber();
        // The filter sees the event before the box does, so its text still lacks the committed
        // letters. The zero timer puts the search off until the event has been delivered.
        if (latin)
            QTimer::singleShot(0, this, [this] { searchKeyword(); });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == m_edtKey && enter) {
            searchKeyword();
            // Consumed here, so that the same Enter does not go on to the dialog and press a
            // default button.
            return true;
        }
        // Down leaves the keyword box for the grid. Only the box is emptied; the rows found by the
        // last search stay listed.
        if (watched == m_edtKey && key == Qt::Key_Down) {
            m_edtKey->clear();
            m_grid->view()->setFocus();
            return true;
        }
        if (watched == m_grid->view() && enter) {
            // Enter in the grid takes the current row, also when other rows are ticked.
            if (m_config.multiSelect && m_model->rowCount() > 0)
                m_grid->view()->selectionModel()->select(m_model->index(m_grid->currentRow(), 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
            // Also reached with an empty list, where choose() shows the warning and keeps the
            // dialog open. Otherwise the current row has just been added to the ticked ones, so
            // all of them are returned together.
            choose();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}
