/*
 * Edits one receipt: its fields are filled from defaults, from a prefill or from a stored receipt,
 * checked, and turned back into a Receipt for ReceiptService. One of the prepare methods must run
 * before the dialog is shown, because it sets FOpt, which decides how saving, auditing and the
 * pickers behave. Saving comes first and auditing after it, either at once or on request. The
 * enabled state of the save and audit buttons is part of the logic: it tells whether changes are
 * still open and whether the operator may audit.
 */
#include "TfrmSXSKBill.h"

#include "AppError.h"
#include "ButtonEdit.h"
#include "DataGrid.h"
#include "FieldLengths.h"
#include "InputMethodPolicy.h"
#include "NumberLimits.h"
#include "NumberRangeGuard.h"
#include "Permissions.h"
#include "Prompter.h"
#include "Receipt.h"
#include "ReceiptService.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmSelectBill.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectEmp.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString Auditing = QStringLiteral("正在审核数据，请稍后...");
const QString Draft = QStringLiteral("单据已成功存入草稿。");
const QString AuditFailed = QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。");
const QString NoNote = QStringLiteral("找不到相关联的送货单，本次审核失败。");

// Button and edit both get the dialog as parent, so Qt destroys them with it and the returned
// pointer needs no delete.
ButtonEdit *pickerField(QWidget *parent, const char *editName, const char *buttonName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setText(QStringLiteral("..."));
    auto *edit = new ButtonEdit(QString::fromLatin1(editName), button, parent);
    edit->lineEdit()->setMaxLength(FieldLengths::Name);
    return edit;
}
} // namespace

TfrmSXSKBill::TfrmSXSKBill(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseBaseInfoInput(dm, prompter, parent)
{
    setObjectName(QStringLiteral("frmSXSKBill"));
    setWindowTitle(QStringLiteral("销售收款单"));
    lbCode->setText(QStringLiteral("单据编码"));
    edtCode->setReadOnly(true);
    dtpDate = new QDateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    addField(QStringLiteral("业务日期"), dtpDate);
    edtSKMan = pickerField(this, "edtSKMan", "btnSKMan");
    // The buddy must be the inner line edit, not the ButtonEdit around it, because
    // setCaptionGrid() finds the label by comparing buddies with the line edits.
    addField(QStringLiteral("经手人"), edtSKMan)->setBuddy(edtSKMan->lineEdit());
    edtCusName = pickerField(this, "edtCusName", "btnCusName");
    addField(QStringLiteral("收款客户"), edtCusName)->setBuddy(edtCusName->lineEdit());
    edtBusBillCode = pickerField(this, "edtBusBillCode", "btnBusBillCode");
    addField(QStringLiteral("选择送货单"), edtBusBillCode)->setBuddy(edtBusBillCode->lineEdit());
    edtMoney = new QLineEdit(this);
    edtMoney->setObjectName(QStringLiteral("edtMoney"));
    // The number rule of every amount; "2.5" is shown as "2.50" once the field is left.
    NumberRangeGuard::attach(edtMoney, prompter, NumberLimits::MaxAmount,
                             QStringLiteral("本次收款"), m_dm.session().MoneySet);
    edtMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addField(QStringLiteral("本次收款"), edtMoney);
    edtNote = new QLineEdit(this);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    edtNote->setMaxLength(FieldLengths::Note);
    edtNote->setMinimumWidth(320);
    addField(QStringLiteral("摘要说明"), edtNote);

    btnSh = addButton(QStringLiteral("btnSh"), QStringLiteral("审核"));
    addButtonBeforeClose(btnSh);
    // Drops every connection from these two buttons to this dialog, so a click does not also run a
    // handler connected by the base class. It must stay ahead of the connects below, or it would
    // remove those too.
    disconnect(btnAdd, nullptr, this, nullptr);
    disconnect(btnSave, nullptr, this, nullptr);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSXSKBill::newClicked);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSXSKBill::saveClicked);
    connect(btnSh, &QPushButton::clicked, this, &TfrmSXSKBill::auditClicked);
    connect(edtSKMan->button(), &QAbstractButton::clicked, this, &TfrmSXSKBill::pickHandler);
    connect(edtCusName->button(), &QAbstractButton::clicked, this, &TfrmSXSKBill::pickCustomer);
    connect(edtBusBillCode->button(), &QAbstractButton::clicked, this, &TfrmSXSKBill::pickBill);
    // receipt() splits the customer text at the bracket and so relies on the "code)name" form that
    // pickCustomer() writes.
    InputMethodPolicy::pickOnly(edtCusName->lineEdit(), [this] { pickCustomer(); });
    InputMethodPolicy::pickOnly(edtBusBillCode->lineEdit(), [this] { pickBill(); });
    InputMethodPolicy::latinOnly(dtpDate);
    // Tab goes from field to field: the code is given at saving, and the customer and the note
    // are picked from their fields with Enter, F2 or space.
    edtCode->setFocusPolicy(Qt::ClickFocus);
    edtCusName->button()->setFocusPolicy(Qt::NoFocus);
    edtBusBillCode->button()->setFocusPolicy(Qt::NoFocus);

    // The permission step comes after all buttons exist, since btnSh is created here and not in
    // the base class. Its result is kept in FisSh, from which prepareAdd() restores the audit
    // button after an audit has switched it off.
    Permissions::ModuleIfTrue(dm, QStringLiteral("mmSK"), this);
    FisSh = btnSh->isEnabled();
}

