/*
 * Supplies the customer texts, category table, box names and column mapping to the shared import
 * window; the behaviour stays in TfrmExcelImport.
 */
#include "TfrmExcelToCustom.h"

// The initializer fills Config by position. Many neighbouring members are strings, so two swapped
// entries would compile and show the wrong text; a new Config member has to be added here at the
// same place. The sex warning is empty because the base makes that box for employees only, and the
// true after the warnings asks for the state before the category.
TfrmExcelToCustom::TfrmExcelToCustom(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmExcelImport(
          dm, prompter,
          {ImportKind::Customers,
           QStringLiteral("往来单位EXCEL文件导入"),
           QStringLiteral("往来单位模板.xls"),
           QStringLiteral("ZlCustomClass"),
           QStringLiteral("cbbClass"),
           QStringLiteral("所属分类"),
           QStringLiteral("cbbState"),
           QStringLiteral("使用状态"),
           {QStringLiteral("启用"), QStringLiteral("停用")},
           QStringLiteral("导客户资料失败："),
           QStringLiteral(
               "点打开要导入的EXCEL文件按钮选择要导入的往来单位信息文件，\r\n格式必须"
               "按照模版中的格式设置，请选择“打开导入模板”按钮\r\n查看模版，其中单位编码，"
               "单位名称，所属类别，使用状态为必选项。\r\n请检查待导入的资料文件是否规范，"
               "单位编码具有唯一性，不能重复。"),
           QStringLiteral("请选择客户编码对应的EXCEL列。"),
           QStringLiteral("请选择客户名称对应的EXCEL列。"),
           QString(),
           QStringLiteral("请选择使用状态。"),
           QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。"),
           true,
           {{QStringLiteral("CUSCODE"), QStringLiteral("cbbCode")},
            {QStringLiteral("CUSNAME"), QStringLiteral("cbbName")},
            {QStringLiteral("CUSADDR"), QStringLiteral("cbbAddr")},
            {QStringLiteral("CUSPHONE"), QStringLiteral("cbbPhone")},
            {QStringLiteral("CUSEMAIL"), QStringLiteral("cbbEmail")},
            {QStringLiteral("CUSURL"), QStringLiteral("cbbURL")},
            {QStringLiteral("CUSFAX"), QStringLiteral("cbbFax")},
            {QStringLiteral("CUSNOTE"), QStringLiteral("cbbNote")},
            {QStringLiteral("CUSBANK"), QStringLiteral("cbbBank")},
            {QStringLiteral("CUSACCNO"), QStringLiteral("cbbBankNo")},
            {QStringLiteral("CUSTAXNO"), QStringLiteral("cbbTax")},
            {QStringLiteral("CUSMAN"), QStringLiteral("cbbMan")}}},
          parent)
{
    // Set in the body, after the base constructor has finished, so this name is the one that
    // remains.
    setObjectName(QStringLiteral("TfrmExcelToCustom"));
}
