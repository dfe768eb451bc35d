/*
 * Runs the window that lists delivery notes page by page, shows the lines of the selected note and
 * carries out the commands on it. The constructor lays out both grids and the menus; FormShow then
 * applies layout, captions and rights before the base class shows the window. SearchRecord loads a
 * page and showLines keeps the detail grid on the current row. The commands mostly refuse early
 * from the flags of the list row, leave the change to DeliveryBillService, and then reload,
 * because the rows are only a copy of what is stored. Entry, receipt, history and print windows
 * are reached through function hooks that the window's creator sets, and an empty hook opens
 * nothing.
 */
#include "TfrmSXCH.h"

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
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

namespace {
const QString NoRow = QStringLiteral("当前没有记录。");
const QString NoBillRow = QStringLiteral("当前没有货单据记录。");
const QString NoListBill = QStringLiteral("当前没有销售送货单据。");

// The pattern is read from the session each time a value is shown, so that decimals changed in
// 系统设置 reach the open list.
RecordSetModel::Formatter decimalFormat(const QString *live)
{
    // The lambda keeps the pointer and reads the string behind it on every call, so that string
    // must outlive the model. A value that gives no Decimal shows as an empty cell, not as 0.
    return [live](const QVariant &v) {
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        return d ? d->format(*live) : QString();
    };
}
// The money and quantity columns of the list keep a tint of their own.
class TintDelegate : public QStyledItemDelegate
{
public:
    // Tints are keyed by field name, not by column number, so they follow a field wherever its
    // column stands. The parent given here owns the delegate.
    TintDelegate(const RecordSetModel *model, QHash<QString, QColor> tints, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_tints(std::move(tints))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the whole option from the model, background included, so it has to
        // come first; a tint set before it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        const auto tint = m_tints.constFind(m_model->fieldName(index.column()));
        if (tint != m_tints.constEnd())
            option->backgroundBrush = *tint;
    }

private:
    // Not owned. The model must live as long as the view paints with this delegate.
    const RecordSetModel *m_model;
    QHash<QString, QColor> m_tints;
};
} // namespace

