/*
 * Runs the entry window for a single delivery note in three modes: new, edit and read-only view.
 * The prepare methods load or clear the note and set the mode through the base form, and the
 * matching record methods then run the dialog. Header fields live in line edits and the product
 * lines in the draft behind the grid; billFromWindow() joins the two again for saving. Changes to
 * the lines go through a recalculation that refreshes the totals, while the service does the
 * storing and auditing. A version number taken at load travels back with an edit, so that a change
 * made elsewhere in between is noticed.
 */
#include "TfrmSXCHBill.h"

#include "AppError.h"
#include "BillDraft.h"
#include "BillLinesGrid.h"
#include "ButtonEdit.h"
#include "DataGrid.h"
#include "DeliveryBillService.h"
#include "DocumentListService.h"
#include "InputMethodPolicy.h"
#include "NumberLimits.h"
#include "NumberRangeGuard.h"
#include "Permissions.h"
#include "ProductService.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmGroup.h"
#include "TfrmQueryPrice.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectEmp.h"
#include "TfrmSelectSp.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// The bill type given to the product picker and to both fill methods, so picking, keyword search
// and scanning work with the same one.
const QString Kind = QStringLiteral("XS");

// A header amount as the number rule reads it; text that does not read (refused when the field
// is left, and again by the save's check) counts as 0.
Decimal number(const QString &text)
{
    return NumberText::read(text, NumberLimits::MaxAmount).value;
}
} // namespace

