/*
 * Describes the yearly delivery statistics per product for the shared statistics window, which
 * does the querying, paging and printing. It offers year shortcuts and an audit list, and the two
 * summed columns are quantity and amount.
 */
#include "TfrmYearSale.h"
#include "TBillType.h"

// The static windowSpec() supplies the base's argument before this object exists.
TfrmYearSale::TfrmYearSale(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmYearSale::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmYearSale");
    s.caption = QStringLiteral("年终销售报表");
    s.kind = StatisticsKind::ProductByYear;
    s.moduleName = QStringLiteral("mmYearSaleReport");
    s.errorPrefix = QStringLiteral("生成年终送货统计报表错误：");
    // DDATE carries the year here, as its title tells, and stays a plain column so that no number
    // pattern is applied to it.
    s.columns = {
        {QStringLiteral("DDATE"), QStringLiteral("年份"), F::Plain, false},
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
    s.presets = StatisticsWindowDefinition::Presets::Years;
    // Opens with the current year as its period instead of the current month, so a window opened
    // in March is not limited to March.
    s.startWithYear = true;
    s.captionTables = {QStringLiteral("ZLSPINFO")};
    s.printKind = btYearSale;
    return s;
}