QLineEdit *TfrmSXSKBill::field(const char *name) const
{
    return findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Takes over the titles of the list's columns. A label belongs to the field that is its buddy; a
// field without a title in the grid keeps its built-in label, and a null grid changes nothing.
void TfrmSXSKBill::setCaptionGrid(DataGrid *grid)
{
    if (!grid)
        return;
    const QList<QPair<const char *, QWidget *>> fields = {
        {"BILLCODE", edtCode},
        {"DDATE", dtpDate},
        {"SKMAN", edtSKMan->lineEdit()},
        {"UNITNAME", edtCusName->lineEdit()},
        {"BUSBILLCODE", edtBusBillCode->lineEdit()},
        {"BILLMONEY", edtMoney},
        {"BILLNOTE", edtNote},
    };
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (const auto &f : fields) {
        const QString title = grid->columnTitle(QString::fromLatin1(f.first));
        for (QLabel *label : labels) {
            if (label->buddy() == f.second && !title.isEmpty())
                label->setText(title);
        }
    }
}

// Call this before prepareAdd(): clearing FisClear makes clearFields() leave the values alone, and
// the snapshot taken there then counts them as unchanged. Filled in later, they would look like
// unsaved input. The flag also makes saveClicked() close the window after a save.
void TfrmSXSKBill::prefill(const QString &busBillCode, const QString &customer,
                           const QString &amount)
{
    FisClear = false;
    edtBusBillCode->lineEdit()->setText(busBillCode.trimmed());
    edtCusName->lineEdit()->setText(customer.trimmed());
    const std::optional<Decimal> proposed = Decimal::parse(amount.trimmed());
    // With two decimals "12.5" becomes "12.50". Text that is no number is put in as it came, so
    // CheckInput() can refuse it by name instead of it silently turning into zero.
    edtMoney->setText(proposed ? proposed->format(m_dm.session().MoneySet) : amount.trimmed());
}

void TfrmSXSKBill::clearFields()
{
    dtpDate->setDate(m_dm.today());
    // The code is emptied even for a prefilled receipt, because it is assigned by saveNew().
    edtCode->clear();
    if (!FisClear)
        return;
    edtCusName->lineEdit()->clear();
    edtBusBillCode->lineEdit()->clear();
    edtNote->clear();
    edtSKMan->lineEdit()->setText(m_dm.session().DefaultEmp);
    edtMoney->setText(Decimal().format(m_dm.session().MoneySet));
}

// Also serves the "new" button, so it resets all state a previous receipt left behind. FIfsave at
// false keeps auditClicked() from auditing until this receipt is saved.
bool TfrmSXSKBill::prepareAdd()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新建收款单"));
    clearFields();
    FIfsave = false;
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    btnSh->setEnabled(FisSh);
    // The snapshot has to be taken last, once the fields hold their starting values; otherwise the
    // defaults would count as changes by the user.
    markClean();
    return true;
}

// The error is shown here, so the prepare methods just return false on an empty result and the
// dialog is not opened.
std::optional<Receipt> TfrmSXSKBill::loadReceipt(const QString &code)
{
    try {
        return ReceiptService(m_dm).load(code);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return std::nullopt;
    }
}