TfrmSXCHBill::TfrmSXCHBill(Tdm &dm, Prompter &prompter, bool productAddAllowed, QWidget *parent)
    : TfrmBaseBillForm(dm, prompter, parent), m_productAddAllowed(productAddAllowed)
{
    setObjectName(QStringLiteral("frmSXCHBill"));
    setWindowTitle(QStringLiteral("销售送货单"));
    // These three fields come from the base form and are found by object name. findChild returns
    // null for an unknown name, and the pointers are used unchecked later, so the names must stay
    // in step with the base form.
    edtBillCodeField = findChild<QLineEdit *>(QStringLiteral("edtBillCode"));
    edtMyBillCodeField = findChild<QLineEdit *>(QStringLiteral("edtMyBillCode"));
    edtBillNoteField = findChild<QLineEdit *>(QStringLiteral("edtBillNote"));

    auto *title = new QLabel(QStringLiteral("销售送货单"), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 20px; font-weight: bold; }"));
    headerLayout()->addWidget(title, 0, 7, 1, 1);

    // The customer field holds code and name in one text, "code)name". pickCustomer() and
    // showBill() write that form, and cusCode() and billFromWindow() split it at the bracket, so a
    // change of form has to be made in all four.
    edtCusName = addButtonEdit(2, 0, QStringLiteral("客户名称"), "edtCusName", "btnCusName");
    InputMethodPolicy::pickOnly(edtCusName->lineEdit(), [this] { pickCustomer(); });
    connect(edtCusName->button(), &QAbstractButton::clicked, this, &TfrmSXCHBill::pickCustomer);
    edtCusAddr = addEdit(2, 1, QStringLiteral("联系地址"), "edtCusAddr");
    edtCusPhone = addEdit(2, 2, QStringLiteral("联系电话"), "edtCusPhone");
    edtCusMan = addEdit(3, 0, QStringLiteral("联  系  人"), "edtCusMan");
    edtDBillCode = addEdit(3, 1, QStringLiteral("订单号码"), "edtDBillCode");
    edtFPCode = addEdit(3, 2, QStringLiteral("发票号码"), "edtFPCode");
    edtMoneyType = addButtonEdit(4, 0, QStringLiteral("结算方式"), "edtMoneyType", "btnMoneyType");
    edtShType = addButtonEdit(4, 1, QStringLiteral("送货方式"), "edtShType", "btnShType");
    edtCarNo = addButtonEdit(4, 2, QStringLiteral("送货车号"), "edtCarNo", "btnCarNo");
    // The numbers are the table types passed to TfrmGroup, which loads its rows and its caption by
    // them.
    const QList<QPair<ButtonEdit *, int>> lookups = {
        {edtMoneyType, 7}, {edtShType, 8}, {edtCarNo, 9}};
    for (const auto &lookup : lookups) {
        ButtonEdit *edit = lookup.first;
        const int type = lookup.second;
        // The lambda copies the pointer and the number, because the loop variables are gone by the
        // time the button is clicked.
        connect(edit->button(), &QAbstractButton::clicked, this,
                [this, edit, type] { pickLookup(type, edit->lineEdit()); });
    }
    edtWLMoney = addEdit(5, 0, QStringLiteral("运输费用"), "edtWLMoney", true);
    edtBillQty = addEdit(5, 1, QStringLiteral("合计数量"), "edtBillQty");
    edtBillMoney = addEdit(5, 2, QStringLiteral("合计金额"), "edtBillMoney");
    edtYHMoney = addEdit(6, 0, QStringLiteral("优惠金额"), "edtYHMoney", true);
    edtYSMoney = addEdit(6, 1, QStringLiteral("应收金额"), "edtYSMoney");
    edtGetedMoney = addEdit(6, 2, QStringLiteral("收款金额"), "edtGetedMoney", true);
    edtJK = addEdit(7, 0, QStringLiteral("一键打折"), "edtJK", true);
    auto *hint = new QLabel(QStringLiteral("（如：0.8即整单商品打8折）"), this);
    hint->setObjectName(QStringLiteral("lbJKHint"));
    headerLayout()->addWidget(hint, 7, 2, 1, 3);
    for (QLineEdit *readOnly : {edtBillQty, edtBillMoney, edtYSMoney}) {
        readOnly->setReadOnly(true);
        // Totals are worked out, not typed: they look like it.
        QPalette palette = readOnly->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        readOnly->setPalette(palette);
        // With click focus the Tab key passes over the totals, yet they can still be clicked to
        // select and copy a figure.
        readOnly->setFocusPolicy(Qt::ClickFocus);
    }
    for (QLineEdit *amount :
         {edtWLMoney, edtBillQty, edtBillMoney, edtYHMoney, edtYSMoney, edtGetedMoney})
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The cells' number rule; an amount typed as "2.5" is shown as "2.50" once the field is left.
    const QString &moneySet = dm.session().MoneySet;
    // updateReceivable(), applyWholeDiscount() and CheckBill() fetch these guards again through
    // NumberRangeGuard::of(), so a field they ask about must have one attached here.
    NumberRangeGuard::attach(edtWLMoney, prompter, NumberLimits::MaxAmount,
                             QStringLiteral("运输费用"), moneySet);
    NumberRangeGuard::attach(edtYHMoney, prompter, NumberLimits::MaxAmount,
                             QStringLiteral("优惠金额"), moneySet);
    NumberRangeGuard::attach(edtGetedMoney, prompter, NumberLimits::MaxAmount,
                             QStringLiteral("收款金额"), moneySet);
    // No money format is passed for the rate, which is a factor such as 0.8 and not an amount.
    NumberRangeGuard::attach(edtJK, prompter, NumberLimits::MaxQuantity,
                             QStringLiteral("一键打折"));
    // textEdited fires for typing but not for setText(), so filling the window or rewriting the
    // totals from code does not start these two slots.
    connect(edtYHMoney, &QLineEdit::textEdited, this, &TfrmSXCHBill::updateReceivable);
    connect(edtJK, &QLineEdit::textEdited, this, &TfrmSXCHBill::applyWholeDiscount);
    connect(barcodeEdit(), &QLineEdit::returnPressed, this, &TfrmSXCHBill::scanBarcode);

    // Reading order, row by row; the customer is picked with Enter, F2 or space in its field.
    edtCusName->button()->setFocusPolicy(Qt::NoFocus);
    for (QLineEdit *code : {edtDBillCode, edtFPCode})
        InputMethodPolicy::latinOnly(code);
    setFieldOrder(baseHeaderFields() +
                  QList<QWidget *>{edtCusName, edtCusAddr, edtCusPhone, edtCusMan, edtDBillCode,
                                   edtFPCode, edtMoneyType, edtShType, edtCarNo, edtWLMoney,
                                   edtYHMoney, edtGetedMoney, edtJK});

    InitGrid();
    // Permissions come after the buttons and the grid are set up, and before the next lines, which
    // read the result from the enabled state of the audit and print buttons.
    Permissions::ModuleIfTrue(dm, QStringLiteral("mmSXCH"), this);
    FisSh = auditButton()->isEnabled();
    // Printing needs the print window; until a caller hooks it in, the button (and with it the
    // print after saving) stays off.
    m_printPermitted = printButton()->isEnabled();
    // The permitted state has to be remembered before this line, as switching the button off wipes
    // out the trace of it.
    printButton()->setEnabled(false);
}

// The button needs both the permission and a window: passing an empty function turns printing off
// again, and a user without the right gets no button even when a window is hooked in.
void TfrmSXCHBill::setPrintWindow(PrintWindow print)
{
    m_print = std::move(print);
    printButton()->setEnabled(m_printPermitted && bool(m_print));
}

// A caption and its field take two neighbouring layout columns, so logical column 2 uses layout
// columns 4 and 5. The label's buddy link is also what setCaptionGrids() follows to find the field
// behind a caption.
QLineEdit *TfrmSXCHBill::addEdit(int row, int column, const QString &caption, const char *name,
                                 bool numeric)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    if (numeric)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *label = new QLabel(caption, this);
    label->setBuddy(edit);
    headerLayout()->addWidget(label, row, column * 2);
    headerLayout()->addWidget(edit, row, column * 2 + 1);
    return edit;
}

