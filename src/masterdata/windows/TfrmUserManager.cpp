/*
 * Runs the operator administration window: a grid of operators beside a tree of permission boxes
 * for the current row. A row change leads to loadTree, and m_treeCode remembers whose permissions
 * the tree shows so that the same operator is not read twice. Each restricted command first passes
 * through allowed(), which turns the text from refusal() into a warning. Ticks live only in the
 * tree until savePermissions sends them to OperatorService, and a reload discards them.
 */
#include "TfrmUserManager.h"

#include "AppError.h"
#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "OperatorService.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TfrmEditUser.h"
#include "UserPermissions.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data role that links a tree node to its permission key; loadTree writes it and
// savePermissions reads it back.
const int MainKeyRole = Qt::UserRole;
}

// Static and free of any window state, so the rules depend on nothing but the arguments. The order
// of the tests decides which text appears when several apply: an ordinary operator who selects the
// administrator gets the administrator text for SavePermissions, but the "other operator" text for
// SelectAll and ClearAll.
QString TfrmUserManager::refusal(Command command, const QString &currentCode,
                                 const QString &selectedCode)
{
    const bool currentAdmin = UserPermissions::isAdministrator(currentCode);
    const bool selectedAdmin = UserPermissions::isAdministrator(selectedCode);
    // Codes are compared without outer blanks and without case, so " a01" and "A01" count as the
    // same operator.
    const bool self = currentCode.trimmed().toLower() == selectedCode.trimmed().toLower();
    // True when an ordinary operator acts on someone else. It is also true for an ordinary
    // operator with no row selected, which is why Modify tests the empty code first.
    const bool foreign = !currentAdmin && !self;
    switch (command) {
    case Command::Modify:
        if (selectedCode.trimmed().isEmpty())
            return QStringLiteral("请选中表格中的操作员。");
        if (foreign)
            return QStringLiteral("您不是系统管理员，不能修改其它操作员信息。");
        break;
    case Command::Delete:
        if (selectedCode.trimmed().isEmpty())
            return QStringLiteral("请选择一个操作员。");
        if (!currentAdmin)
            return QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。");
        if (selectedAdmin)
            return QStringLiteral("系统内置的管理员帐号不能删除。");
        break;
    // The three permission commands have no test for an empty code: for an administrator with no
    // row they would be allowed. Their callers therefore check the selection before asking.
    case Command::SavePermissions:
        if (selectedAdmin)
            return QStringLiteral("当前选中的为系统管理员，不能更改权限。");
        if (foreign)
            return QStringLiteral("您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。");
        break;
    case Command::SelectAll:
        if (foreign)
            return QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。");
        if (selectedAdmin)
            return QStringLiteral("当前选中的为系统管理员，具有最高权限，不需再执行此操作。");
        break;
    case Command::ClearAll:
        if (foreign)
            return QStringLiteral("您不是管理员，不能更改其它操作员信息，请联系管理员来操作。");
        if (selectedAdmin)
            return QStringLiteral("系统管理员为内置账号，不能修改权限。");
        break;
    }
    return QString();
}

