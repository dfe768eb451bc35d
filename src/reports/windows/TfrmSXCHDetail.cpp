/*
 * Describes the delivery statement, one row per note line with the note's own data repeated beside
 * it, and opens the note behind a row. windowSpec() supplies the columns, filters and audit
 * buttons to the shared statistics window, which queries and pages the rows. ViewRecord() then
 * works on the page now in the grid: it takes the current row's note number from the model and
 * shows that note in a dialog. It depends on BILLCODE being among the fields of the result.
 */
#include "TfrmSXCHDetail.h"

#include "AppError.h"
#include "DataGrid.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "TfrmSXCHBill.h"

// The definition is passed as a temporary, and the base keeps its own copy; windowSpec() has to
// stay static because it runs before the base is constructed.
TfrmSXCHDetail::TfrmSXCHDetail(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmStatisticsBase(dm, prompter, windowSpec(), parent)
{}

StatisticsWindowDefinition TfrmSXCHDetail::windowSpec()
{
    using F = StatisticsWindowDefinition::Format;
    StatisticsWindowDefinition s;
    s.objectName = QStringLiteral("TfrmSXCHDetail");
    s.caption = QStringLiteral("送货明细对账单");
    s.kind = StatisticsKind::DeliveryDetail;
    s.moduleName = QStringLiteral("mmSXCHDetail");
    s.errorPrefix = QStringLiteral("生成送货单明细报表出错：");
    // Note-level amounts such as BILLMONEY and YSMONEY are not summed, because they repeat on
    // every line of the same note. A note of 100 with three lines would otherwise add 300 to the
    // total. SPMONEY belongs to the line itself, so it can be added up.
    s.columns = {
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号"), F::Plain, false},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期"), F::Plain, false},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人"), F::Plain, false},
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码"), F::Plain, false},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称"), F::Plain, false},
        {QStringLiteral("CUSADDR"), QStringLiteral("联系地址"), F::Plain, false},
        {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话"), F::Plain, false},
        {QStringLiteral("CUSMAN"), QStringLiteral("联系人"), F::Plain, false},
        {QStringLiteral("DBILLCODE"), QStringLiteral("订单号码"), F::Plain, false},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额"), F::Money, false},
        {QStringLiteral("BILLQTY"), QStringLiteral("单据数量"), F::Count, false},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠金额"), F::Money, false},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收金额"), F::Money, false},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收金额"), F::Money, false},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明"), F::Plain, false},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态"), F::Plain, false},
        {QStringLiteral("ISPRINT"), QStringLiteral("打印状态"), F::Plain, false},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员"), F::Plain, false},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间"), F::Plain, false},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间"), F::Plain, false},
        {QStringLiteral("FPCODE"), QStringLiteral("发票号码"), F::Plain, false},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人"), F::Plain, false},
        {QStringLiteral("MONEYTYPE"), QStringLiteral("结算方式"), F::Plain, false},
        {QStringLiteral("SHTYPE"), QStringLiteral("送货方式"), F::Plain, false},
        {QStringLiteral("WLMONEY"), QStringLiteral("运输费用"), F::Money, false},
        {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型"), F::Plain, false},
        {QStringLiteral("ISOVER"), QStringLiteral("结算状态"), F::Plain, false},
        {QStringLiteral("MYBILLCODE"), QStringLiteral("自定义单号"), F::Plain, false},
        {QStringLiteral("CARNO"), QStringLiteral("送货车号"), F::Plain, false},
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码"), F::Plain, false},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称"), F::Plain, false},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号"), F::Plain, false},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位"), F::Plain, false},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称"), F::Plain, false},
        {QStringLiteral("SPCOLOR"), QStringLiteral("商品颜色"), F::Plain, false},
        {QStringLiteral("SPSN"), QStringLiteral("条形码"), F::Plain, false},
        {QStringLiteral("SPPRICE"), QStringLiteral("单价"), F::Price, true},
        {QStringLiteral("SPQTY"), QStringLiteral("数量"), F::Count, true},
        {QStringLiteral("JK"), QStringLiteral("折扣"), F::Plain, false},
        {QStringLiteral("JKPRICE"), QStringLiteral("折后价"), F::Price, false},
        {QStringLiteral("SPMONEY"), QStringLiteral("金额"), F::Money, true},
        {QStringLiteral("SH"), QStringLiteral("序号"), F::Plain, false},
        {QStringLiteral("SPNOTE"), QStringLiteral("备注说明"), F::Plain, false},
        {QStringLiteral("SPINPRICE"), QStringLiteral("成本价"), F::Price, false},
    };
    s.filters << StatisticsFilters::customer()
              << StatisticsFilters::handler(QStringLiteral("经  手 人"))
              << StatisticsFilters::methods() << StatisticsFilters::product();
    // The base turns this into three radio buttons with the audited one checked, so the first run
    // covers audited notes until the user picks another state.
    s.audit = StatisticsWindowDefinition::AuditChoice::Buttons;
    s.captionTables = {QStringLiteral("ZLSPINFO"), QStringLiteral("BUSBILL")};
    // Shows and enables the view button, through which the user reaches ViewRecord().
    s.viewShown = true;
    return s;
}

// Opens the note of the current line as a modal step: the dialog lives on the stack, is run
// through the prompter and is destroyed on return. The statistics are not rerun afterwards, as the
// note cannot be changed from here.
void TfrmSXCHDetail::ViewRecord()
{
    const int row = grid()->currentRow();
    // The base makes row 0 current whenever a page has rows, so a negative row normally means the
    // period gave no lines.
    if (row < 0) {
        m_prompter.ShowWarning(QStringLiteral("当前没有送货单明细报表。"));
        return;
    }
    // The model holds just the page on screen, so the grid row is used directly, without the page
    // offset that printing has to add.
    const QString code = model()->text(row, QStringLiteral("BILLCODE"));
    // A row without a note number has nothing to open and is passed over without a message.
    if (code.isEmpty())
        return;
    try {
        // The note opens read-only: a statement is no place to change a note.
        TfrmSXCHBill bill(m_dm, m_prompter, false, this);
        // The dialog runs only if the note could be prepared; a false result ends the call here
        // without a further message.
        if (bill.prepareView(code))
            m_prompter.runDialog(bill);
    } catch (const AppError &e) {
        // Covers building, preparing and running the dialog, so an AppError from any of these
        // leaves the statement open.
        m_prompter.ShowError(e.fullText());
    }
}