TfrmSXCH::TfrmSXCH(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseDataLeftManager(dm, prompter, parent)
{
    setObjectName(QStringLiteral("frmSXCH"));
    setWindowTitle(QStringLiteral("送货单据管理"));
    // Qt deletes the window once it is closed, so it has to be created with new and a pointer to
    // it is dead after closing.
    setAttribute(Qt::WA_DeleteOnClose);

    // The field names are the keys by which widths, totals, formats, tints and row flags find
    // their column further down; a name changed here has to change there too.
    grid()->setColumns({
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号")},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")},
        // The money and the settlement come before the contact details: at 1280 pixels a clerk
        // sees what each note still owes without scrolling sideways.
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额")},
        {QStringLiteral("BILLQTY"), QStringLiteral("单据数量")},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠金额")},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收金额")},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收金额")},
        {QStringLiteral("ISOVER"), QStringLiteral("结算状态")},
        {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
        {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
        {QStringLiteral("CUSMAN"), QStringLiteral("联系人")},
        {QStringLiteral("DBILLCODE"), QStringLiteral("订单号")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态")},
        {QStringLiteral("ISPRINT"), QStringLiteral("打印状态")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
        {QStringLiteral("FPCODE"), QStringLiteral("发票编码")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("MONEYTYPE"), QStringLiteral("结算方式")},
        {QStringLiteral("SHTYPE"), QStringLiteral("送货方式")},
        {QStringLiteral("WLMONEY"), QStringLiteral("运输费用")},
        {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型")},
        {QStringLiteral("MYBILLCODE"), QStringLiteral("自定义单号")},
        {QStringLiteral("CARNO"), QStringLiteral("送货车号")},
    });
    // Starting widths by what a column holds: codes, dates, names, amounts, states.
    const QList<QPair<const char *, int>> widths = {
        {"BILLCODE", 140}, {"DDATE", 90},      {"BILLMAN", 64},   {"CUSCODE", 72},
        {"CUSNAME", 150},  {"BILLMONEY", 88},  {"BILLQTY", 72},   {"YHMONEY", 80},
        {"YSMONEY", 88},   {"GETEDMONEY", 88}, {"ISOVER", 68},    {"CUSADDR", 150},
        {"CUSPHONE", 104}, {"CUSMAN", 64},     {"DBILLCODE", 96}, {"BILLNOTE", 150},
        {"ISSH", 68},      {"ISPRINT", 68},    {"OPERMAN", 64},   {"INPUTDATE", 140},
        {"LASTDATE", 140}, {"FPCODE", 96},     {"SHMAN", 64},     {"MONEYTYPE", 80},
        {"SHTYPE", 80},    {"WLMONEY", 80},    {"BILLTYPE", 64},  {"MYBILLCODE", 110},
        {"CARNO", 80}};
    for (const auto &w : widths)
        grid()->setColumnWidthHint(QString::fromLatin1(w.first), w.second);
    grid()->setSumFields({QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY"),
                          QStringLiteral("YHMONEY"), QStringLiteral("YSMONEY"),
                          QStringLiteral("GETEDMONEY"), QStringLiteral("WLMONEY")});
    // A reference, because the formatters below keep the addresses of its pattern strings. With a
    // local copy they would point at a destroyed object once the constructor returns.
    const Session &s = dm.session();
    for (const char *f : {"BILLMONEY", "GETEDMONEY", "YHMONEY", "YSMONEY", "WLMONEY", "NOGET"})
        model()->setFieldFormat(QString::fromLatin1(f), decimalFormat(&s.MoneySet));
    // A view does not take ownership of its delegate, so the view is also passed as the parent and
    // deletes it.
    grid()->view()->setItemDelegate(
        new TintDelegate(model(),
                         {{QStringLiteral("BILLMONEY"), QColor(0xFFE1FF)},
                          {QStringLiteral("BILLQTY"), QColor(0xFFFFDF)},
                          {QStringLiteral("YHMONEY"), QColor(0xECD9FF)},
                          {QStringLiteral("YSMONEY"), QColor(0xE9D2FF)},
                          {QStringLiteral("GETEDMONEY"), QColor(0xECD9FF)}},
                         grid()->view()));
    // The colour is worked out from the row's own flags, so a reloaded page needs no separate
    // colouring step.
    model()->setRowColour([](const RecordSetModel &m, int row) {
        return rowColour(m.value(row, QStringLiteral("ISSH")).toBool(),
                         m.value(row, QStringLiteral("ISOVER")).toBool());
    });

    detailGrid()->setColumns({
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位")},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")},
        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
        {QStringLiteral("SPSN"), QStringLiteral("条形码")},
        {QStringLiteral("SPQTY"), QStringLiteral("数量")},
        {QStringLiteral("SPPRICE"), QStringLiteral("单价")},
        {QStringLiteral("JK"), QStringLiteral("折扣")},
        {QStringLiteral("JKPRICE"), QStringLiteral("折后价")},
        {QStringLiteral("SPMONEY"), QStringLiteral("金额")},
        {QStringLiteral("SPNOTE"), QStringLiteral("备注说明")},
    });
    detailGrid()->setSumFields({QStringLiteral("SPQTY"), QStringLiteral("SPMONEY")});
    fdQuery->setFieldFormat(QStringLiteral("SPQTY"), decimalFormat(&s.CountSet));
    // The discount shares the pattern of the quantity; the prices and the amount each have a
    // pattern of their own.
    fdQuery->setFieldFormat(QStringLiteral("JK"), decimalFormat(&s.CountSet));
    fdQuery->setFieldFormat(QStringLiteral("SPPRICE"), decimalFormat(&s.PriceSet));
    fdQuery->setFieldFormat(QStringLiteral("JKPRICE"), decimalFormat(&s.PriceSet));
    fdQuery->setFieldFormat(QStringLiteral("SPMONEY"), decimalFormat(&s.MoneySet));

    // Settled and unsettled notes: both are audited notes, read together with the state filter.
    if (auto *options = findChild<QGroupBox *>(QStringLiteral("gbOption"))) {
        // Radio buttons under one parent exclude each other, so checking one of these releases the
        // other. Both pointers stay null when the group box is not found, which is why
        // SearchRecord tests them before use.
        rbOver = new QRadioButton(QStringLiteral("已结算单据"), options);
        rbOver->setObjectName(QStringLiteral("rbOver"));
        rbNotOver = new QRadioButton(QStringLiteral("未结算单据"), options);
        rbNotOver->setObjectName(QStringLiteral("rbNotOver"));
        options->layout()->addWidget(rbOver);
        options->layout()->addWidget(rbNotOver);
        // The clicked signal comes from a click and not from setChecked, so code that changes the
        // buttons does not start a search.
        for (QRadioButton *rb : {rbOver, rbNotOver})
            connect(rb, &QRadioButton::clicked, this, [this] {
                // The state filter only narrows the list to audited notes. Settled or unsettled is
                // added by SearchRecord, which looks at the button that is checked at that moment.
                FSearchObj.FBs = bsComfir;
                searchNow();
            });
    }

    // Adds one command to the "more" menu and, when popup is true, a twin to the context menu. The
    // twin gets its own object name, for example mmReceipt and mmReceiptPop, so that each can be
    // found by name. Both are returned so that the caller can enable or restrict them together.
    auto addCommand = [this](const QString &name, const QString &caption, bool popup,
                             void (TfrmSXCH::*slot)()) {
        QList<QAction *> actions;
        QAction *more = moreMenu()->addAction(caption);
        more->setObjectName(name);
        connect(more, &QAction::triggered, this, slot);
        actions << more;
        if (popup) {
            QAction *pop = popupMenu()->addAction(caption);
            pop->setObjectName(name + QStringLiteral("Pop"));
            connect(pop, &QAction::triggered, this, slot);
            actions << pop;
        }
        return actions;
    };
    moreMenu()->addSeparator();
    popupMenu()->addSeparator();
    // Kept in a member, like the history actions below, because updateHooks switches them with
    // their hook. The settle and audit commands need no hook, so their lists are dropped.
    m_receiptActions = addCommand(QStringLiteral("mmReceipt"), QStringLiteral("为当前送货单收款"),
                                  true, &TfrmSXCH::receiptForBill);
    m_historyActions =
        addCommand(QStringLiteral("mmViewReceipts"), QStringLiteral("查看当前送货单收款明细"), true,
                   &TfrmSXCH::viewReceipts);
    moreMenu()->addSeparator();
    addCommand(QStringLiteral("mmSettle"), QStringLiteral("结算当前选中的单据"), false,
               &TfrmSXCH::settleCurrent);
    addCommand(QStringLiteral("mmSettlePage"), QStringLiteral("批量结算当前所有单据"), false,
               &TfrmSXCH::settlePage);
    addCommand(QStringLiteral("mmAuditPage"), QStringLiteral("批量审核"), false,
               &TfrmSXCH::auditPage);
    addCommand(QStringLiteral("mmUnauditPage"), QStringLiteral("批量去审"), false,
               &TfrmSXCH::unauditPage);
    // Printing several notes is printing: it answers to the 打印 right.
    for (QAction *a : addCommand(QStringLiteral("mmBatchPrint"), QStringLiteral("批量打印"), false,
                                 &TfrmSXCH::batchPrint))
        Permissions::governBy(a, QStringLiteral("btnPrint"));
    // No hook is set yet, so the buttons and actions that depend on one start disabled until the
    // matching setter is called.
    updateHooks();
}

