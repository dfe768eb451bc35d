/*
 * Shows the receipts of a date range in a paged grid and runs their commands. A query turns the
 * search values into a loader that feeds the pages, and the commands find their receipt through
 * currentRow() and currentCode(). Deleting, auditing and unauditing are left to ReceiptService,
 * while adding, changing, viewing and printing call the windows handed in through the two setters.
 * After a change the page is loaded again, so a row number taken before it no longer counts and
 * the receipt has to be found again by its code.
 */
#include "TfrmSXSK.h"

#include "AppError.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "DeliveryBillService.h"
#include "DocumentListPages.h"
#include "DocumentListService.h"
#include "FieldCaptions.h"
#include "GridLayoutStore.h"
#include "Permissions.h"
#include "Prompter.h"
#include "ReceiptService.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QToolButton>

namespace {
const QString NoRow = QStringLiteral("当前没有记录。");
// Audit and unaudit show this text as an information; changing, viewing and deleting show NoRow as
// a warning instead.
const QString NoReceipt = QStringLiteral("当前没有单据。");
// A receipt whose note is gone: an information, not an error.
const QString AuditNoBill = QStringLiteral("关联的送货单据已经不存在，审核失败。");
// This text and AuditNoBill are compared for equality with AppError::message(), so they must match
// the service's wording character for character; a message that differs ends in the general error
// box.
const QString UnauditNoBill = QStringLiteral("关联的送货单据不存在，去审失败。");
} // namespace

TfrmSXSK::TfrmSXSK(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseDataLeftManager(dm, prompter, parent)
{
    setObjectName(QStringLiteral("frmSXSK"));
    setWindowTitle(QStringLiteral("收款单管理"));
    // The window deletes itself when closed, so it has to be created with new, and a pointer kept
    // to it dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    grid()->setColumns({
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号")},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("SKMAN"), QStringLiteral("经手人")},
        {QStringLiteral("UNITCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("UNITNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型")},
        {QStringLiteral("BUSBILLCODE"), QStringLiteral("送货单号")},
        {QStringLiteral("BILLMONEY"), QStringLiteral("本次收款")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
    });
    // At 1280 pixels every column up to 录入时间 shows whole, without scrolling: codes and
    // times get their full width, short texts less. A user's saved layout still wins.
    const QList<QPair<const char *, int>> widths = {
        {"BILLCODE", 140},  {"DDATE", 85},     {"SKMAN", 70},        {"UNITCODE", 75},
        {"UNITNAME", 130},  {"BILLTYPE", 70},  {"BUSBILLCODE", 140}, {"BILLMONEY", 90},
        {"INPUTDATE", 140}, {"LASTDATE", 140}, {"ISSH", 70},         {"SHMAN", 70},
        {"OPERMAN", 70},
    };
    // The hints go by column name, so the columns must be set before. BILLNOTE, the last column,
    // gets no hint.
    for (const auto &w : widths)
        grid()->setColumnWidthHint(QString::fromLatin1(w.first), w.second);
    const QString moneySet = dm.session().MoneySet;
    model()->setDecimalFormat(QStringLiteral("BILLMONEY"), moneySet);
    // A receipt has no lines.
    detailGrid()->hide();
    belowGridArea()->hide();
    // Neither hook is set at this point, so add, change, view and print start disabled.
    updateHooks();
}

void TfrmSXSK::setEntryWindow(EntryWindow entry)
{
    m_entry = std::move(entry);
    updateHooks();
}

void TfrmSXSK::setPrintWindow(CodeWindow print)
{
    m_print = std::move(print);
    updateHooks();
}

// An empty std::function converts to false, so a button is enabled just when there is a window to
// call. The state is written outright, whatever it was before, which is why both setters and
// FormShow() run this again.
void TfrmSXSK::updateHooks()
{
    for (QToolButton *b : {btnAdd, btnMod, btnView})
        b->setEnabled(bool(m_entry));
    btnPrint->setEnabled(bool(m_print));
}

void TfrmSXSK::FormShow()
{
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), grid());
    FieldCaptions::GetFieldInfo(m_dm.session().fieldCaptions, grid(), QStringLiteral("SKFKBILL"));
    // This comes before the permission step because it sets the buttons without regard to
    // permissions; run afterwards, it could switch on a button that the permission step had
    // switched off.
    updateHooks();
    Permissions::ModuleIfTrue(m_dm, QStringLiteral("mmSK"), this);
    TfrmBaseDataLeftManager::FormShow();
}

