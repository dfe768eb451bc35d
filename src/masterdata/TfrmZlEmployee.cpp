/*
 * Shows the employee list beside a tree of departments and starts the commands that add, edit,
 * view, delete or write initials for employees. The tree's selection drives the list: classChanged
 * turns the node into a condition, and RefreshRecord combines it with the current SQL and opens
 * the result. The constructor prepares widgets and formats; FormShow then loads the tree and
 * applies layout, captions and permissions. Add and edit windows run modally and send saved, which
 * showSaved answers by reloading the page and finding the employee again by code.
 */
#include "TfrmZlEmployee.h"

#include "AppError.h"
#include "ClassTree.h"
#include "DataGrid.h"
#include "EmployeeService.h"
#include "FieldCaptions.h"
#include "GridLayoutStore.h"
#include "Permissions.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmClassSelect.h"
#include "TfrmEditEmployee.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmZlEmployee::TfrmZlEmployee(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(dm, prompter, parent)
{
    setObjectName(QStringLiteral("TfrmZlEmployee"));
    setWindowTitle(QStringLiteral("员工资料管理"));

    tvClass = new QTreeWidget(leftPanel());
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setToolTip(QStringLiteral("右键可进行类别的操作：新增、修改等"));
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    // Parented to the tree, so the menu lives exactly as long as the widget whose signal opens it.
    auto *treeMenu = new QMenu(tvClass);
    treeMenu->addAction(QStringLiteral("刷新类别"), this, &TfrmZlEmployee::loadTree);
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint &at) { treeMenu->popup(tvClass->mapToGlobal(at)); });
    // Hooked up before the first loadTree, so that a selection made while loading also filters the
    // list.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, &TfrmZlEmployee::classChanged);
    auto *left = new QVBoxLayout(leftPanel());
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(tvClass);
    leftPanel()->show();

    BitBtn1 = new QPushButton(QStringLiteral("生成拼音简码"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmZlEmployee::generateInitials);
    // count() - 1 is the position of the strip's last item, which moves one place to the right and
    // stays at the end.
    searchStrip()->insertWidget(searchStrip()->count() - 1, BitBtn1);
    // The base fills the field list while it is being built, before this list's fields exist.
    for (const TFieldObj &field : FillSearchFields())
        cbbField->addItem(field.FChName, field.FEnName);
    // Undoes the automatic selection of the first entry, so no search field is preset.
    cbbField->setCurrentIndex(-1);

    connect(btnClass, &QToolButton::clicked, this, [this] {
        TfrmClassSelect classes(m_dm, m_prompter, this);
        classes.ShowMe(QStringLiteral("ZlEmployeeClass"));
        // Department changes made in the window are not tracked one by one; the whole tree is read
        // again when it closes.
        loadTree();
    });
    btnPrint->setText(QStringLiteral("导入"));
    // The employee import window does not exist yet: the button stays off until it does.
    btnPrint->setEnabled(false);
    btnPrint->setToolTip(QStringLiteral("导入功能尚未提供"));

    // These upper-case names are also the keys for the formats, the row colour and the lookups by
    // EMPCODE and EMPNAME below; a renamed column has to be changed in all of them.
    grid()->setColumns({
        {QStringLiteral("EMPCODE"), QStringLiteral("工号")},
        {QStringLiteral("EMPNAME"), QStringLiteral("姓名")},
        {QStringLiteral("EMPSEX"), QStringLiteral("性别")},
        {QStringLiteral("EMPPHONE"), QStringLiteral("联系电话")},
        {QStringLiteral("EMPADDR"), QStringLiteral("联系地址")},
        {QStringLiteral("EMPINDATE"), QStringLiteral("入职日期")},
        {QStringLiteral("EMPSTATE"), QStringLiteral("职员状态")},
        {QStringLiteral("IMCODE"), QStringLiteral("拼音简码")},
        {QStringLiteral("EMPNOTE"), QStringLiteral("备注说明")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("修改时间")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
    });
    model()->setFieldFormat(QStringLiteral("EMPSTATE"), [](const QVariant &v) {
        // Three cases: null gives an empty cell, true gives 在职 and false gives 离职. The null test
        // must stay first because toBool turns null into false.
        return v.isNull()   ? QString()
               : v.toBool() ? QStringLiteral("在职")
                            : QStringLiteral("离职");
    });
    // Employees who have left are drawn grey.
    model()->setRowColour([](const RecordSetModel &m, int row) {
        // A missing state counts as false, so that row is grey too, with an empty state cell.
        return m.value(row, QStringLiteral("EMPSTATE")).toBool() ? QColor(Qt::black)
                                                                 : QColor(128, 128, 128);
    });
}

void TfrmZlEmployee::FormShow()
{
    // Loading the tree may already open the list through classChanged. The saved layout is applied
    // before the captions, and the permissions are evaluated on the finished window.
    loadTree();
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), grid());
    FieldCaptions::GetFieldInfo(m_dm.session().fieldCaptions, grid(), QStringLiteral("ZLEMPLOYEE"));
    Permissions::ModuleIfTrue(m_dm, QStringLiteral("mmEmp"), this);
}

void TfrmZlEmployee::loadTree()
{
    ClassTree::LoadClassTree(m_dm, m_prompter, QStringLiteral("ZlEmployeeClass"), tvClass);
}

