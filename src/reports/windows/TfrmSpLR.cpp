/*
 * Describes the profit statement, one row for each delivered line with its sale amount, cost
 * amount and profit. The shared statistics window does the rest: it builds the product, customer
 * and handler filters from this description, runs the LineProfit statistics and fills the grid.
 * Nothing is calculated here; cost and profit arrive as fields of the result.
 */
#include "TfrmSpLR.h"

// Calling windowSpec() here is possible because it is static and touches no member of the object
// under construction.
TfrmSpLR::TfrmSpLR(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmSpLR::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmSpLR");
    s.caption = QStringLiteral("商品利润明细");
    s.kind = StatisticsKind::LineProfit;
    s.moduleName = QStringLiteral("mmSpLR");
    s.errorPrefix = QStringLiteral("生成商品利润明细出错：");
    // The three unit prices are shown with the price pattern and carry no total, while SPQTY,
    // SPMONEY, SPINMONEY and MYMONEY are summed.
    s.columns = {
        {QStringLiteral("DDATE"), QStringLiteral("业务日期"), F::Plain, false},
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号"), F::Plain, false},
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码"), F::Plain, false},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称"), F::Plain, false},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号"), F::Plain, false},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位"), F::Plain, false},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称"), F::Plain, false},
        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色名称"), F::Plain, false},
        {QStringLiteral("SPSN"), QStringLiteral("条形码"), F::Plain, false},
        {QStringLiteral("SPQTY"), QStringLiteral("送货数量"), F::Money, true},
        {QStringLiteral("SPPRICE"), QStringLiteral("商品单价"), F::Price, false},
        {QStringLiteral("JK"), QStringLiteral("折扣"), F::Plain, true},
        {QStringLiteral("JKPRICE"), QStringLiteral("折后单价"), F::Price, false},
        {QStringLiteral("SPMONEY"), QStringLiteral("送货金额"), F::Money, true},
        {QStringLiteral("SPINPRICE"), QStringLiteral("成本单价"), F::Price, false},
        {QStringLiteral("SPINMONEY"), QStringLiteral("成本金额"), F::Money, true},
        {QStringLiteral("MYMONEY"), QStringLiteral("商品利润"), F::Money, true},
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码"), F::Plain, false},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称"), F::Plain, false},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人"), F::Plain, false},
    };
    s.filters << StatisticsFilters::product() << StatisticsFilters::customer()
              << StatisticsFilters::handler();
    // The base merely displays this text below the filters. It does not restrict the rows, so it
    // has to be kept in step with what the LineProfit statistics select.
    s.note = QStringLiteral("未审核单据不在统计范围内");
    s.captionTables = {QStringLiteral("ZLSPINFO")};
    s.viewShown = true;
    return s;
}