// Passing an empty function takes the window away again: updateHooks then disables add, edit and
// view. The other setters that call updateHooks work the same way.
void TfrmSXCH::setEntryWindow(EntryWindow entry)
{
    m_entry = std::move(entry);
    updateHooks();
}

void TfrmSXCH::setReceiptWindow(ReceiptWindow receipt)
{
    m_receipt = std::move(receipt);
    updateHooks();
}

void TfrmSXCH::setReceiptHistoryWindow(CodeWindow history)
{
    m_history = std::move(history);
    updateHooks();
}

void TfrmSXCH::setPrintWindow(CodeWindow print)
{
    m_print = std::move(print);
    updateHooks();
}

// Enables each control exactly when its function object is set. It turns controls on as well as
// off, so anything that restricts them by the operator's rights has to run after it, as FormShow
// does.
void TfrmSXCH::updateHooks()
{
    for (QToolButton *b : {btnAdd, btnMod, btnView})
        b->setEnabled(bool(m_entry));
    btnPrint->setEnabled(bool(m_print));
    for (QAction *a : std::as_const(m_receiptActions))
        a->setEnabled(bool(m_receipt));
    for (QAction *a : std::as_const(m_historyActions))
        a->setEnabled(bool(m_history));
}

// The audit state is tested first, so an unaudited note is red even if its settled flag is set. An
// audited note that is still owed is orange, and an audited, settled one gets an invalid QColor,
// that is, no colour of its own.
QColor TfrmSXCH::rowColour(bool isSh, bool isOver)
{
    if (!isSh)
        return QColor(Qt::red);
    if (!isOver)
        return QColor(0xFF, 0x80, 0x00);
    return QColor();
}

void TfrmSXCH::FormShow()
{
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), grid());
    // The two grids take their captions from different tables: the notes from BUSBILL, the lines
    // from ZLSPINFO.
    FieldCaptions::GetFieldInfo(m_dm.session().fieldCaptions, grid(), QStringLiteral("BUSBILL"));
    FieldCaptions::GetFieldInfo(m_dm.session().fieldCaptions, detailGrid(),
                                QStringLiteral("ZLSPINFO"));
    updateHooks();
    // Comes after updateHooks, which would otherwise switch on again a button that the operator's
    // rights have switched off.
    Permissions::ModuleIfTrue(m_dm, QStringLiteral("mmSXCH"), this);
    TfrmBaseDataLeftManager::FormShow();
}

