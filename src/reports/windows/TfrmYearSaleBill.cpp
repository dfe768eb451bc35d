/*
 * Describes a statistics window purely as data. The constructor passes the definition built by
 * windowSpec to TfrmStatisticsBase and adds no behaviour of its own. windowSpec is static because
 * it runs before the base is constructed, so it cannot use anything of the object.
 */
#include "TfrmYearSaleBill.h"

TfrmYearSaleBill::TfrmYearSaleBill(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmYearSaleBill::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmYearSaleBill");
    // Opened from the same menu as the product statistics: the same rights.
    s.moduleName = QStringLiteral("mmYearSaleReport");
    s.caption = QStringLiteral("年终销售报表");
    s.kind = StatisticsKind::BillsByYear;
    s.errorPrefix = QStringLiteral("生成年终送货统计报表错误：");
    // DDATE is headed as the year and is the one plain column; the four totals are money columns
    // with the last flag set.
    s.columns = {
        {QStringLiteral("DDATE"), QStringLiteral("年份"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据总金额"), F::Money, true},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠总金额"), F::Money, true},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收总金额"), F::Money, true},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收总金额"), F::Money, true},
    };
    s.filters << StatisticsFilters::customer() << StatisticsFilters::handler();
    s.audit = StatisticsWindowDefinition::AuditChoice::List;
    s.presets = StatisticsWindowDefinition::Presets::Years;
    s.startWithYear = true;
    return s;
}