QList<TFieldObj> TfrmZlEmployee::FillSearchFields() const
{
    // The first text is the column to search and the second the title shown; the constructor
    // stores them as item data and item text.
    return {
        {QStringLiteral("EmpCode"), QStringLiteral("工号")},
        {QStringLiteral("EmpName"), QStringLiteral("姓名")},
        {QStringLiteral("EmpSex"), QStringLiteral("性别")},
        {QStringLiteral("EmpPhone"), QStringLiteral("联系电话")},
        {QStringLiteral("EmpAddr"), QStringLiteral("联系地址")},
        {QStringLiteral("EmpState"), QStringLiteral("职员状态")},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
        {QStringLiteral("EmpNote"), QStringLiteral("备注说明")},
    };
}

// Expects either blank text or a whole clause beginning with " WHERE", because no keyword or space
// is added here. Blank text becomes " WHERE 1=1", which matches every row.
void TfrmZlEmployee::RefreshRecord(const QString &condition)
{
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : condition;
    // On the first call listSql() is empty and the service's base statement is used. Later calls
    // start from the last statement, whose condition and ordering must be removed before the new
    // ones are appended.
    const QString current = listSql().isEmpty() ? EmployeeService::baseSql() : listSql();
    // The wait state is bound to this scope, so it also ends when openList throws.
    WaitScope wait(m_prompter);
    openList(StripWhereClause(current) + where + QStringLiteral(" ORDER BY EMPCODE ASC"));
}

void TfrmZlEmployee::classChanged()
{
    QTreeWidgetItem *node = tvClass->currentItem();
    // Emptying the tree during a reload leaves no current item; returning here avoids a query for
    // a node that does not exist.
    if (!node)
        return;
    // The root shows employees of all departments. For another node with the ids 2,5 the condition
    // becomes " WHERE ClassID IN(2,5)".
    if (ClassTree::isRoot(node))
        RefreshRecord(QString());
    else
        RefreshRecord(QStringLiteral(" WHERE ClassID IN(") + ClassTree::descendantIds(node) +
                      QLatin1Char(')'));
}

bool TfrmZlEmployee::hasRows() const
{
    return model()->isOpen() && !model()->isEmpty();
}

QString TfrmZlEmployee::currentCode() const
{
    // qMax turns the "no selection" row -1 into 0. That is meaningful only for a list with rows,
    // which the callers check beforehand.
    const int row = qMax(0, grid()->currentRow());
    return model()->text(row, QStringLiteral("EMPCODE"));
}

void TfrmZlEmployee::showSaved(const QString &code)
{
    // The row is looked up after the reload because earlier positions may no longer hold. An
    // employee outside the loaded rows, for instance in a department that is filtered out, is not
    // found and the selection is not changed.
    reloadPage();
    const int row = model()->findRow(QStringLiteral("EMPCODE"), code);
    if (row >= 0)
        grid()->setCurrentRow(row);
}

void TfrmZlEmployee::AddRecord()
{
    try {
        TfrmEditEmployee edit(m_dm, m_prompter, this);
        // Must come before AddRecord, which shows the window modally and returns after it is
        // closed; titles and the saved connection would be too late afterwards.
        edit.setCaptionGrid(grid());
        connect(&edit, &TfrmEditEmployee::saved, this, &TfrmZlEmployee::showSaved);
        edit.AddRecord();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmZlEmployee::EditRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有员工记录。"));
        return;
    }
    try {
        TfrmEditEmployee edit(m_dm, m_prompter, this);
        edit.setCaptionGrid(grid());
        connect(&edit, &TfrmEditEmployee::saved, this, &TfrmZlEmployee::showSaved);
        // The employee is identified by the code in the list, and the window loads the record
        // itself. If it has since been deleted, no window appears.
        edit.EditRecord(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmZlEmployee::ViewRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有职员记录。"));
        return;
    }
    try {
        // No connection to showSaved is made, since a viewed record is not stored.
        TfrmEditEmployee view(m_dm, m_prompter, this);
        view.setCaptionGrid(grid());
        view.ViewRecord(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmZlEmployee::DelRecord()
{
    // A list that was never opened is left without a message; the warning is for one that is open
    // but empty.
    if (!model()->isOpen())
        return;
    if (model()->isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有员工记录。"));
        return;
    }
    // Uses the same rule as currentCode, so the name checked and the code removed belong to the
    // same row.
    const int row = qMax(0, grid()->currentRow());
    const QString code = currentCode();
    EmployeeService service(m_dm);
    try {
        // Usage is looked up by the employee's name, whereas the removal below goes by code. An
        // employee in use is refused before the user is asked to confirm.
        if (service.isUsed(model()->text(row, QStringLiteral("EMPNAME")))) {
            m_prompter.ShowWarning(
                QStringLiteral("该员工资料已经开始使用，不能删除，如不使用请修改为离职状态。"));
            return;
        }
        if (!m_prompter.AskYesNo(QStringLiteral("是否真的要删除该员工资料。")))
            return;
        service.remove(code);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("删除失败。错误信息：") + e.fullText());
        return;
    }
    // Runs only after the removal succeeded, so a refusal, a "no" or an error keeps the page and
    // selection.
    reloadPage();
}

void TfrmZlEmployee::generateInitials()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有职员记录。"));
        return;
    }
    // Takes the rows currently in the model, so a department filter or search also limits whose
    // initials are written.
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < model()->rowCount(); ++row)
        rows.append({model()->text(row, QStringLiteral("EMPCODE")),
                     model()->value(row, QStringLiteral("EMPNAME")).toString()});
    try {
        EmployeeService(m_dm).writeInitials(rows);
    } catch (const AppError &e) {
        m_prompter.ShowInfo(QStringLiteral("错误:") + e.fullText());
        return;
    }
    // The list shows the new initials after the next refresh.
    m_prompter.ShowInfo(QStringLiteral("生成拼音简码成功。刷新数据后可看到效果"));
}