// Serves two purposes: it offers the fields to search by, and SearchRecord passes it on as the
// list of permitted field names. A field added here therefore becomes searchable at once and must
// exist in the delivery note statement.
QList<TFieldObj> TfrmSXCH::FillComboBoxField() const
{
    return {
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("CusName"), QStringLiteral("客户名称")},
        {QStringLiteral("CusCode"), QStringLiteral("客户编码")},
        {QStringLiteral("CusMan"), QStringLiteral("联系人")},
        {QStringLiteral("CusPhone"), QStringLiteral("联系电话")},
        {QStringLiteral("CusAddr"), QStringLiteral("联系地址")},
        {QStringLiteral("DBillCode"), QStringLiteral("订单号")},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("SHTYPE"), QStringLiteral("送货方式")},
        {QStringLiteral("CarNo"), QStringLiteral("送货车号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
        {QStringLiteral("MoneyType"), QStringLiteral("结算方式")},
    };
}

void TfrmSXCH::SearchRecord(const QString &beginDate, const QString &endDate,
                            const QString &fieldName, const QString &fieldValue, bool like,
                            TBillState bs)
{
    // The field name travels as text, so the window's own field list goes with it and a name
    // outside that list is not used in the search.
    DocumentListService::Search search = DocumentListPages::search(
        FillComboBoxField(), beginDate, endDate, fieldName, fieldValue, like, bs);
    // 1 asks for settled notes and 0 for unsettled ones. With neither button checked the member
    // keeps the value it came with.
    if (rbOver && rbOver->isChecked())
        search.settled = 1;
    else if (rbNotOver && rbNotOver->isChecked())
        search.settled = 0;
    openPages(
        DocumentListPages::loader(m_dm, m_prompter, DocumentListService::deliveryNotes(search)));
    // The new page may have another current note or none at all. Without this call the detail grid
    // could go on showing the lines of a note from the previous page.
    showLines();
}

// Starts the list over with the current month and no field filter. Commands that only need fresh
// rows use reloadPage instead, which leaves the search object alone here.
void TfrmSXCH::RefreshRecord()
{
    // Bound to the scope: the wait message ends when the method returns, also when it leaves
    // through an exception.
    WaitScope wait(m_prompter, QStringLiteral("正在载入数据......"));
    const QDate today = QDate::currentDate();
    // A fresh object drops the field, the value and the other choices of the previous search
    // before the dates are filled in.
    FSearchObj = TSearchObj();
    // The range covers the whole month and not just the days up to today: on the 15th of a 30-day
    // month it runs from day 01 to day 30.
    FSearchObj.FBeginDate =
        QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    FSearchObj.FEndDate = LastDayOfMonth(today).toString(QStringLiteral("yyyy-MM-dd"));
    FSearchObj.FBs = bsAll;
    ResetPage();
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, QString(), QString(), false, bsAll);
}

// Returns -1 both when no row is current and when the grid's row lies outside the model, so
// callers need only one test before they read the row.
int TfrmSXCH::currentRow() const
{
    const int row = grid()->currentRow();
    return row >= 0 && row < model()->rowCount() ? row : -1;
}

// Empty when there is no current row; showLines takes that as "no note to show".
QString TfrmSXCH::currentCode() const
{
    const int row = currentRow();
    return row < 0 ? QString() : model()->text(row, QStringLiteral("BILLCODE"));
}

// A NULL flag reads as false, so a note whose ISSH was never set counts as unaudited. The value is
// as old as the loaded page, which makes it good for an early refusal but not as proof of the
// stored state.
bool TfrmSXCH::rowFlag(int row, const QString &field) const
{
    return model()->value(row, field).toBool();
}

// The row is ignored because showLines asks the grid itself; the grid's current row must already
// have moved when this is called.
void TfrmSXCH::CurrentBillChanged(int row)
{
    Q_UNUSED(row);
    showLines();
}

void TfrmSXCH::showLines()
{
    const QString code = currentCode();
    // Without a note the detail grid is emptied, or the lines of the last one would stay on view.
    if (code.isEmpty()) {
        fdQuery->clear();
        return;
    }
    // The callback holds the local code by reference, so it may only run while this method is
    // still active.
    openDetail([this, &code] { return DeliveryBillService(m_dm).linesQuery(code); });
    detailGrid()->view()->resizeColumnsToContents();
    // Fitting to the contents leaves no air around the text, so each column gets 20 pixels more: a
    // column fitted to 80 ends at 100.
    for (int c = 0; c < fdQuery->columnCount(); ++c)
        detailGrid()->view()->setColumnWidth(c, detailGrid()->view()->columnWidth(c) + 20);
}

// The common path of add, edit and view. The empty code stands for a new note.
void TfrmSXCH::openEntry(const QString &code, TOpType op)
{
    if (!m_entry)
        return;
    // The hook runs foreign code, so every standard exception is caught and shown, not only
    // AppError. After a failure the page is left as it was.
    try {
        m_entry(code, op);
    } catch (const std::exception &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + QString::fromUtf8(e.what()));
        return;
    }
    // Viewing writes nothing, so the page, the current row and the lines can stay.
    if (op == otView)
        return;
    // The entry window writes the note; show it as stored, on the same row if it is listed.
    // A copy: a caller may hand a reference into the rows that reloading the page replaces.
    const QString keep = code; // NOLINT(performance-unnecessary-copy-initialization)
    reloadPage();
    // For a new note there is no code to look for. A changed note may also have dropped out of the
    // search, for example after its date was moved, and then no row is selected here.
    const int row = keep.isEmpty() ? -1 : model()->findRow(QStringLiteral("BILLCODE"), keep);
    if (row >= 0)
        grid()->setCurrentRow(row);
    // An edit can change the lines while the same row stays current, so a row change cannot be
    // relied on to refresh them.
    showLines();
}

