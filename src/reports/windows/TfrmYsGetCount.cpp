/*
 * Describes the receivables statistics per customer for the shared statistics window, which runs
 * the query for the chosen period and prints the result. The customer is the sole filter, and the
 * amounts, including the unpaid one, arrive ready-made from the result.
 */
#include "TfrmYsGetCount.h"
#include "TBillType.h"

TfrmYsGetCount::TfrmYsGetCount(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmYsGetCount::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmYsGetCount");
    s.caption = QStringLiteral("客户应收款统计");
    s.kind = StatisticsKind::Receivables;
    s.moduleName = QStringLiteral("mmYS");
    s.errorPrefix = QStringLiteral("统计应收款时发生错误：");
    // The five amounts share the money pattern and are all summed; code and name identify the
    // customer.
    s.columns = {
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码"), F::Plain, false},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据总金额"), F::Money, true},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠总金额"), F::Money, true},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收总金额"), F::Money, true},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收总金额"), F::Money, true},
        {QStringLiteral("NOGETMONEY"), QStringLiteral("未收总金额"), F::Money, true},
    };
    s.filters << StatisticsFilters::customer(false);
    // Shown as a label only; the restriction it mentions is not applied by this text.
    s.note = QStringLiteral("提醒：未审核单据不在统计范围内");
    s.printKind = btNotGetMoney;
    return s;
}