// SearchRecord() passes this same list to the search builder, so an entry added here reaches the
// query as well as the field box.
QList<TFieldObj> TfrmSXSK::FillComboBoxField() const
{
    return {
        {QStringLiteral("BillCode"), QStringLiteral("收款单号")},
        {QStringLiteral("BusBillCode"), QStringLiteral("送货单号")},
        {QStringLiteral("SKMAN"), QStringLiteral("经手人")},
        {QStringLiteral("UNITNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("UNITCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
}

void TfrmSXSK::SearchRecord(const QString &beginDate, const QString &endDate,
                            const QString &fieldName, const QString &fieldValue, bool like,
                            TBillState bs)
{
    // Decimals changed in 系统设置 apply from the next query on.
    model()->setDecimalFormat(QStringLiteral("BILLMONEY"), m_dm.session().MoneySet);
    const DocumentListService::Search search = DocumentListPages::search(
        FillComboBoxField(), beginDate, endDate, fieldName, fieldValue, like, bs);
    // The search itself is wrapped in a loader, and openPages() takes it from there; no rows are
    // handled in this method.
    openPages(DocumentListPages::loader(m_dm, m_prompter, DocumentListService::receipts(search)));
}

// Goes back to the current month without a field filter: in February of a leap year the range runs
// from the 1st to the 29th. FSearchObj is replaced as a whole so that no field or value of an
// earlier search survives.
void TfrmSXSK::RefreshRecord()
{
    WaitScope wait(m_prompter, QStringLiteral("正在载入数据......"));
    const QDate today = QDate::currentDate();
    FSearchObj = TSearchObj();
    FSearchObj.FBeginDate =
        QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    FSearchObj.FEndDate = LastDayOfMonth(today).toString(QStringLiteral("yyyy-MM-dd"));
    ResetPage();
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, QString(), QString(), false, bsAll);
}

// Turns a grid position that has no model row behind it into -1: with 3 rows loaded, 0 to 2 pass
// and 3 gives -1. Callers test for a negative row before they read the model.
int TfrmSXSK::currentRow() const
{
    const int row = grid()->currentRow();
    return row >= 0 && row < model()->rowCount() ? row : -1;
}

QString TfrmSXSK::currentCode() const
{
    const int row = currentRow();
    return row < 0 ? QString() : model()->text(row, QStringLiteral("BILLCODE"));
}

// Common path of add, change and view. When the entry window throws, the error is shown and the
// grid stays as it is, without a reload.
void TfrmSXSK::openEntry(const QString &code, TOpType op)
{
    if (!m_entry)
        return;
    try {
        m_entry(code, op);
    } catch (const std::exception &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + QString::fromUtf8(e.what()));
        return;
    }
    // Viewing changes nothing, so the page is kept. After add or change the reload may move rows,
    // hence the lookup by code below; an add passes an empty code and selects no row here.
    if (op != otView)
        reloadPage();
    const int row = code.isEmpty() ? -1 : model()->findRow(QStringLiteral("BILLCODE"), code);
    if (row >= 0)
        grid()->setCurrentRow(row);
}

void TfrmSXSK::AddRecord()
{
    openEntry(QString(), otAdd);
}

void TfrmSXSK::EditRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowWarning(NoRow);
    // ISSH is read from the loaded page, not from the database, so it is as old as the last load.
    if (model()->value(row, QStringLiteral("ISSH")).toBool())
        return m_prompter.ShowWarning(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
    if (currentCode().isEmpty())
        return m_prompter.ShowWarning(QStringLiteral("单据编号不能为空。"));
    openEntry(currentCode(), otEdit);
}

void TfrmSXSK::ViewRecord()
{
    if (currentRow() < 0)
        return m_prompter.ShowWarning(NoRow);
    if (currentCode().isEmpty())
        return m_prompter.ShowWarning(QStringLiteral("单据编号不能为空。"));
    openEntry(currentCode(), otView);
}

void TfrmSXSK::DelRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowWarning(NoRow);
    if (model()->value(row, QStringLiteral("ISSH")).toBool())
        return m_prompter.ShowWarning(QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
    if (!m_prompter.AskYesNo(QStringLiteral("是否真的要删除当前选中的单据？")))
        return;
    try {
        ReceiptService(m_dm).remove(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("单据删除失败。错误信息：") + e.fullText());
    }
    // Runs after a failed removal too, so the grid shows what is stored. No row is selected again,
    // since the deleted one is gone.
    reloadPage();
}

void TfrmSXSK::ConfirRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowInfo(NoReceipt);
    if (model()->value(row, QStringLiteral("ISSH")).toBool())
        return m_prompter.ShowWarning(QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    // Kept before the audit because reloadPage() replaces the rows, after which currentCode() may
    // name a different receipt.
    const QString code = currentCode();
    try {
        ReceiptService(m_dm).audit(code, m_dm.session().CurrentUserName,
                                   ReceiptService::AuditFrom::List);
        reloadPage();
        m_prompter.ShowInfo(QStringLiteral("审核成功"), QStringLiteral("友情提示"));
    } catch (const AppError &e) {
        // A refused audit reloads as well, so that a state changed elsewhere becomes visible
        // before the message is read.
        reloadPage();
        if (e.message() == AuditNoBill)
            m_prompter.ShowInfo(AuditNoBill);
        else
            m_prompter.ShowError(QStringLiteral("单据审核失败。") + e.fullText());
    }
    grid()->setCurrentRow(model()->findRow(QStringLiteral("BILLCODE"), code));
}

// The mirror of ConfirRecord(), with one more question for a write-off receipt; other types skip
// it through the short-circuit. Both values go into the question in a single arg() call, so a
// percent sign within the bill code is not taken for a placeholder. An amount that can't be read
// as a decimal is shown as zero.
void TfrmSXSK::CancelRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowInfo(NoReceipt);
    if (!model()->value(row, QStringLiteral("ISSH")).toBool())
        return m_prompter.ShowWarning(QStringLiteral("单据已经处于去审状态，不需执行此操作。"));
    const QString code = currentCode();
    // Unauditing the write-off of a settle takes the note back to unsettled and its money back
    // into the receivables: the user is told so first.
    if (model()->text(row, QStringLiteral("BILLTYPE")).trimmed() ==
            DeliveryBillService::WriteOffType &&
        !m_prompter.AskYesNo(
            QStringLiteral(
                "该收款单是送货单 %1 结算时核销的未收金额 %2 元。\n去审后该送货单将恢复为"
                "未结算，这笔金额重新计入应收款，是否继续？")
                .arg(model()->text(row, QStringLiteral("BUSBILLCODE")).trimmed(),
                     Decimal::fromVariant(model()->value(row, QStringLiteral("BILLMONEY")))
                         .value_or(Decimal())
                         .format(m_dm.session().MoneySet))))
        return;
    try {
        ReceiptService(m_dm).unaudit(code, m_dm.session().CurrentUserName);
        reloadPage();
        m_prompter.ShowInfo(QStringLiteral("去核成功"));
    } catch (const AppError &e) {
        reloadPage();
        if (e.message() == UnauditNoBill)
            m_prompter.ShowInfo(UnauditNoBill);
        else
            m_prompter.ShowError(QStringLiteral("单据去核失败。") + e.fullText());
    }
    grid()->setCurrentRow(model()->findRow(QStringLiteral("BILLCODE"), code));
}

void TfrmSXSK::PrintRecord()
{
    if (currentRow() < 0)
        return m_prompter.ShowWarning(QStringLiteral("没有数据可打印。"));
    if (!m_print)
        return;
    try {
        m_print(currentCode());
    } catch (const std::exception &e) {
        // An AppError carries a fuller text than what(), so the cast picks it where there is one;
        // other exceptions fall back to what().
        const auto *appError = dynamic_cast<const AppError *>(&e);
        m_prompter.ShowError(QStringLiteral("打印出错，错误信息：") +
                             (appError ? appError->fullText() : QString::fromUtf8(e.what())));
    }
}