bool TfrmSXSKBill::prepareEdit(const QString &code)
{
    const std::optional<Receipt> r = loadReceipt(code);
    if (!r)
        return false;
    FOpt = otEdit;
    // This version goes back to the service with the change, through receipt(), and names the
    // state the edit was based on.
    m_loadedVersion = r->recordVersion;
    btnAdd->setEnabled(false);
    setWindowTitle(QStringLiteral("编辑收款单"));
    showReceipt(*r);
    markClean();
    return true;
}

bool TfrmSXSKBill::prepareView(const QString &code)
{
    const std::optional<Receipt> r = loadReceipt(code);
    if (!r)
        return false;
    showReceipt(*r);
    SetViewMode(this);
    // From here on the pickers return at once and closing asks no question, so no snapshot is
    // needed for a viewed receipt.
    FOpt = otView;
    setWindowTitle(QStringLiteral("查看收款单"));
    return true;
}

void TfrmSXSKBill::AddRecord()
{
    if (prepareAdd())
        m_prompter.runDialog(*this);
}

void TfrmSXSKBill::EditRecord(const QString &code)
{
    if (prepareEdit(code))
        m_prompter.runDialog(*this);
}

void TfrmSXSKBill::ViewRecord(const QString &code)
{
    if (prepareView(code))
        m_prompter.runDialog(*this);
}

void TfrmSXSKBill::showReceipt(const Receipt &r)
{
    edtCode->setText(r.billCode);
    // A receipt stored without a valid date shows today's. In editing this happens before
    // markClean(), so the replacement alone does not count as a change.
    dtpDate->setDate(r.dDate.isValid() ? r.dDate : m_dm.today());
    edtSKMan->lineEdit()->setText(r.skMan);
    // Code and name share one field: "K01" and "East Shop" are shown as "K01)East Shop". receipt()
    // undoes this, so both places must keep the same separator.
    edtCusName->lineEdit()->setText(r.unitCode + QLatin1Char(')') + r.unitName);
    edtBusBillCode->lineEdit()->setText(r.busBillCode);
    edtMoney->setText(r.billMoney.format(m_dm.session().MoneySet));
    edtNote->setText(r.billNote);
}

// Reads the fields without checking them; CheckInput() has to pass first.
Receipt TfrmSXSKBill::receipt() const
{
    Receipt r;
    r.billCode = edtCode->text().trimmed();
    r.dDate = dtpDate->date();
    r.skMan = edtSKMan->lineEdit()->text().trimmed();
    const QString customer = edtCusName->lineEdit()->text();
    r.unitCode = TextBefore(customer, QStringLiteral(")")).trimmed();
    r.unitName = TextAfter(customer, QLatin1Char(')')).trimmed();
    r.busBillCode = edtBusBillCode->lineEdit()->text().trimmed();
    // The value is taken without looking at the reading's status, which CheckInput() has already
    // tested with ok().
    r.billMoney = NumberRangeGuard::of(edtMoney)->reading().value;
    r.billNote = edtNote->text().trimmed();
    r.operMan = m_dm.session().CurrentUserName;
    // A new receipt has no stored version to compare with, so it carries 0.
    r.recordVersion = FOpt == otEdit ? m_loadedVersion : 0;
    return r;
}

// Stops at the first problem. For a missing handler or customer the picker opens at once, but the
// result is still false, so the user has to press save again after picking.
bool TfrmSXSKBill::CheckInput()
{
    if (edtSKMan->lineEdit()->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择经手人。"));
        pickHandler();
        return false;
    }
    if (edtCusName->lineEdit()->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择客户。"));
        pickCustomer();
        return false;
    }
    if (edtBusBillCode->lineEdit()->text().trimmed().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择需要收款的送货单。"));
        return false;
    }
    const QString amount = edtMoney->text().trimmed();
    if (amount.isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请输入本次收款金额。"));
        return false;
    }
    const NumberText::Reading reading = NumberRangeGuard::of(edtMoney)->reading();
    const std::optional<Decimal> money =
        reading.ok() ? std::optional<Decimal>(reading.value) : std::nullopt;
    // The two failures get different texts: input that is no number is quoted back, and for other
    // refusals the guard's own text is used. The field is then selected so that typing replaces
    // it.
    if (!money) {
        m_prompter.ShowError(reading.status == NumberText::Status::NotNumber
                                 ? QStringLiteral("“%1”不是有效的金额。").arg(amount)
                                 : NumberRangeGuard::of(edtMoney)->refusal());
        edtMoney->setFocus();
        edtMoney->selectAll();
        return false;
    }
    if (money->isZero()) {
        m_prompter.ShowInfo(QStringLiteral("请正确输入本次收款金额，不能等于0"));
        return false;
    }
    return confirmOverPayment(*money);
}

