/*
 * Configures the shared import window for products: texts, category table, object names and the
 * table columns that worksheet columns can fill.
 */
#include "TfrmExcelToSp.h"

// The values follow the member order of Config, so they must move together with it. The false
// after the warnings makes checkChoices ask for the category before the state. In the last list
// the key is the table column and the value the object name of its box: SPFIELD1 belongs to
// cbbPrice2 and SPFIELD2 to cbbPrice3. A key that differs from the service's column name would
// leave that box unnamed.
TfrmExcelToSp::TfrmExcelToSp(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmExcelImport(
          dm, prompter,
          {ImportKind::Products,
           QStringLiteral("商品资料导入"),
           QStringLiteral("商品资料模板.xls"),
           QStringLiteral("ZlSpClass"),
           QStringLiteral("cbbSpClass"),
           QStringLiteral("所属类别"),
           QStringLiteral("cbbSpState"),
           QStringLiteral("使用状态"),
           {QStringLiteral("启用"), QStringLiteral("停用")},
           QStringLiteral("导入商品资料失败："),
           QStringLiteral(
               "点打开要导入的EXCEL文件按钮选择要导入的商品文件，\r\n格式必须按照模版中的"
               "格式设置，请选择“打开导入模板”按钮\r\n查看模版，其中商品编码，商品名称，"
               "所属类别，使用状态为必填项。\r\n请检查待导入的商品资料文件是否规范，商品"
               "编码具有唯一性，不能重复。"),
           QStringLiteral("请选择商品编码对应的EXCEL列。"),
           QStringLiteral("请选择商品名称对应的EXCEL列。"),
           QString(),
           QStringLiteral("请选择商品的使用状态。"),
           QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。"),
           false,
           {{QStringLiteral("SPCODE"), QStringLiteral("cbbSpCode")},
            {QStringLiteral("SPNAME"), QStringLiteral("cbbSpName")},
            {QStringLiteral("SPPINPAI"), QStringLiteral("cbbPinPai")},
            {QStringLiteral("SPCOLOR"), QStringLiteral("cbbColor")},
            {QStringLiteral("SPKG"), QStringLiteral("cbbSpKg")},
            {QStringLiteral("SPSN"), QStringLiteral("cbbSpSn")},
            {QStringLiteral("SPDW"), QStringLiteral("cbbSpDw")},
            {QStringLiteral("SPINPRICE"), QStringLiteral("cbbSpInPrice")},
            {QStringLiteral("SPOUTPRICE"), QStringLiteral("cbbSpOutPrice")},
            {QStringLiteral("SPNOTE"), QStringLiteral("cbbSpNote")},
            {QStringLiteral("SPFIELD1"), QStringLiteral("cbbPrice2")},
            {QStringLiteral("SPFIELD2"), QStringLiteral("cbbPrice3")}}},
          parent)
{
    // Replaces whatever object name the base constructors may have left.
    setObjectName(QStringLiteral("TfrmExcelToSp"));
}
