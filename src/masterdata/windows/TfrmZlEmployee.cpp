/*
 * Sets up the employee list on top of TfrmMasterDataList, with the state column shown as words and
 * leavers in grey. A search enters through DoSearch, which turns the two state words into a
 * boolean condition for RefreshRecord and leaves other searches to the base class. RefreshRecord
 * composes the SQL text and gives it to openList. Deleting and writing initials use a temporary
 * EmployeeService, and the import runs in its own window before loadTree.
 */
#include "TfrmZlEmployee.h"

#include "AppError.h"
#include "DataGrid.h"
#include "EmployeeService.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmEditEmployee.h"
#include "TfrmExceltoEmp.h"

#include <QToolButton>

// The strings in braces are bound by position: category table, employee table and key column come
// first, the messages for an empty list last.
TfrmZlEmployee::TfrmZlEmployee(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmMasterDataList(
          dm, prompter,
          {QStringLiteral("ZlEmployeeClass"), QStringLiteral("ZLEMPLOYEE"),
           QStringLiteral("EMPCODE"), QStringLiteral("mmEmp"), QStringLiteral("刷新类别"),
           QStringLiteral("右键可进行类别的操作：新增、修改等"), QString(),
           QStringLiteral("当前没有员工记录。"), QStringLiteral("当前没有职员记录。")},
          parent)
{
    setObjectName(QStringLiteral("TfrmZlEmployee"));
    setWindowTitle(QStringLiteral("员工资料管理"));
    // Must wait for this constructor: during the base constructor a virtual call would not yet
    // reach this class's FillSearchFields.
    fillSearchFieldList();

    btnPrint->setText(QStringLiteral("导入"));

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
    // The words "在职" and "离职" exist only on screen, as the column itself holds a boolean. DoSearch
    // compares with the same two words, so a change here must be made there too.
    model()->setFieldFormat(QStringLiteral("EMPSTATE"), [](const QVariant &v) {
        return v.isNull()   ? QString()
               : v.toBool() ? QStringLiteral("在职")
                            : QStringLiteral("离职");
    });
    // Employees who have left are drawn grey.
    model()->setRowColour([](const RecordSetModel &m, int row) {
        // Null converts to false, so an employee without a state is grey as well, with an empty
        // state cell.
        return m.value(row, QStringLiteral("EMPSTATE")).toBool() ? QColor(Qt::black)
                                                                 : QColor(128, 128, 128);
    });
}

QList<TFieldObj> TfrmZlEmployee::FillSearchFields() const
{
    // EmpState is the entry that DoSearch treats specially; renaming it here without changing the
    // comparison there would send state words to the ordinary text search.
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

void TfrmZlEmployee::RefreshRecord(const QString &condition)
{
    // A blank condition still needs a WHERE, since the old one is stripped below. A given
    // condition carries its own keyword and spaces, as in " WHERE EmpState=TRUE ".
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : condition;
    const QString current = listSql().isEmpty() ? EmployeeService::baseSql() : listSql();
    WaitScope wait(m_prompter);
    openList(StripWhereClause(current) + where + QStringLiteral(" ORDER BY EMPCODE ASC"));
}

TfrmMasterDataEntry *TfrmZlEmployee::newEntryWindow()
{
    return new TfrmEditEmployee(m_dm, m_prompter, this);
}

void TfrmZlEmployee::DelRecord()
{
    if (!model()->isOpen())
        return;
    if (model()->isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有员工记录。"));
        return;
    }
    // Without a current row the grid's negative index becomes 0, so the name is read from the
    // first row. The list is known not to be empty at this point.
    const int row = qMax(0, grid()->currentRow());
    EmployeeService service(m_dm);
    // Notes name their handler, not the code.
    deleteCurrent(service, model()->text(row, QStringLiteral("EMPNAME")),
                  QStringLiteral("该员工资料已经开始使用，不能删除，如不使用请修改为离职状态。"),
                  QStringLiteral("是否真的要删除该员工资料。"));
}

void TfrmZlEmployee::generateInitials()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有职员记录。"));
        return;
    }
    try {
        // Covers the loaded page, pairing codes with names from EMPNAME. An AppError ends the
        // method before the success message.
        EmployeeService(m_dm).writeInitials(pageCodesAndNames(QStringLiteral("EMPNAME")));
    } catch (const AppError &e) {
        m_prompter.ShowInfo(QStringLiteral("错误:") + e.fullText());
        return;
    }
    // The list shows the new initials after the next refresh.
    m_prompter.ShowInfo(QStringLiteral("生成拼音简码成功。刷新数据后可看到效果"));
}

void TfrmZlEmployee::DoSearch(const QString &field, const QString &value, bool exact)
{
    // A text search on a boolean column cannot match Chinese words (the database refuses to
    // compare them), so the two state words become the state itself.
    if (field.compare(QStringLiteral("EmpState"), Qt::CaseInsensitive) == 0) {
        // Trimmed for the comparison only: " 离职 " becomes " WHERE EmpState=FALSE ", while any
        // other value goes to the base search unchanged. For the two state words the exact flag
        // plays no part.
        const QString v = value.trimmed();
        if (v == QStringLiteral("在职") || v == QStringLiteral("离职")) {
            RefreshRecord(v == QStringLiteral("在职") ? QStringLiteral(" WHERE EmpState=TRUE ")
                                                      : QStringLiteral(" WHERE EmpState=FALSE "));
            return;
        }
    }
    TfrmMasterDataList::DoSearch(field, value, exact);
}

void TfrmZlEmployee::PrintRecord()
{
    {
        // The import window is gone before loadTree runs, and loadTree runs whatever the dialog's
        // outcome.
        TfrmExceltoEmp window(m_dm, m_prompter, this);
        m_prompter.runDialog(window);
    }
    loadTree();
}
