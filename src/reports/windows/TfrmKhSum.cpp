/*
 * Specifies the totals per customer, built like the handler totals but grouped by customer code
 * and name. The constructor only forwards the definition, so the window has no state of its own.
 */
#include "TfrmKhSum.h"
#include "TBillType.h"

TfrmKhSum::TfrmKhSum(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmKhSum::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmKhSum");
    s.caption = QStringLiteral("按客户统计送货");
    s.kind = StatisticsKind::CustomerTotals;
    s.moduleName = QStringLiteral("mmkhSum");
    s.errorPrefix = QStringLiteral("按客户统计报表出错：");
    // Code and name stand in separate columns, so customers sharing a name can still be told
    // apart.
    s.columns = {
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码"), F::Plain, false},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据总金额"), F::Money, true},
        {QStringLiteral("BILLQTY"), QStringLiteral("送货总数量"), F::Count, true},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠总金额"), F::Money, true},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收总金额"), F::Money, true},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收总金额"), F::Money, true},
    };
    // Called without an argument, so the customer may be typed as well as picked.
    s.filters << StatisticsFilters::customer();
    s.audit = StatisticsWindowDefinition::AuditChoice::Buttons;
    // Any value other than the default -1 keeps the print button visible and names the report to
    // print.
    s.printKind = btKhSum;
    return s;
}
