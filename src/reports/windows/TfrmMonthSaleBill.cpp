/*
 * Describes the window of note totals per month and leaves all behaviour to TfrmStatisticsBase.
 * The constructor hands windowSpec() to the base, which builds columns, filters and the month
 * drop-down from it and runs the BillsByMonth statistics when the window is shown.
 */
#include "TfrmMonthSaleBill.h"

TfrmMonthSaleBill::TfrmMonthSaleBill(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmMonthSaleBill::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmMonthSaleBill");
    // Opened from the same menu as the product statistics: the same rights.
    s.moduleName = QStringLiteral("mmMonthSaleReport");
    s.caption = QStringLiteral("每月商品送货统计");
    s.kind = StatisticsKind::BillsByMonth;
    s.errorPrefix = QStringLiteral("生成每月送货统计报表错误：");
    s.columns = {
        {QStringLiteral("DDATE"), QStringLiteral("月份"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据总金额"), F::Money, true},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠总金额"), F::Money, true},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收总金额"), F::Money, true},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收总金额"), F::Money, true},
    };
    s.filters << StatisticsFilters::customer() << StatisticsFilters::handler();
    s.audit = StatisticsWindowDefinition::AuditChoice::List;
    // Any value but None makes buildFilters add a preset drop-down above the filters; Months
    // selects the month entries.
    s.presets = StatisticsWindowDefinition::Presets::Months;
    return s;
}
