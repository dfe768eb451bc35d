/*
 * Specifies the statistics by day and product as data for the common base window. Besides the
 * definition there is only the constructor, which forwards it, so a change to columns, filters or
 * printing is made in windowSpec().
 */
#include "TfrmDaySale.h"
#include "TBillType.h"

TfrmDaySale::TfrmDaySale(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmDaySale::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmDaySale");
    s.caption = QStringLiteral("每日商品送货统计");
    s.kind = StatisticsKind::ProductByDay;
    s.moduleName = QStringLiteral("mmDaySaleReport");
    s.errorPrefix = QStringLiteral("生成每日送货统计报表错误：");
    // The day and the product texts identify a row; quantity and amount at the end are the two
    // summed columns.
    s.columns = {
        {QStringLiteral("DDATE"), QStringLiteral("业务日期"), F::Plain, false},
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码"), F::Plain, false},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称"), F::Plain, false},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号"), F::Plain, false},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位"), F::Plain, false},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称"), F::Plain, false},
        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色名称"), F::Plain, false},
        {QStringLiteral("SPSN"), QStringLiteral("条形码"), F::Plain, false},
        {QStringLiteral("SPQTY"), QStringLiteral("总送货数量"), F::Money, true},
        {QStringLiteral("SPMONEY"), QStringLiteral("商品总金额"), F::Money, true},
    };
    // Operator << takes single filters as well as lists, so this gives eleven: customer, handler,
    // two methods and seven for the product. Their order here is the order in the list.
    s.filters << StatisticsFilters::customer() << StatisticsFilters::handler()
              << StatisticsFilters::methods() << StatisticsFilters::product();
    s.audit = StatisticsWindowDefinition::AuditChoice::List;
    s.captionTables = {QStringLiteral("ZLSPINFO")};
    s.printKind = btDaySale;
    return s;
}
