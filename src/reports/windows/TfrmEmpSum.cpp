/*
 * Specifies the totals per handler as a definition that the base window carries out. It is limited
 * to a single filter, the handler, who is also the one descriptive column.
 */
#include "TfrmEmpSum.h"
#include "TBillType.h"

TfrmEmpSum::TfrmEmpSum(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmEmpSum::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmEmpSum");
    s.caption = QStringLiteral("按经手人统计报表");
    s.kind = StatisticsKind::HandlerTotals;
    s.moduleName = QStringLiteral("mmEmpSum");
    s.errorPrefix = QStringLiteral("按经手人统计报表出错：");
    // The amounts use the Money format, while the quantity is shown as a Count; both kinds are
    // summed.
    s.columns = {
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据总金额"), F::Money, true},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠总金额"), F::Money, true},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收总金额"), F::Money, true},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收总金额"), F::Money, true},
        {QStringLiteral("BILLQTY"), QStringLiteral("送货总数量"), F::Count, true},
    };
    s.filters << StatisticsFilters::handler();
    // With Buttons, a click on an audit state reruns the statistics at once.
    s.audit = StatisticsWindowDefinition::AuditChoice::Buttons;
    s.printKind = btEmpSum;
    return s;
}