// Asks only when the amount exceeds what the note still owes: with 100 outstanding, 100 passes
// silently and 100.01 needs a yes. If the outstanding amount can't be read, the error is shown and
// the save is stopped.
bool TfrmSXSKBill::confirmOverPayment(const Decimal &money)
{
    std::optional<Decimal> owed;
    try {
        owed = ReceiptService(m_dm).outstanding(edtBusBillCode->lineEdit()->text());
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return false;
    }
    // A missing note is refused by the save itself, with its own message.
    if (!owed || money <= *owed)
        return true;
    const QString &moneySet = m_dm.session().MoneySet;
    return m_prompter.AskYesNo(
        QStringLiteral("本次收款金额 %1 超过该送货单尚未收取的金额 %2，确定要按此金额保存吗？")
            .arg(money.format(moneySet), owed->format(moneySet)));
}

// The search for line edits is recursive, so the inner edits of the picker fields are included and
// a new line edit is covered without a change here. Each text is stored with its field name, as in
// "edtMoney=2.50", so that equal texts in different fields stay apart. The result is only
// compared, not parsed.
QString TfrmSXSKBill::contentSnapshot() const
{
    QStringList parts;
    parts << dtpDate->date().toString(Qt::ISODate);
    for (const QLineEdit *edit : findChildren<QLineEdit *>())
        parts << edit->objectName() + QLatin1Char('=') + edit->text();
    return parts.join(QLatin1Char('\x1f'));
}

void TfrmSXSKBill::markClean()
{
    m_cleanSnapshot = contentSnapshot();
}

// The save button counts because a successful save disables it: the new code written into edtCode
// then differs from the snapshot, yet nothing is left to save.
bool TfrmSXSKBill::hasUnsavedChanges() const
{
    return FOpt != otView && btnSave->isEnabled() && contentSnapshot() != m_cleanSnapshot;
}

// QDialog routes accept() and reject() through done(), and Escape and the window's close button
// end in reject(), so this one check covers them. Returning without the base call keeps the window
// open.
void TfrmSXSKBill::done(int result)
{
    if (result != QDialog::Accepted && hasUnsavedChanges() &&
        !m_prompter.AskYesNo(
            QStringLiteral("单据内容已修改但尚未保存，关闭后这些修改将丢失。确定要关闭吗？")))
        return;
    TfrmBaseBaseInfoInput::done(result);
}

bool TfrmSXSKBill::SaveAddRecord()
{
    // The code given by the service is put into the field because AuditBill() reads it from there.
    // A failure arrives as an AppError, which saveClicked() catches.
    edtCode->setText(ReceiptService(m_dm).saveNew(receipt()));
    return true;
}

bool TfrmSXSKBill::SaveEditRecord()
{
    // The returned version replaces the one loaded, which the change has made out of date.
    m_loadedVersion = ReceiptService(m_dm).saveChange(receipt());
    return true;
}

// Audits the stored receipt by its code, not the contents of the fields. Each way to false has
// already shown its reason; the callers add a general message of their own.
bool TfrmSXSKBill::AuditBill()
{
    const QString code = edtCode->text().trimmed();
    try {
        // For a new receipt the code must be filled and present in the table. An edited one was
        // loaded from storage, so it skips this query.
        if (FOpt == otAdd &&
            (code.isEmpty() ||
             !m_dm.HaveValue(QStringLiteral("SKFKBILL"), QStringLiteral("BillCode"), code))) {
            m_prompter.ShowWarning(
                QStringLiteral("单据还没有保存，不能执行审核操作，请录好本张单据信息点保存"));
            return false;
        }
        ReceiptService(m_dm).audit(code, m_dm.session().CurrentUserName,
                                   ReceiptService::AuditFrom::Entry);
    } catch (const AppError &e) {
        if (e.message() == NoNote) {
            m_prompter.ShowInfo(NoNote);
            // Without its note the receipt can't be audited from here, so the window closes. The
            // text comparison needs NoNote to equal the service's message exactly.
            reject();
        } else {
            m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        }
        return false;
    }
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    return true;
}

void TfrmSXSKBill::newClicked()
{
    prepareAdd();
}