TfrmUserManager::TfrmUserManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseManager(dm, prompter, parent)
{
    setObjectName(QStringLiteral("TfrmUserManager"));
    setWindowTitle(QStringLiteral("操作员权限管理"));
    m_toolbar = createToolbar();
    // The braces evaluate their entries from left to right, so the buttons are created in the
    // order listed. A new command needs only another pair here, with a handler that takes no
    // arguments.
    const QList<std::pair<QToolButton *, void (TfrmUserManager::*)()>> commands = {
        {addToolButton(QStringLiteral("btnAdd"), QStringLiteral("新建")),
         &TfrmUserManager::addOperator},
        {addToolButton(QStringLiteral("btnMod"), QStringLiteral("修改")),
         &TfrmUserManager::modifyOperator},
        {addToolButton(QStringLiteral("btnDel"), QStringLiteral("删除")),
         &TfrmUserManager::deleteOperator},
        {addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新")),
         &TfrmUserManager::refreshList},
        {addToolButton(QStringLiteral("btnSavePower"), QStringLiteral("保存权限")),
         &TfrmUserManager::savePermissions},
        {addToolButton(QStringLiteral("btnSelectAll"), QStringLiteral("全选")),
         &TfrmUserManager::selectAll},
        {addToolButton(QStringLiteral("btnClearAll"), QStringLiteral("全清")),
         &TfrmUserManager::clearAll},
    };
    for (const auto &command : commands)
        connect(command.first, &QToolButton::clicked, this, command.second);
    addToolbarStretch();
    QToolButton *btnClose = addToolButton(QStringLiteral("btnClose"), QStringLiteral("退出"));
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    auto *treeButtons = new QHBoxLayout;
    QPushButton *btnExpand = addButton(QStringLiteral("btnExpand"), QStringLiteral("全部展开"));
    QPushButton *btnCollapse = addButton(QStringLiteral("btnCollapse"), QStringLiteral("全部收缩"));
    treeButtons->addWidget(btnExpand);
    treeButtons->addWidget(btnCollapse);
    treeButtons->addStretch();
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvPower"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    connect(btnExpand, &QPushButton::clicked, m_tree, &QTreeWidget::expandAll);
    connect(btnCollapse, &QPushButton::clicked, m_tree, &QTreeWidget::collapseAll);
    leftLayout->addLayout(treeButtons);
    leftLayout->addWidget(m_tree, 1);

    m_model = new RecordSetModel(this);
    // Maps the stored state to text: null stays blank, 1 shows as in use, and 0 or another number
    // shows as disabled.
    m_model->setFieldFormat(QStringLiteral("USESTATE"), [](const QVariant &v) {
        if (v.isNull())
            return QString();
        return v.toInt() == 1 ? QStringLiteral("使用") : QStringLiteral("停用");
    });
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setModel(m_model);
    m_grid->setColumns({{QStringLiteral("USERCODE"), QStringLiteral("操作员编码")},
                        {QStringLiteral("USERNAME"), QStringLiteral("操作员名称")},
                        {QStringLiteral("USESTATE"), QStringLiteral("状态")},
                        {QStringLiteral("USERNOTE"), QStringLiteral("描述说明")}});
    m_grid->setFontSize(dm.session().FontSize);
    // The comparison skips the database read when the current row changes but still holds the same
    // operator, for example after the list is reloaded. Moving to a different operator rebuilds
    // the tree and drops unsaved ticks.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] {
        const QString code = selectedCode();
        if (code != m_treeCode)
            loadTree(code);
    });
    connect(m_grid, &DataGrid::rowDoubleClicked, this, &TfrmUserManager::modifyOperator);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 700});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(splitter, 1);
}

void TfrmUserManager::FormShow()
{
    refreshList();
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), m_grid);
}

// Saves the column layout under the same name FormShow reads it from. This happens before the base
// class handles the event, so the layout is stored whatever the base decides.
void TfrmUserManager::closeEvent(QCloseEvent *event)
{
    GridLayoutStore::SaveDBGridCol(m_dm.session().AppPath, layoutName(), m_grid);
    TfrmBaseManager::closeEvent(event);
}

QString TfrmUserManager::currentCode() const
{
    return m_dm.session().CurrentUserCode;
}

QString TfrmUserManager::selectedCode() const
{
    // An empty model counts as no row without asking the grid, so a row number left over from an
    // earlier list is never used to read the model.
    const int row = m_model->isEmpty() ? -1 : m_grid->currentRow();
    return row < 0 ? QString() : m_model->text(row, QStringLiteral("USERCODE"));
}

QString TfrmUserManager::selectedName() const
{
    const int row = m_model->isEmpty() ? -1 : m_grid->currentRow();
    return row < 0 ? QString() : m_model->text(row, QStringLiteral("USERNAME"));
}

// An unknown or empty code leaves the current row where it is. The tree is brought in line with
// the current row in either case.
void TfrmUserManager::selectOperator(const QString &userCode)
{
    const int row = m_model->findRow(QStringLiteral("USERCODE"), userCode.trimmed());
    if (row >= 0)
        m_grid->setCurrentRow(row);
    // If the grid's row signal has already loaded the tree, m_treeCode equals the code and nothing
    // is read again. If the row did not move, no signal can be relied on and this check does the
    // loading.
    const QString code = selectedCode();
    if (code != m_treeCode)
        loadTree(code);
}

void TfrmUserManager::refreshList()
{
    // Read before the model is reloaded, because the code comes from the rows about to be
    // replaced.
    const QString keep = selectedCode();
    try {
        QSqlQuery q = m_dm.exec(OperatorService::listSql());
        m_model->load(q);
    } catch (const AppError &e) {
        // After a failed read the grid is emptied instead of showing rows that may be out of date;
        // the selection is then empty and so is the tree.
        m_model->clear();
        m_prompter.ShowError(e.fullText());
    }
    // A marker that differs from the empty code and from ordinary operator codes. Without it,
    // keeping the same operator selected would look like "already loaded" and the refresh would
    // leave old permissions in the tree.
    m_treeCode = QStringLiteral("\x01"); // the tree is read again below
    selectOperator(keep);
}

