/*
 * Supplies the definition of the note profit window and leaves the behaviour to the base class.
 * The constructor passes windowSpec() up before the base part exists, which works because the
 * function is static and touches no member.
 */
#include "TfrmBillLRSum.h"

TfrmBillLRSum::TfrmBillLRSum(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmBillLRSum::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmBillLRSum");
    s.caption = QStringLiteral("送货单利润统计");
    s.kind = StatisticsKind::BillProfit;
    s.moduleName = QStringLiteral("mmBillLR");
    s.errorPrefix = QStringLiteral("生成送货单利润报表错误：");
    // The five money columns are summed, the five descriptive ones are not. Each field name must
    // match a field of the BillProfit result.
    s.columns = {
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号"), F::Plain, false},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期"), F::Plain, false},
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码"), F::Plain, false},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称"), F::Plain, false},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额"), F::Money, true},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠金额"), F::Money, true},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收金额"), F::Money, true},
        {QStringLiteral("SPINMONEY"), QStringLiteral("成本金额"), F::Money, true},
        {QStringLiteral("MYMONEY"), QStringLiteral("整单利润"), F::Money, true},
    };
    s.filters << StatisticsFilters::customer() << StatisticsFilters::handler();
    // The audit choice stays at None, so this text is where the user learns that unaudited notes
    // are left out and how the profit is reckoned.
    s.note = QStringLiteral("提醒：未审核单据不在统计范围内\n\n            利润=应收金额-成本金额");
    s.captionTables = {QStringLiteral("BUSBILL")};
    return s;
}
