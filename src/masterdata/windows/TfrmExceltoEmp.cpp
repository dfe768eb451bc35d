/*
 * Configures the shared import window for employees, the one kind for which the base also builds
 * the sex box.
 */
#include "TfrmExceltoEmp.h"

// ImportKind::Employees creates cbbSex, so the sex warning has a text here and is checked after
// code and name. Sex has no entry in the column list, because one choice applies to all rows. 在职
// has to stay first among the states: startImport passes true for the first entry and false for
// 离职.
TfrmExceltoEmp::TfrmExceltoEmp(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmExcelImport(
          dm, prompter,
          {ImportKind::Employees,
           QStringLiteral("职员信息EXCEL文件导入"),
           QStringLiteral("职员模板.xls"),
           QStringLiteral("ZlEmployeeClass"),
           QStringLiteral("cbbClass"),
           QStringLiteral("所属分类"),
           QStringLiteral("cbbState"),
           QStringLiteral("在职状态"),
           {QStringLiteral("在职"), QStringLiteral("离职")},
           QStringLiteral("导入职员信息失败："),
           QStringLiteral(
               "点打开要导入的EXCEL文件按钮选择要导入的商品文件，\r\n格式必须按照模版中的"
               "格式设置，请选择“打开导入模板”按钮\r\n查看模版，其中工号，姓名，性别，"
               "所属类别，使用状态为必填项。\r\n请检查待导入的资料文件是否规范，工号具有"
               "唯一性，不能重复。"),
           QStringLiteral("请选择工号对应的EXCEL列。"),
           QStringLiteral("请选择姓名对应的EXCEL列。"),
           QStringLiteral("请选择性别对应的EXCEL列。"),
           QStringLiteral("请选择职员的在职状态。"),
           QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。"),
           true,
           {{QStringLiteral("EMPCODE"), QStringLiteral("cbbCode")},
            {QStringLiteral("EMPNAME"), QStringLiteral("cbbName")},
            {QStringLiteral("EMPPHONE"), QStringLiteral("cbbPhone")},
            {QStringLiteral("EMPADDR"), QStringLiteral("cbbAddr")},
            {QStringLiteral("EMPINDATE"), QStringLiteral("cbbDate")},
            {QStringLiteral("EMPNOTE"), QStringLiteral("cbbNote")}}},
          parent)
{
    // Runs once the base has built its widgets, and names the window itself.
    setObjectName(QStringLiteral("TfrmExceltoEmp"));
}