// Lays out like addEdit(), with a "..." button inside the field. The buddy is the inner line edit,
// whose object name setCaptionGrids() turns into a column name.
ButtonEdit *TfrmSXCHBill::addButtonEdit(int row, int column, const QString &caption,
                                        const char *name, const char *buttonName)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setText(QStringLiteral("..."));
    auto *edit = new ButtonEdit(QString::fromLatin1(name), button, this);
    auto *label = new QLabel(caption, this);
    label->setBuddy(edit->lineEdit());
    headerLayout()->addWidget(label, row, column * 2);
    headerLayout()->addWidget(edit, row, column * 2 + 1);
    return edit;
}

QLineEdit *TfrmSXCHBill::field(const char *name) const
{
    return findChild<QLineEdit *>(QString::fromLatin1(name));
}

QString TfrmSXCHBill::billCode() const
{
    return edtBillCodeField->text().trimmed();
}

// For "C01)East Shop" this gives "C01". The split is at the bracket, so a customer code must not
// contain one.
QString TfrmSXCHBill::cusCode() const
{
    return TextBefore(edtCusName->lineEdit()->text(), QStringLiteral(")"));
}

// Takes over the column titles of the list window's grids, so that a column renamed there has the
// same name here. Either grid may be null, and an empty title leaves the caption as it is.
void TfrmSXCHBill::setCaptionGrids(const DataGrid *bills, const DataGrid *lines)
{
    if (bills) {
        for (QLabel *label : findChildren<QLabel *>()) {
            QWidget *buddy = label->buddy();
            // Labels without a field, such as the title and the discount hint, have no buddy and
            // keep their text.
            if (!buddy)
                continue;
            if (auto *picker = qobject_cast<ButtonEdit *>(buddy))
                buddy = picker->lineEdit();
            // Fields are named after their column: edtCusName shows CUSNAME, dtpDate DDATE.
            static const QStringList named = {
                "BILLCODE", "MYBILLCODE", "DDATE",     "CUSNAME",   "CUSADDR", "CUSMAN", "CUSPHONE",
                "BILLMAN",  "SHTYPE",     "MONEYTYPE", "DBILLCODE", "CARNO",   "FPCODE", "WLMONEY",
                "BILLNOTE", "BILLMONEY",  "BILLQTY",   "YHMONEY",   "YSMONEY"};
            const QString name = buddy->objectName();
            // Dropping the three-letter prefix gives the column: "edtCusName" becomes "CusName"
            // and then "CUSNAME". The date field would come out as "DATE", hence its own case.
            const QString field =
                (name == QStringLiteral("dtpDate") ? QStringLiteral("DDATE") : name.mid(3))
                    .toUpper();
            // Fields outside the list keep their built-in caption: edtJK gives "JK" and
            // edtGetedMoney gives "GETEDMONEY", and neither is named there.
            const QString title = named.contains(field) ? bills->columnTitle(field) : QString();
            if (!title.isEmpty())
                label->setText(title);
        }
    }
    if (lines) {
        // The order must match the grid's column numbers from ColSpCode to ColSpNote. Column 0 is
        // the row number and has no entry, so grid column 1 reads columns[0], "SPCODE".
        static const char *const columns[] = {"SPCODE",   "SPNAME",  "SPKG",    "SPDW",  "SPSN",
                                              "SPPINPAI", "SPCOLOR", "SPPRICE", "SPQTY", "JK",
                                              "JKPRICE",  "SPMONEY", "SPNOTE"};
        for (int c = BillLinesGrid::ColSpCode; c <= BillLinesGrid::ColSpNote; ++c) {
            const QString title = lines->columnTitle(QString::fromLatin1(columns[c - 1]));
            if (!title.isEmpty())
                draft().setCaption(c, title);
        }
    }
}

void TfrmSXCHBill::InitGrid()
{
    // Labels are assigned by position, so this list has to follow the grid's column order; the
    // last, unnamed entry stands for the column after the remarks.
    grid()->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("商品编码"), QStringLiteral("商品名称"),
         QStringLiteral("规格型号"), QStringLiteral("单位"), QStringLiteral("条形码"),
         QStringLiteral("品牌"), QStringLiteral("颜色"), QStringLiteral("单价"),
         QStringLiteral("数量"), QStringLiteral("折扣"), QStringLiteral("折后价"),
         QStringLiteral("金额"), QStringLiteral("备注"), QString()});
    grid()->setColumnHidden(BillLinesGrid::ColSpInPrice, true);
    draft().clearLines();
}