void TfrmUserManager::loadTree(const QString &userCode)
{
    // Recorded before the read, so a failed read is not repeated for the same row; the tree stays
    // empty until another operator is chosen or the list is refreshed.
    m_treeCode = userCode;
    m_tree->clear();
    if (userCode.isEmpty())
        return;
    WaitScope wait(m_prompter);
    QList<OperatorService::Permission> rows;
    try {
        rows = OperatorService(m_dm).permissions(userCode);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    // Finds parent nodes by permission key while the flat rows are turned into a tree.
    QHash<int, QTreeWidgetItem *> nodes;
    for (const OperatorService::Permission &p : std::as_const(rows)) {
        // Parents must come before their children in the rows. With key 1 under 0 followed by key
        // 5 under 1, node 5 lands beneath node 1; a row whose parent has not been seen yet becomes
        // a top-level node.
        QTreeWidgetItem *parent = p.upKey == 0 ? nullptr : nodes.value(p.upKey);
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        node->setText(0, p.chName);
        node->setData(0, MainKeyRole, p.mainKey);
        // Independent boxes: ticking a module does not tick its buttons.
        node->setFlags((node->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        node->setCheckState(0, p.canPop ? Qt::Checked : Qt::Unchecked);
        nodes.insert(p.mainKey, node);
    }
}

// Not a silent query: a refusal shows its warning here, so callers simply return.
bool TfrmUserManager::allowed(Command command)
{
    const QString text = refusal(command, currentCode(), selectedCode());
    if (text.isEmpty())
        return true;
    m_prompter.ShowWarning(text);
    return false;
}

void TfrmUserManager::addOperator()
{
    TfrmEditUser editor(m_dm, m_prompter, this);
    QString savedCode;
    // The lambda writes to a local variable, which is valid because the editor is declared in the
    // same function and goes away with it. If several records are saved in one session, the last
    // code wins.
    connect(&editor, &TfrmEditUser::saved, this,
            [&savedCode](const QString &code) { savedCode = code; });
    editor.AddRecord();
    // An empty code means nothing was saved, and the list is left untouched. Otherwise the refresh
    // comes first, since the new operator can only be found once the model contains the row.
    if (!savedCode.isEmpty()) {
        refreshList();
        selectOperator(savedCode);
    }
}

void TfrmUserManager::modifyOperator()
{
    if (!allowed(Command::Modify))
        return;
    // Copied before the editor opens, so the same operator is selected again even though the
    // refresh replaces the rows.
    const QString code = selectedCode();
    TfrmEditUser editor(m_dm, m_prompter, this);
    bool changed = false;
    connect(&editor, &TfrmEditUser::saved, this, [&changed] { changed = true; });
    editor.EditRecord(code);
    if (changed) {
        refreshList();
        selectOperator(code);
    }
}

void TfrmUserManager::deleteOperator()
{
    if (!allowed(Command::Delete))
        return;
    // The code is fixed before the question is asked, so the deletion applies to the operator who
    // was checked.
    const QString code = selectedCode();
    if (!m_prompter.AskYesNo(QStringLiteral("确定要从系统中删除操作员：") + selectedName() +
                             QStringLiteral(" 吗？")))
        return;
    try {
        OperatorService(m_dm).deleteOperator(code);
    } catch (const AppError &) {
        m_prompter.ShowError(QStringLiteral("删除失败，请重试。"));
        return;
    }
    m_prompter.ShowNotice(QStringLiteral("已成功删除该操作员。"));
    // The deleted code is still read as the one to keep, but it is no longer found in the new
    // list, so the row the grid then has decides which tree is loaded.
    refreshList();
}

void TfrmUserManager::savePermissions()
{
    // With no row selected the command ends without a message; the order matters because allowed()
    // would otherwise judge an empty code.
    if (selectedCode().isEmpty() || !allowed(Command::SavePermissions))
        return;
    if (!m_prompter.AskYesNo(QStringLiteral("确定要更改操作员：") + selectedName() +
                             QStringLiteral(" 的权限吗？")))
        return;
    QList<OperatorService::Permission> switches;
    // The iterator walks the whole tree, collapsed branches included. Unticked nodes are sent too,
    // with canPop false, so the service receives withdrawals as well as grants.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        OperatorService::Permission p;
        p.mainKey = (*it)->data(0, MainKeyRole).toInt();
        p.canPop = (*it)->checkState(0) == Qt::Checked;
        switches << p;
    }
    try {
        OperatorService(m_dm).savePermissions(selectedCode(), switches);
    } catch (const AppError &e) {
        // A refusal of the grant rules carries no database detail: it is the answer itself.
        if (e.detail().isEmpty() && !e.message().isEmpty())
            m_prompter.ShowWarning(e.message());
        else
            m_prompter.ShowError(QStringLiteral("保存操作员权限失败，请重试。"));
        return;
    }
    m_prompter.ShowNotice(QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置才能生"
                                         "效，请通知该操作员重新登陆系统。"));
}

// Changes the boxes on screen only; nothing is stored until savePermissions runs.
void TfrmUserManager::setAllChecks(bool checked)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUserManager::selectAll()
{
    if (selectedCode().isEmpty() || !allowed(Command::SelectAll))
        return;
    setAllChecks(true);
}

void TfrmUserManager::clearAll()
{
    if (selectedCode().isEmpty() || !allowed(Command::ClearAll))
        return;
    setAllChecks(false);
}