void TfrmSXSKBill::auditAfterSave(const QString &success)
{
    // The inner block ends the wait indication before a message box opens.
    bool audited = false;
    {
        WaitScope wait(m_prompter, Auditing);
        audited = AuditBill();
    }
    if (audited)
        m_prompter.ShowInfo(success);
    else
        m_prompter.ShowError(AuditFailed);
}

void TfrmSXSKBill::saveClicked()
{
    if (!CheckInput())
        return;
    bool saved = false;
    try {
        // Being local to the try block, the wait object is destroyed before the handler runs, so
        // the error box does not open under it.
        WaitScope wait(m_prompter, QStringLiteral("正在存入数据，请稍后..."));
        if (FOpt == otAdd)
            saved = SaveAddRecord();
        else if (FOpt == otEdit)
            saved = SaveEditRecord();
    } catch (const AppError &e) {
        // One box tells that the save failed and why.
        m_prompter.ShowError(QStringLiteral("保存失败：") + e.fullText());
        return;
    }
    if (!saved) {
        m_prompter.ShowError(QStringLiteral("保存失败"));
        return;
    }
    // From here hasUnsavedChanges() is false, so a close that follows, even from a failed audit,
    // asks no question.
    btnSave->setEnabled(false);
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfsave = true;
    // Read before auditing, because a successful audit disables the button; FisSh would otherwise
    // record that as a missing permission.
    const bool mayAudit = btnSh->isEnabled();
    FisSh = mayAudit;
    if (!mayAudit) {
        m_prompter.ShowInfo(Draft);
    } else if (m_dm.session().SaveAndSh == 1) {
        auditAfterSave(QStringLiteral("单据信息已保存并审核入账成功。"));
    } else if (m_prompter.AskYesNo(
                   QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？"))) {
        auditAfterSave(QStringLiteral("单据信息已审核入账成功。"));
    }
    // AuditBill() may already have closed the window through reject(), and a window prepared
    // without being shown is not visible either; accept() is skipped in both cases.
    if (!FisClear && isVisible())
        accept();
}

void TfrmSXSKBill::auditClicked()
{
    if (!FIfsave) {
        m_prompter.ShowWarning(QStringLiteral("单据未保存，不能执行审核过程。"));
        return;
    }
    bool audited = false;
    {
        WaitScope wait(m_prompter, QStringLiteral("正在审核数据,请稍后..."));
        audited = AuditBill();
    }
    if (!audited) {
        m_prompter.ShowError(QStringLiteral("审核失败，请关闭窗口重试。"));
        return;
    }
    // The audit has just disabled btnSh. The click itself proves that the button was enabled, so
    // the next new receipt gets it back.
    FisSh = true;
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    m_prompter.ShowInfo(QStringLiteral("审核成功，本单据已生效！"));
}

void TfrmSXSKBill::pickCustomer()
{
    if (FOpt == otView)
        return;
    TfrmSelectCustom dialog(m_dm, m_prompter, this);
    m_prompter.runDialog(dialog);
    if (!dialog.FIsSelect)
        return;
    const QString customer = dialog.text(QStringLiteral("CUSCODE")) + QStringLiteral(")") +
                             dialog.text(QStringLiteral("CUSNAME"));
    // A note of another customer no longer fits.
    if (customer != edtCusName->lineEdit()->text())
        edtBusBillCode->lineEdit()->clear();
    // Set after the comparison above, which needs the old text: picking the same customer again
    // keeps the chosen note, and a different one clears it.
    edtCusName->lineEdit()->setText(customer);
}

void TfrmSXSKBill::pickBill()
{
    if (FOpt == otView)
        return;
    const QString customer = edtCusName->lineEdit()->text().trimmed();
    if (customer.isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择收款客户。"));
        return;
    }
    TfrmSelectBill dialog(m_dm, m_prompter, this);
    // The note picker gets the name alone: "K01)East Shop" passes "East Shop".
    dialog.FstrCusName = TextAfter(customer, QLatin1Char(')')).trimmed();
    m_prompter.runDialog(dialog);
    if (dialog.FisSelect)
        edtBusBillCode->lineEdit()->setText(dialog.billCode());
}

void TfrmSXSKBill::pickHandler()
{
    if (FOpt == otView)
        return;
    TfrmSelectEmp dialog(m_dm, m_prompter, this);
    m_prompter.runDialog(dialog);
    // Only the name is kept for the handler, with no code in front as for the customer.
    if (dialog.FIsSelect)
        edtSKMan->lineEdit()->setText(dialog.text(QStringLiteral("EMPNAME")));
}