// Empties the window for a new note. An AppError ends it with false and without a message from
// here, and prepareAdd() then gives up before the dialog opens.
bool TfrmSXCHBill::NewBill()
{
    try {
        TfrmBaseBillForm::NewBill();
        const Session &s = m_dm.session();
        dateEdit()->setDate(QDate::currentDate());
        for (QLineEdit *edit :
             {edtMyBillCodeField, edtBillCodeField, edtCusName->lineEdit(), edtCusAddr, edtCusPhone,
              edtCusMan, edtDBillCode, edtFPCode, edtMoneyType->lineEdit(), edtShType->lineEdit(),
              edtCarNo->lineEdit(), edtBillNoteField, edtJK})
            edit->clear();
        billManEdit()->setText(s.DefaultEmp);
        // The amounts start as a formatted zero, not empty, so they look the same as after a
        // recalculation and read as numbers at once.
        const QString zero = Decimal().format(s.MoneySet);
        for (QLineEdit *edit : {edtWLMoney, edtBillMoney, edtYHMoney, edtYSMoney, edtGetedMoney})
            edit->setText(zero);
        edtBillQty->setText(Decimal().format(s.CountSet));
        draft().clearLines();
        return true;
    } catch (const AppError &) {
        return false;
    }
}

void TfrmSXCHBill::RecalcGrid()
{
    recalculate();
}

// Refreshes the lines through the base form and then the three totals. The base version is called
// by its qualified name: a plain RecalcGrid() would come back here through the override and never
// end.
bool TfrmSXCHBill::recalculate()
{
    try {
        TfrmBaseBillForm::RecalcGrid();
        const Session &s = m_dm.session();
        // The totals are worked out before the first field is written, so an error in the sum
        // leaves the old figures standing together instead of a mixture.
        const BillDraft::Totals t = draft().totals(number(edtYHMoney->text()));
        edtBillQty->setText(t.billQty.format(s.CountSet));
        edtBillMoney->setText(t.billMoney.format(s.MoneySet));
        edtYSMoney->setText(t.ysMoney.format(s.MoneySet));
        return true;
    } catch (const AppError &e) {
        // The lines keep what they showed; the window stays usable.
        m_prompter.ShowWarning(e.fullText());
        return false;
    }
}

// Follows the discount while it is typed, without touching the lines: a total of 1200.00 with 50
// typed shows 1150.00 as receivable. The total is read from its field, which recalculate() keeps
// current.
void TfrmSXCHBill::updateReceivable()
{
    const QString &moneySet = m_dm.session().MoneySet;
    // A discount still being typed ("-", "1e") waits until it reads.
    if (!NumberRangeGuard::of(edtYHMoney)->reading().acceptable())
        return;
    try {
        edtYSMoney->setText(
            (number(edtBillMoney->text()) - number(edtYHMoney->text())).format(moneySet));
    } catch (const AppError &e) {
        m_prompter.ShowWarning(e.fullText());
    }
}

// Puts one rate on the lines as soon as the typed text reads as a number, so the lines may change
// with each key pressed: typing 0.85 passes through 0.8 on the way.
void TfrmSXCHBill::applyWholeDiscount()
{
    // A rate still being typed waits until it reads; leaving the field refuses what never does.
    if (!NumberRangeGuard::of(edtJK)->reading().acceptable())
        return;
    QString message;
    if (draft().setRateOfAll(edtJK->text(), &message)) {
        recalculate();
        return;
    }
    // A rate that makes a line overflow is taken back; the lines keep their rates.
    m_prompter.ShowWarning(message);
    // clear() does not emit textEdited, so taking the rate back does not start this slot again.
    edtJK->clear();
}

// Gets the window ready without showing it; AddRecord() runs the dialog when this returns true.
bool TfrmSXCHBill::prepareAdd()
{
    TfrmBaseBillForm::AddRecord();
    setWindowTitle(QStringLiteral("新建销售送货单"));
    if (!NewBill())
        return false;
    saveButton()->setEnabled(true);
    // Comes last, so that the defaults filled in above count as the starting state and not as the
    // user's changes.
    markClean();
    return true;
}