void TfrmSXCH::AddRecord()
{
    openEntry(QString(), otAdd);
}

void TfrmSXCH::EditRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowWarning(NoRow);
    // Checked before the entry window opens, so that the user does not type changes into a note
    // that cannot be changed.
    if (rowFlag(row, QStringLiteral("ISSH")))
        return m_prompter.ShowWarning(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
    if (currentCode().isEmpty())
        return m_prompter.ShowWarning(QStringLiteral("请选择一张单据后点修改。"));
    openEntry(currentCode(), otEdit);
}

// There is no test of the audit state here: audited notes may be viewed, only not edited.
void TfrmSXCH::ViewRecord()
{
    if (currentRow() < 0)
        return m_prompter.ShowWarning(NoRow);
    if (currentCode().isEmpty())
        return m_prompter.ShowWarning(QStringLiteral("请选择一张送货单后点查看。"));
    openEntry(currentCode(), otView);
}

void TfrmSXCH::DelRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowWarning(NoRow);
    if (rowFlag(row, QStringLiteral("ISSH")))
        return m_prompter.ShowWarning(QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
    if (!m_prompter.AskYesNo(QStringLiteral("是否真的要删除当前选中的单据？")))
        return;
    try {
        DeliveryBillService(m_dm).remove(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("单据删除失败。错误信息：") + e.fullText());
    }
    // Runs after success and after failure alike. A refused deletion may mean that the note was
    // changed elsewhere, and the reloaded page then shows its present state.
    reloadPage();
    showLines();
}

void TfrmSXCH::ConfirRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowInfo(NoListBill);
    if (rowFlag(row, QStringLiteral("ISSH")))
        return m_prompter.ShowWarning(QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    // Copied before the reload, which replaces the rows; afterwards the code is the only way to
    // find the note again.
    const QString code = currentCode();
    try {
        DeliveryBillService(m_dm).audit(code, m_dm.session().CurrentUserName,
                                        DeliveryBillService::AuditFrom::List);
        // Reloaded before the message appears, so the list behind the message already shows the
        // new state. The failure path keeps the same order.
        reloadPage();
        m_prompter.ShowInfo(QStringLiteral("审核成功"));
    } catch (const AppError &e) {
        reloadPage();
        m_prompter.ShowError(QStringLiteral("单据审核失败。") + e.fullText());
    }
    // The note is looked up by its code because its row number may belong to another note after
    // the reload.
    grid()->setCurrentRow(model()->findRow(QStringLiteral("BILLCODE"), code));
}

void TfrmSXCH::CancelRecord()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowInfo(NoListBill);
    if (!rowFlag(row, QStringLiteral("ISSH")))
        return m_prompter.ShowWarning(QStringLiteral("单据已经处于未审核状态，不需执行此操作。"));
    const QString code = currentCode();
    // Unauditing deletes every receipt of the note: the user is told what goes before it goes.
    DeliveryBillService::ReceiptTotals receipts;
    // Kept apart from the unaudit below: if the receipts cannot be read, the command ends before
    // anything has been changed.
    try {
        receipts = DeliveryBillService(m_dm).receiptsOf({code});
    } catch (const AppError &e) {
        return m_prompter.ShowError(QStringLiteral("单据去审失败。") + e.fullText());
    }
    // The question is asked only when receipts would be lost. With two receipts of 100 and 200 it
    // names 2 receipts and 300 in the money pattern; with none the unaudit goes ahead unasked.
    if (receipts.count > 0 &&
        !m_prompter.AskYesNo(QStringLiteral("去审将删除该单据的 %1 张收款单，共 %2 元，是否继续？")
                                 .arg(receipts.count)
                                 .arg(receipts.money.format(m_dm.session().MoneySet))))
        return;
    try {
        DeliveryBillService(m_dm).unaudit(code, m_dm.session().CurrentUserName);
        reloadPage();
        m_prompter.ShowInfo(QStringLiteral("去审成功。"));
    } catch (const AppError &e) {
        reloadPage();
        m_prompter.ShowError(QStringLiteral("单据去审失败。") + e.fullText());
    }
    grid()->setCurrentRow(model()->findRow(QStringLiteral("BILLCODE"), code));
}

