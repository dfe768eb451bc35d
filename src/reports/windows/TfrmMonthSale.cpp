/*
 * Describes the monthly delivery statistics per product and hands that description to the shared
 * statistics window, which builds the panel, runs the query and prints. The class adds no
 * behaviour of its own: what sets this window apart lies in the values windowSpec() fills in.
 */
#include "TfrmMonthSale.h"
#include "TBillType.h"

// windowSpec() is static, so it can be called for the base's argument before any part of this
// object exists.
TfrmMonthSale::TfrmMonthSale(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmMonthSale::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmMonthSale");
    s.caption = QStringLiteral("每月商品送货统计");
    s.kind = StatisticsKind::ProductByMonth;
    s.moduleName = QStringLiteral("mmMonthSaleReport");
    s.errorPrefix = QStringLiteral("生成每月送货统计报表错误：");
    // Each entry is field, title, number format and whether the column is summed; quantity and
    // amount are the two summed here.
    s.columns = {
        {QStringLiteral("DDATE"), QStringLiteral("月份"), F::Plain, false},
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码"), F::Plain, false},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称"), F::Plain, false},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号"), F::Plain, false},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位"), F::Plain, false},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称"), F::Plain, false},
        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色名称"), F::Plain, false},
        {QStringLiteral("SPSN"), QStringLiteral("条形码"), F::Plain, false},
        {QStringLiteral("SPQTY"), QStringLiteral("送货总数量"), F::Money, true},
        {QStringLiteral("SPMONEY"), QStringLiteral("商品总金额"), F::Money, true},
    };
    s.filters << StatisticsFilters::customer() << StatisticsFilters::handler()
              << StatisticsFilters::methods() << StatisticsFilters::product();
    s.audit = StatisticsWindowDefinition::AuditChoice::List;
    s.presets = StatisticsWindowDefinition::Presets::Months;
    s.captionTables = {QStringLiteral("ZLSPINFO")};
    // A value of zero or more is what makes the base show the print button.
    s.printKind = btMonthSale;
    return s;
}
