/*
 * Supplies the employee version of the shared picker dialog: a configuration value describes the
 * list and its texts, and the constructor feeds it to TfrmSelectBase and then registers the action
 * that adds an employee.
 */
#include "TfrmSelectEmp.h"

#include "TfrmEditEmployee.h"

namespace {
TfrmSelectBase::Config config()
{
    TfrmSelectBase::Config c;
    c.objectName = QStringLiteral("TfrmSelectEmp");
    c.addRight = QStringLiteral("mmEmp");
    c.title = QStringLiteral("员工选择");
    c.kind = PickerListService::Kind::Employee;
    c.emptyMessage = QStringLiteral("没有职员信息。");
    c.classTable = QStringLiteral("ZlEmployeeClass");
    // The customer picker uses this same value, so the two dialogs are told apart by objectName
    // and not by this name.
    c.keywordName = QStringLiteral("edtCustom");
    c.placeholder = QStringLiteral("输入编码、名称、联系人、电话等关键字并按回车键搜索");
    c.errorPrefix = QStringLiteral("错误信息：");
    c.errorCaption = QStringLiteral("友情提示");
    c.columns = {{QStringLiteral("EMPCODE"), QStringLiteral("工号")},
                 {QStringLiteral("EMPNAME"), QStringLiteral("姓名")},
                 {QStringLiteral("EMPSEX"), QStringLiteral("性别")},
                 {QStringLiteral("EMPPHONE"), QStringLiteral("联系电话")},
                 {QStringLiteral("EMPADDR"), QStringLiteral("联系地址")},
                 {QStringLiteral("IMCODE"), QStringLiteral("拼音码")},
                 {QStringLiteral("EMPNOTE"), QStringLiteral("备注说明")}};
    return c;
}
} // namespace

// config() runs before the base class exists; as a free function it needs no object, while a
// member reading fields at this point would find them unconstructed.
TfrmSelectEmp::TfrmSelectEmp(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmSelectBase(dm, prompter, config(), parent)
{
    // "新增" adds an employee on the spot through the employee entry window.
    setAddRecordAction([this] {
        TfrmEditEmployee entry(m_dm, m_prompter, this);
        entry.AddRecord();
    });
}