void TfrmSXCH::PrintRecord()
{
    if (currentRow() < 0)
        return m_prompter.ShowWarning(QStringLiteral("没有数据可打印。"));
    if (!m_print)
        return;
    const QString code = currentCode();
    try {
        m_print(code);
    } catch (const std::exception &e) {
        // An AppError carries a fuller text than what(), and the print hook may throw either kind,
        // so the type is looked up at run time.
        const auto *appError = dynamic_cast<const AppError *>(&e);
        m_prompter.ShowError(QStringLiteral("打印出错，错误信息：") +
                             (appError ? appError->fullText() : QString::fromUtf8(e.what())));
        return;
    }
    // Printing marks the note as printed; the list shows it at once.
    reloadPage();
    // The note may no longer be on the reloaded page; then the selection stays where the reload
    // left it.
    const int row = model()->findRow(QStringLiteral("BILLCODE"), code);
    if (row >= 0)
        grid()->setCurrentRow(row);
}

// The hook receives row numbers of the page now loaded, not note codes. They lose their meaning at
// the next reload, so it must finish with them before it returns.
void TfrmSXCH::setBatchPrintWindow(std::function<void(const QList<int> &rows)> print)
{
    m_batchPrint = std::move(print);
}

void TfrmSXCH::batchPrint()
{
    // Printing in batches is printing: an operator denied 打印 is denied this too.
    if (!m_batchPrint || !btnPrint->isEnabled())
        return;
    if (currentRow() < 0)
        return m_prompter.ShowWarning(QStringLiteral("没有数据可打印。"));
    // The first click only turns on the tick boxes and explains them. The second click finds
    // multi-selection on and goes on to print the ticked rows.
    if (!grid()->multiSelect()) {
        grid()->setMultiSelect(true);
        return m_prompter.ShowInfo(
            QStringLiteral("请在列表中勾选要打印的送货单，\n再点击“批量打印”。"));
    }
    const QList<int> rows = grid()->selectedRows();
    if (rows.isEmpty())
        return m_prompter.ShowWarning(QStringLiteral("请勾选要打印的送货单。"));
    // The current note, which need not be a ticked one, is remembered so that the cursor can
    // return to it after the reload.
    const QString code = currentCode();
    try {
        m_batchPrint(rows);
    } catch (const std::exception &e) {
        const auto *appError = dynamic_cast<const AppError *>(&e);
        m_prompter.ShowError(QStringLiteral("打印出错，错误信息：") +
                             (appError ? appError->fullText() : QString::fromUtf8(e.what())));
        return;
    }
    // The printed marks show at once.
    reloadPage();
    const int row = model()->findRow(QStringLiteral("BILLCODE"), code);
    if (row >= 0)
        grid()->setCurrentRow(row);
}

void TfrmSXCH::receiptForBill()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowWarning(NoBillRow);
    // The list row may be minutes old: another workstation may have received money on the note,
    // settled or unaudited it since. The note's state and outstanding amount are read afresh.
    std::optional<DeliveryBill> bill;
    try {
        bill = DeliveryBillService(m_dm).load(currentCode());
    } catch (const AppError &e) {
        return m_prompter.ShowError(e.fullText());
    }
    // The note is gone although the list still shows it, so the whole list is started afresh.
    if (!bill) {
        m_prompter.ShowWarning(QStringLiteral("单据不存在，原因：没保存或已被删除。"));
        return RefreshRecord();
    }
    // From here on the tests use the note just read, not the list row. The audit state comes
    // first, so an unaudited note is reported as such whatever its settled flag says.
    if (!bill->isSh)
        return m_prompter.ShowWarning(QStringLiteral("当前单据未审核，请审核后再做收款。"));
    if (bill->isOver)
        return m_prompter.ShowWarning(QStringLiteral("当前单据已结算完成，不需要作收款处理了。"));
    if (!m_receipt)
        return;
    QString outstanding;
    try {
        // Receivable less received: 500 with 120 received offers 380. The calculation stands in a
        // try block so that an AppError raised by it ends in a message and no receipt window
        // opens.
        outstanding = (bill->ysMoney - bill->getedMoney).format(m_dm.session().MoneySet);
    } catch (const AppError &e) {
        return m_prompter.ShowError(e.fullText());
    }
    // The customer is handed over as one text with the code before the bracket, in the form
    // "code)name".
    m_receipt(bill->billCode, bill->cusCode + QLatin1Char(')') + bill->cusName, outstanding);
    // Puts the list back to the current month, so a search made before the receipt does not
    // survive this command.
    RefreshRecord();
}

void TfrmSXCH::viewReceipts()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowWarning(NoBillRow);
    // An unaudited note can already show received money, but that becomes a receipt only when the
    // note is audited, so there is nothing to list yet.
    if (!rowFlag(row, QStringLiteral("ISSH")))
        return m_prompter.ShowWarning(QStringLiteral("当前单据未审核，还没有收款记录。"));
    if (m_history)
        m_history(currentCode());
}

