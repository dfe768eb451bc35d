/*
 * Describes the window of note totals per day and leaves all behaviour to TfrmStatisticsBase. The
 * constructor hands windowSpec() to the base, which builds columns and filters from it and runs
 * the BillsByDay statistics when the window is shown.
 */
#include "TfrmDaySaleBill.h"

TfrmDaySaleBill::TfrmDaySaleBill(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmDaySaleBill::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmDaySaleBill");
    // Opened from the same menu as the product statistics: the same rights.
    s.moduleName = QStringLiteral("mmDaySaleReport");
    s.caption = QStringLiteral("每日商品送货统计");
    s.kind = StatisticsKind::BillsByDay;
    s.errorPrefix = QStringLiteral("生成每日送货统计报表错误：");
    s.columns = {
        {QStringLiteral("DDATE"), QStringLiteral("日期"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据总金额"), F::Money, true},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠总金额"), F::Money, true},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收总金额"), F::Money, true},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收总金额"), F::Money, true},
    };
    s.filters << StatisticsFilters::customer() << StatisticsFilters::handler();
    // List gives a tick box with a drop-down; currentFilter leaves the audit state alone until
    // both are set.
    s.audit = StatisticsWindowDefinition::AuditChoice::List;
    return s;
}