// Loads the note before anything in the window changes, so a database error, a missing note or an
// audited one leaves the window as it was. A missing note returns false without a message from
// here.
bool TfrmSXCHBill::prepareEdit(const QString &code)
{
    std::optional<DeliveryBill> bill;
    try {
        bill = DeliveryBillService(m_dm).load(code.trimmed());
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return false;
    }
    if (!bill)
        return false;
    if (bill->isSh) {
        m_prompter.ShowWarning(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
        return false;
    }
    TfrmBaseBillForm::EditRecord(code);
    setWindowTitle(QStringLiteral("编辑销售送货单"));
    showBill(*bill);
    // The version belongs to the content just shown. saveBill() sends it back so the service can
    // tell whether the stored note has changed since.
    m_loadedVersion = bill->recordVersion;
    markClean();
    return true;
}

// Unlike editing, viewing accepts audited notes and marks them with the stamp.
bool TfrmSXCHBill::prepareView(const QString &code)
{
    std::optional<DeliveryBill> bill;
    try {
        bill = DeliveryBillService(m_dm).load(code.trimmed());
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return false;
    }
    if (!bill)
        return false;
    TfrmBaseBillForm::ViewRecord(code);
    setWindowTitle(QStringLiteral("查看销售送货单"));
    showBill(*bill);
    showAuditedStamp(bill->isSh);
    // Nothing can be changed; the lines and fields stay readable and scrollable.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setReadOnly(true);
    dateEdit()->setReadOnly(true);
    // These include the "..." buttons of the lookup fields. The pick methods test for view mode as
    // well, because the customer can also be picked by key, without the button.
    for (QToolButton *button : findChildren<QToolButton *>())
        button->setEnabled(false);
    for (int c = 0; c < BillLinesGrid::ColumnCount; ++c)
        grid()->setColumnEditable(c, false);
    return true;
}

void TfrmSXCHBill::AddRecord()
{
    if (prepareAdd())
        m_prompter.runDialog(*this);
}

void TfrmSXCHBill::EditRecord(const QString &code)
{
    if (prepareEdit(code))
        m_prompter.runDialog(*this);
}

void TfrmSXCHBill::ViewRecord(const QString &code)
{
    if (prepareView(code))
        m_prompter.runDialog(*this);
}

// Shows the stored totals as they are, with no recalculation. Texts are trimmed on the way in, and
// billFromWindow() trims most of them again on the way out.
void TfrmSXCHBill::showBill(const DeliveryBill &b)
{
    const Session &s = m_dm.session();
    edtBillCodeField->setText(b.billCode.trimmed());
    dateEdit()->setDate(b.dDate);
    edtMyBillCodeField->setText(b.myBillCode.trimmed());
    edtCusName->lineEdit()->setText(b.cusCode.trimmed() + QStringLiteral(")") +
                                    b.cusName.trimmed());
    edtCusAddr->setText(b.cusAddr.trimmed());
    edtCusPhone->setText(b.cusPhone.trimmed());
    edtCusMan->setText(b.cusMan.trimmed());
    billManEdit()->setText(b.billMan.trimmed());
    edtDBillCode->setText(b.dBillCode.trimmed());
    edtFPCode->setText(b.fpCode.trimmed());
    edtMoneyType->lineEdit()->setText(b.moneyType.trimmed());
    edtShType->lineEdit()->setText(b.shType.trimmed());
    edtCarNo->lineEdit()->setText(b.carNo.trimmed());
    edtBillNoteField->setText(b.billNote.trimmed());
    edtWLMoney->setText(b.wlMoney.format(s.MoneySet));
    edtBillMoney->setText(b.billMoney.format(s.MoneySet));
    edtBillQty->setText(b.billQty.format(s.CountSet));
    edtYHMoney->setText(b.yhMoney.format(s.MoneySet));
    edtYSMoney->setText(b.ysMoney.format(s.MoneySet));
    edtGetedMoney->setText(b.getedMoney.format(s.MoneySet));
    // The whole-note rate is a command applied to the lines, not a field of the note;
    // billFromWindow() does not read it, so there is nothing to restore.
    edtJK->clear();

    draft().load(b.lines);
}

// The reverse of showBill(). It leaves recordVersion unset, which saveBill() adds for an edit.
DeliveryBill TfrmSXCHBill::billFromWindow() const
{
    DeliveryBill b;
    b.billCode = billCode();
    b.dDate = dateEdit()->date();
    b.myBillCode = edtMyBillCodeField->text().trimmed();
    b.billMan = billManEdit()->text().trimmed();
    const QString customer = edtCusName->lineEdit()->text();
    b.cusCode = TextBefore(customer, QStringLiteral(")"));
    b.cusName = TextAfter(customer, QLatin1Char(')'));
    b.cusAddr = edtCusAddr->text().trimmed();
    b.cusPhone = edtCusPhone->text().trimmed();
    b.cusMan = edtCusMan->text().trimmed();
    b.dBillCode = edtDBillCode->text().trimmed();
    b.fpCode = edtFPCode->text().trimmed();
    b.moneyType = edtMoneyType->lineEdit()->text().trimmed();
    b.shType = edtShType->lineEdit()->text().trimmed();
    b.carNo = edtCarNo->lineEdit()->text().trimmed();
    b.billNote = edtBillNoteField->text().trimmed();
    // Totals are read back from the fields, so the figures saved are the ones on the screen, as
    // the money and count formats wrote them. They must therefore be current before a save.
    b.billMoney = number(edtBillMoney->text());
    b.billQty = number(edtBillQty->text());
    b.yhMoney = number(edtYHMoney->text());
    b.ysMoney = number(edtYSMoney->text());
    b.getedMoney = number(edtGetedMoney->text());
    b.wlMoney = number(edtWLMoney->text());
    // The operator is the user logged in now, so an edit replaces whoever entered the note before.
    b.operMan = m_dm.session().CurrentUserName;

    b.lines = draft().lines();
    return b;
}

// Checks run from the header to the lines and stop at the first failure, so the user sees one
// message at a time.
bool TfrmSXCHBill::CheckBill()
{
    if (billManEdit()->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择经手人。"));
        const QString name = pickEmployee();
        if (!name.isEmpty())
            billManEdit()->setText(name);
        // The answer stays false even when an employee has just been picked: the user sees the
        // completed field and starts the save again. The customer check below does the same.
        return false;
    }
    if (edtCusName->lineEdit()->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择客户。"));
        pickCustomer();
        return false;
    }
    for (QLineEdit *edit : {edtWLMoney, edtYHMoney, edtGetedMoney}) {
        // An amount left blank means none, and writing the 0 into the field shows the user what
        // will be stored.
        if (edit->text().trimmed().isEmpty())
            edit->setText(QStringLiteral("0"));
    }
    // A number that does not read would be stored as 0 without a word.
    for (QLineEdit *edit : {edtWLMoney, edtYHMoney, edtGetedMoney}) {
        if (!NumberRangeGuard::of(edit)->check())
            return false;
    }
    // The cells took only numbers that read; what is left is a line without all of them.
    if (!draft().isComplete()) {
        m_prompter.ShowWarning(
            QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息"));
        return false;
    }
    return true;
}

// Stores the window as a new note or as a change. A note without lines returns false with no
// message from here.
bool TfrmSXCHBill::saveBill(bool isNew)
{
    try {
        DeliveryBillService service(m_dm);
        const DeliveryBill bill = billFromWindow();
        if (bill.lines.isEmpty())
            return false;
        if (isNew) {
            // The code returned by the service goes into the field, because auditing and printing
            // take the note's code from there.
            edtBillCodeField->setText(service.saveNew(bill, DeliveryBillService::SaveFrom::Entry));
        } else {
            DeliveryBill change = bill;
            change.recordVersion = m_loadedVersion;
            // The new version replaces the old one, so a second save from the same window is
            // compared with its own last save and not with the state at loading.
            m_loadedVersion = service.saveChange(change, DeliveryBillService::SaveFrom::Entry);
        }
        return true;
    } catch (const AppError &e) {
        // One box tells that the save failed and why.
        m_prompter.ShowError(QStringLiteral("保存失败：") + e.fullText());
        saveFailureShown();
        // The conflict is recognised by its message text, so it is message() that is compared and
        // not the full text shown in the box.
        if (e.message() == DeliveryBillService::ChangedMeanwhile)
            offerReload();
        return false;
    }
}

// Offered after a save was refused because the note had changed. Answering no keeps the user's
// entries along with the version they were based on.
void TfrmSXCHBill::offerReload()
{
    if (!m_prompter.AskYesNo(
            QStringLiteral("是否重新读取该单据的最新内容？重新读取后本窗口中的修改将"
                           "被放弃。")))
        return;
    try {
        const std::optional<DeliveryBill> bill = DeliveryBillService(m_dm).load(billCode());
        // Since the failed save the note may also have been deleted or audited. Neither can be
        // edited, so the window keeps its content and the message says which it was.
        if (!bill || bill->isSh) {
            m_prompter.ShowWarning(
                bill ? QStringLiteral("已审核的单据不能修改，请点击去审后再修改。")
                     : QStringLiteral("单据不存在，原因：没保存或已被删除。"));
            return;
        }
        showBill(*bill);
        // Content and version are replaced together; new content with the old version would make
        // the next save look like a conflict again.
        m_loadedVersion = bill->recordVersion;
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

bool TfrmSXCHBill::SaveAddBill()
{
    return saveBill(true);
}

bool TfrmSXCHBill::SaveEditBill()
{
    return saveBill(false);
}

// Audits the stored note by its code, not the content of the window, so the note has to be saved
// first.
bool TfrmSXCHBill::AuditBill()
{
    TfrmBaseBillForm::AuditBill();
    try {
        // The service refuses a note without stored lines, and makes the receipt of the money
        // taken at entry in the same transaction.
        DeliveryBillService(m_dm).audit(billCode(), m_dm.session().CurrentUserName,
                                        DeliveryBillService::AuditFrom::Entry);
    } catch (const AppError &e) {
        showAuditedStamp(false);
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    // With both buttons off, the audited note cannot be saved or audited again from here.
    // PrintBill() also reads the save button to see whether another save is possible.
    saveButton()->setEnabled(false);
    auditButton()->setEnabled(false);
    return true;
}

void TfrmSXCHBill::PrintBill()
{
    if (!m_print)
        return;
    // The stored note is printed, as the database holds it.
    try {
        const QString code = billCode();
        // An empty code means the note was never saved, and the test ends there without asking the
        // database.
        if (code.isEmpty() ||
            !m_dm.HaveValue(QStringLiteral("BUSBILL"), QStringLiteral("BILLCODE"), code)) {
            m_prompter.ShowError(QStringLiteral("单据不存在，原因：没保存或已被删除。"));
            return;
        }
        m_print(code);
        // Printing marks the stored note as printed, a change of its row this window made.
        if (FOpt == otEdit && saveButton()->isEnabled())
            m_loadedVersion = DeliveryBillService(m_dm).recordVersion(code);
    } catch (const std::exception &e) {
        const auto *appError = dynamic_cast<const AppError *>(&e);
        m_prompter.ShowError(QStringLiteral("打印出错，错误信息：") +
                             (appError ? appError->fullText() : QString::fromUtf8(e.what())));
    }
}

// Returns an empty text in view mode or when nothing was selected; CheckBill() then leaves the
// field as it is.
QString TfrmSXCHBill::pickEmployee()
{
    if (FOpt == otView)
        return QString();
    TfrmSelectEmp dialog(m_dm, m_prompter, this);
    m_prompter.runDialog(dialog);
    return dialog.FIsSelect ? dialog.text(QStringLiteral("EMPNAME")) : QString();
}

// Replaces the address, phone and contact person along with the customer, including anything typed
// there by hand. Leaving the dialog without a selection changes nothing.
void TfrmSXCHBill::pickCustomer()
{
    if (FOpt == otView)
        return;
    TfrmSelectCustom dialog(m_dm, m_prompter, this);
    m_prompter.runDialog(dialog);
    if (!dialog.FIsSelect)
        return;
    edtCusName->lineEdit()->setText(dialog.text(QStringLiteral("CUSCODE")) + QStringLiteral(")") +
                                    dialog.text(QStringLiteral("CUSNAME")));
    edtCusAddr->setText(dialog.text(QStringLiteral("CUSADDR")));
    edtCusPhone->setText(dialog.text(QStringLiteral("CUSPHONE")));
    edtCusMan->setText(dialog.text(QStringLiteral("CUSMAN")));
}

void TfrmSXCHBill::pickLookup(int tableType, QLineEdit *target)
{
    if (FOpt == otView)
        return;
    TfrmGroup dialog(m_dm, m_prompter, this);
    dialog.load(tableType);
    dialog.setWindowTitle(TfrmGroup::captionOf(tableType));
    m_prompter.runDialog(dialog);
    // An empty name means nothing was chosen, and the field keeps its text.
    if (!dialog.FClassName.trimmed().isEmpty())
        target->setText(dialog.FClassName.trimmed());
}

// Products are filled in for a given customer code, so picking, keyword search and scanning ask
// for the customer first.
bool TfrmSXCHBill::hasCustomer()
{
    if (!edtCusName->lineEdit()->text().trimmed().isEmpty())
        return true;
    m_prompter.ShowInfo(QStringLiteral("请选择送货客户名称。"));
    return false;
}

void TfrmSXCHBill::productButtonClicked()
{
    if (FOpt == otView || !hasCustomer())
        return;
    const int row = grid()->currentRow();
    TfrmSelectSp dialog(m_dm, m_prompter, this);
    dialog.setAddAllowed(m_productAddAllowed);
    dialog.prepare(Kind);
    m_prompter.runDialog(dialog);
    if (!dialog.FIsSelect)
        return;
    // The chosen rows are read from the dialog's model, so this has to run before the dialog goes
    // out of scope.
    FillSpToGrid(cusCode(), Kind, dialog.model(), dialog.selectedRows());
    grid()->setFocus();
    // With no current cell the row is -1, which becomes row 0; otherwise the cursor returns to the
    // row the picker was opened from, ready for the quantity.
    grid()->setCurrentCell(qMax(row, 0), BillLinesGrid::ColSpQty);
    RecalcGrid();
}

// Looks up the text typed in a code cell and lets the user choose among the matches. Without a
// customer it stops before searching, and the typed text stays in the cell.
void TfrmSXCHBill::searchKeyword(int row, const QString &keyword)
{
    if (!hasCustomer())
        return;
    // The same search as the picker's keyword box: codes and initials in any letter case.
    const ProductService::KeywordTerm search = ProductService::keywordSearch(m_dm, keyword);
    TfrmSelectSp dialog(m_dm, m_prompter, this);
    dialog.setAddAllowed(m_productAddAllowed);
    dialog.bIsSnScan = true;
    dialog.prepare(Kind);
    dialog.openRows(search.sql, search.values);
    // No match: one message, and the cell stays for correcting, instead of an empty picker
    // whose choice would only warn again.
    if (!dialog.model() || dialog.model()->rowCount() == 0) {
        m_prompter.ShowInfo(
            QStringLiteral("没有找到与“%1”相符的商品，请修改后重新输入，或点击“选”按钮选择商品。")
                .arg(keyword));
        grid()->editCell(row, BillLinesGrid::ColSpCode);
        return;
    }
    m_prompter.runDialog(dialog);
    if (!dialog.FIsSelect)
        return;
    // FillSpToGrid() is given no row, so the current cell is set back to the searched row before
    // the call.
    grid()->setCurrentCell(row, BillLinesGrid::ColSpCode);
    FillSpToGrid(cusCode(), Kind, dialog.model(), dialog.selectedRows());
    grid()->setFocus();
    grid()->setCurrentCell(row, BillLinesGrid::ColSpQty);
    RecalcGrid();
}

// Returns a row of products, not of the dialog, or -1 when nothing was picked or the code is not
// found. The two lists may be ordered differently: the dialog's row 2 can be row 0 here, so they
// are matched by product code.
int TfrmSXCHBill::pickScannedProduct(RecordSetModel &products, const QString &billType)
{
    // Several products carry the barcode: the picker lists them and the user takes one.
    TfrmSelectSp dialog(m_dm, m_prompter, this);
    dialog.setAddAllowed(false);
    dialog.bIsSnScan = true;
    dialog.prepare(billType);
    // Relies on scanBarcode() having stored the barcode beforehand, since it is not among the
    // parameters.
    const ListStatement scanned = DocumentListService::productsWithBarcode(m_scannedBarcode);
    dialog.openRows(scanned.sql, scanned.values);
    m_prompter.runDialog(dialog);
    const QList<int> picked = dialog.selectedRows();
    if (!dialog.FIsSelect || picked.isEmpty())
        return -1;
    const QString code = dialog.model()->text(picked.first(), QStringLiteral("SPCODE"));
    for (int r = 0; r < products.rowCount(); ++r) {
        if (products.text(r, QStringLiteral("SPCODE")) == code)
            return r;
    }
    return -1;
}

void TfrmSXCHBill::scanBarcode()
{
    if (FOpt == otView)
        return;
    // A saved note is locked: a scan would change lines that are never stored.
    if (!grid()->isEnabled()) {
        m_prompter.ShowInfo(QStringLiteral("单据已经保存，不能再修改。继续录入请点击“新建”。"));
        barcodeEdit()->clear();
        return;
    }
    if (!hasCustomer())
        return;
    // Must be set before the fill, because pickScannedProduct() reads it when several products
    // share the barcode.
    m_scannedBarcode = barcodeEdit()->text().trimmed();
    FillSpToGrid_SN(cusCode(), barcodeEdit()->text(), Kind);
    RecalcGrid();
    // Selecting the text lets the next scan overwrite this one without clearing the field first.
    barcodeEdit()->selectAll();
    barcodeEdit()->setFocus();
}

// Offers prices for the product of the current line and this customer. Both codes are needed for
// the query, so each missing one has its own message.
void TfrmSXCHBill::priceButtonClicked()
{
    if (edtCusName->lineEdit()->text().trimmed().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择送货客户。"));
        return;
    }
    const int row = grid()->currentRow();
    if (row < 0 || grid()->cellText(row, BillLinesGrid::ColSpCode).trimmed().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择该行的商品信息。"));
        return;
    }
    TfrmQueryPrice dialog(m_dm, m_prompter, this);
    try {
        dialog.open(grid()->cellText(row, BillLinesGrid::ColSpCode), cusCode());
    } catch (const AppError &e) {
        m_prompter.ShowInfo(QStringLiteral("查询近期价格失败：") + e.fullText());
        return;
    }
    m_prompter.runDialog(dialog);
    // An empty price means the dialog was closed without a choice, and the line keeps its price.
    if (dialog.FstrPrice.isEmpty())
        return;
    // The price is converted and written in the grid's own price format, so it looks like a typed
    // one; the recalculation below then carries it into the line amount and the totals.
    grid()->setCellText(row, BillLinesGrid::ColSpPrice,
                        Decimal::fromText(dialog.FstrPrice).format(grid()->priceSet()));
    grid()->setCurrentCell(row, BillLinesGrid::ColSpPrice);
    RecalcGrid();
}

// Adds the question in front of the base form's deletion, which does the actual work.
void TfrmSXCHBill::deleteLineClicked()
{
    if (m_prompter.AskYesNo(QStringLiteral("是否要删除选中的信息行？删除后不能恢复。")))
        TfrmBaseBillForm::deleteLineClicked();
}

// Enter in a filled product code cell starts the keyword search instead of moving on. Other
// columns, an empty code cell and view mode get the base form's handling.
void TfrmSXCHBill::GridEnter(int row, int column)
{
    if (column == BillLinesGrid::ColSpCode && FOpt != otView && row >= 0) {
        const QString keyword = grid()->cellText(row, column).trimmed();
        if (!keyword.isEmpty()) {
            searchKeyword(row, keyword);
            return;
        }
    }
    TfrmBaseBillForm::GridEnter(row, column);
}