void TfrmSXCH::settleCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return m_prompter.ShowWarning(NoBillRow);
    if (!rowFlag(row, QStringLiteral("ISSH")))
        return m_prompter.ShowWarning(QStringLiteral("当前单据未审核，请审核后再结算。"));
    if (rowFlag(row, QStringLiteral("ISOVER")))
        return m_prompter.ShowWarning(QStringLiteral("当前单据已经结算，不需要再执行此操作。"));
    const QString code = currentCode();
    const QString money = m_dm.session().MoneySet;
    DeliveryBillService service(m_dm);
    // What is written off is read afresh: the row may be older than the last receipt.
    QList<DeliveryBillService::Settlement> notes;
    try {
        notes = service.settlements({code});
    } catch (const AppError &e) {
        return m_prompter.ShowError(QStringLiteral("结算失败：") + e.fullText());
    }
    // The row looked unsettled but the database no longer offers the note for settlement. The list
    // is out of date, so it is reloaded before the user is told.
    if (notes.isEmpty()) {
        reloadPage();
        return m_prompter.ShowWarning(QStringLiteral("当前单据已经结算，不需要再执行此操作。"));
    }
    // Refers into the list, which therefore has to stay unchanged until settle has been called.
    const DeliveryBillService::Settlement &note = notes.first();
    // A negative write-off means more was received than is due: 500 due and 520 received gives
    // -20. A write-off of exactly 0 passes.
    if (note.writeOff < Decimal())
        return m_prompter.ShowWarning(
            QStringLiteral("单据 %1 的已收金额大于应收金额，不能结算。").arg(code));
    // One arg call with all three texts fills the markers in a single pass, so a percent sign with
    // a digit in the customer's name is not taken for a marker.
    if (!m_prompter.AskYesNo(
            QStringLiteral(
                "是否要结算单据 %1（%2）？\n"
                "该单据尚未收款 %3 元，\n结算后这笔金额将作为“结算核销”记入该单据的收款明细，\n"
                "不再计入应收款。")
                .arg(code, note.cusName, note.writeOff.format(money))))
        return;
    try {
        // Hands over the very amount the user agreed to, not one read again after the question.
        service.settle(code, m_dm.session().CurrentUserName, note.writeOff);
        reloadPage();
        m_prompter.ShowInfo(QStringLiteral("结算成功。"));
    } catch (const AppError &e) {
        reloadPage();
        m_prompter.ShowError(QStringLiteral("结算失败：") + e.fullText());
    }
    grid()->setCurrentRow(model()->findRow(QStringLiteral("BILLCODE"), code));
}

namespace {
// The codes of the page's rows that pass `wanted`, in page order.
QStringList pageCodes(const RecordSetModel &m, const std::function<bool(int)> &wanted)
{
    QStringList codes;
    for (int r = 0; r < m.rowCount(); ++r)
        if (wanted(r))
            codes << m.text(r, QStringLiteral("BILLCODE"));
    return codes;
}
} // namespace

// Works on the loaded page only, not on the other pages of the search. The row flags merely pick
// the candidates; the amounts come fresh from the service, and one question covers them all.
void TfrmSXCH::settlePage()
{
    const QStringList codes = pageCodes(*model(), [this](int r) {
        return rowFlag(r, QStringLiteral("ISSH")) && !rowFlag(r, QStringLiteral("ISOVER"));
    });
    const QString money = m_dm.session().MoneySet;
    DeliveryBillService service(m_dm);
    QList<DeliveryBillService::Settlement> notes;
    try {
        notes = service.settlements(codes);
    } catch (const AppError &e) {
        return m_prompter.ShowError(QStringLiteral("结算失败：") + e.fullText());
    }
    // A note paid more than its receivable is not settled: that would hide money received.
    int overpaid = 0;
    Decimal total;
    QStringList named;
    // The loop header has no increment because erase already returns the next element; stepping on
    // after it would skip a note.
    for (auto it = notes.begin(); it != notes.end();) {
        if (it->writeOff < Decimal()) {
            ++overpaid;
            it = notes.erase(it);
            continue;
        }
        total += it->writeOff;
        // At most ten notes are named so that the question stays readable, while count and total
        // still cover every note to be settled. With 13 notes it lists ten and a line of dots, but
        // says 13.
        if (named.size() < 10)
            named << QStringLiteral("%1（%2） %3 元")
                         .arg(it->billCode, it->cusName, it->writeOff.format(money));
        ++it;
    }
    // Also reached when every candidate was overpaid and has been taken out above.
    if (notes.isEmpty())
        return m_prompter.ShowInfo(QStringLiteral("当前表格中没有需要结算的单据。"));
    if (notes.size() > named.size())
        named << QStringLiteral("……");
    // The markers are filled before the names are joined on, so nothing in a customer's name can
    // be mistaken for a marker.
    QString question = QStringLiteral("是否要执行批量结算？\n"
                                      "提示：只有审核了的单据才会列入批量结算中，\n"
                                      "没审核的单据将会跳过批量结算操作。\n\n"
                                      "本次将结算 %1 张单据，作为“结算核销”记入收款明细的未收金额"
                                      "共 %2 元：\n")
                           .arg(notes.size())
                           .arg(total.format(money)) +
                       named.join(QLatin1Char('\n'));
    if (overpaid > 0)
        question +=
            QStringLiteral("\n另有 %1 张单据的已收金额大于应收金额，不会结算。").arg(overpaid);
    if (!m_prompter.AskYesNo(question))
        return;
    try {
        // One call takes the whole list, and it no longer contains the overpaid notes. Audit and
        // unaudit of a page go note by note instead.
        service.settleAll(notes, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        reloadPage();
        return m_prompter.ShowError(QStringLiteral("结算失败：") + e.fullText());
    }
    reloadPage();
    m_prompter.ShowInfo(QStringLiteral("单据结算成功。"));
}

void TfrmSXCH::auditPage()
{
    const QStringList codes =
        pageCodes(*model(), [this](int r) { return !rowFlag(r, QStringLiteral("ISSH")); });
    if (codes.isEmpty())
        return m_prompter.ShowInfo(QStringLiteral("当前表格中没有未审核的单据。"));
    // Money taken at entry becomes an audited receipt of each note.
    int withMoney = 0;
    // Added up from the loaded rows for the question only; the audit itself is not given this sum.
    // Unaudited rows with 0, 50 and 200 received give 2 notes and 250. A missing amount counts as
    // 0.
    Decimal money;
    for (int r = 0; r < model()->rowCount(); ++r) {
        if (rowFlag(r, QStringLiteral("ISSH")))
            continue;
        const Decimal geted = Decimal::fromVariant(model()->value(r, QStringLiteral("GETEDMONEY")))
                                  .value_or(Decimal());
        if (!geted.isZero()) {
            ++withMoney;
            money += geted;
        }
    }
    QString question =
        QStringLiteral("是否要将当前表格中的单据进行批量审核\n共 %1 张单据").arg(codes.size());
    question += withMoney > 0 ? QStringLiteral("，其中 %1 张将生成收款单，共 %2 元。")
                                    .arg(withMoney)
                                    .arg(money.format(m_dm.session().MoneySet))
                              : QStringLiteral("。");
    if (!m_prompter.AskYesNo(question))
        return;
    DeliveryBillService service(m_dm);
    // Each note is audited by its own call and the first failure ends the run. Nothing here takes
    // back the notes already audited, so the page is reloaded before the error to show how far it
    // got.
    for (const QString &code : codes) {
        try {
            service.audit(code, m_dm.session().CurrentUserName,
                          DeliveryBillService::AuditFrom::List);
        } catch (const AppError &e) {
            reloadPage();
            return m_prompter.ShowError(QStringLiteral("审核失败：") + e.fullText());
        }
    }
    reloadPage();
    m_prompter.ShowInfo(QStringLiteral("批量审核成功。"));
}

void TfrmSXCH::unauditPage()
{
    const QStringList codes =
        pageCodes(*model(), [this](int r) { return rowFlag(r, QStringLiteral("ISSH")); });
    if (codes.isEmpty())
        return m_prompter.ShowInfo(QStringLiteral("当前表格中没有已审核的单据。"));
    DeliveryBillService service(m_dm);
    DeliveryBillService::ReceiptTotals receipts;
    try {
        // Read for all notes in one call before the question, so a failure here leaves every note
        // as it was.
        receipts = service.receiptsOf(codes);
    } catch (const AppError &e) {
        return m_prompter.ShowError(QStringLiteral("去审失败：") + e.fullText());
    }
    QString question =
        QStringLiteral("是否要将当前表格中的记录进行批量去审\n共 %1 张单据").arg(codes.size());
    question += receipts.count > 0 ? QStringLiteral("，去审将删除它们的 %1 张收款单，共 %2 元。")
                                         .arg(receipts.count)
                                         .arg(receipts.money.format(m_dm.session().MoneySet))
                                   : QStringLiteral("。");
    // Asked even when no receipt would be deleted, unlike the single unaudit, since the command
    // touches every audited note of the page.
    if (!m_prompter.AskYesNo(question))
        return;
    // Stops at the first failure as auditPage does: earlier notes stay unaudited, and later ones
    // are not tried.
    for (const QString &code : codes) {
        try {
            service.unaudit(code, m_dm.session().CurrentUserName);
        } catch (const AppError &e) {
            reloadPage();
            return m_prompter.ShowError(QStringLiteral("去审失败：") + e.fullText());
        }
    }
    reloadPage();
    m_prompter.ShowInfo(QStringLiteral("批量去审成功。"));
}
