/*
 * Builds the customer entry window on top of TfrmBaseBaseInfoInput and moves data between its
 * fields and CustomerService. AddRecord, EditRecord and ViewRecord prepare the fields and then
 * block in exec; CheckInput and the two save methods work on what the fields hold at that time.
 * fill and record are each other's counterpart, and the category lives only as text in edtClass
 * between them. The automatic-code switch is kept in step in three places: the check box, the
 * stored setting and the session. Each successful write emits saved with the code that was stored.
 */
#include "TfrmEditCustom.h"

#include "AppError.h"
#include "ClassTree.h"
#include "CustomerService.h"
#include "DataGrid.h"
#include "FieldLengths.h"
#include "PinyinInitials.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmClassSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// These texts are both the list entries and the values compared in record and CheckInput, so they
// have to be the same constants.
const QString Enabled = QStringLiteral("启用");
const QString Disabled = QStringLiteral("停用");

// A list whose value is only chosen, never typed: keys other than focus moves are swallowed.
class ChoiceComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Covers keys pressed on the closed list. Choosing with the mouse is not affected.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            QComboBox::keyPressEvent(event);
            break;
        default:
            // Accepting the event without handling it keeps it from travelling on to the parent
            // window, and the selection stays as it was.
            event->accept();
        }
    }
};
} // namespace

TfrmEditCustom::TfrmEditCustom(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseBaseInfoInput(dm, prompter, parent)
{
    setObjectName(QStringLiteral("TfrmEditCustom"));
    lbCode->setText(QStringLiteral("客户编码"));
    m_labels.insert(QStringLiteral("CUSCODE"), lbCode);

    // The code row also holds the automatic-code switch and "修改编码".
    btnAutoCode = new QCheckBox(QStringLiteral("自动编码"), this);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    // clicked comes only from the user, not from setChecked. setAutoCode sets the box itself, and
    // with toggled it would call itself again.
    connect(btnAutoCode, &QCheckBox::clicked, this, &TfrmEditCustom::setAutoCode);
    btnEditCode = new QPushButton(QStringLiteral("修改编码"), this);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    // Push buttons in a dialog are auto-default, so Enter in a line edit could otherwise press
    // this one.
    btnEditCode->setAutoDefault(false);
    btnEditCode->hide();
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmEditCustom::editCode);
    // takeRow detaches the row but keeps its widgets alive, where removeRow would delete them.
    // lbCode and edtCode are needed again just below.
    const QFormLayout::TakeRowResult codeRow = fieldsLayout()->takeRow(0);
    Q_UNUSED(codeRow);
    auto *codeBox = new QHBoxLayout;
    codeBox->addWidget(edtCode, 1);
    codeBox->addWidget(btnAutoCode);
    codeBox->addWidget(btnEditCode);
    // Goes back in at row 0, so the code stays the first field of the form.
    fieldsLayout()->insertRow(0, lbCode, codeBox);
    edtCode->setMinimumWidth(200);

    edtName = addEdit(QStringLiteral("edtName"), QStringLiteral("客户名称"), FieldLengths::Name,
                      QStringLiteral("CUSNAME"));
    edtMan = addEdit(QStringLiteral("edtMan"), QStringLiteral("联系人"), FieldLengths::Name,
                     QStringLiteral("CUSMAN"));
    edtPhone = addEdit(QStringLiteral("edtPhone"), QStringLiteral("电话"), FieldLengths::Phone,
                       QStringLiteral("CUSPHONE"));
    edtAddr = addEdit(QStringLiteral("edtAddr"), QStringLiteral("联系地址"), FieldLengths::Address,
                      QStringLiteral("CUSADDR"));
    edtFax = addEdit(QStringLiteral("edtFax"), QStringLiteral("传真"), FieldLengths::Phone,
                     QStringLiteral("CUSFAX"));

    cbbPrice = new ChoiceComboBox(this);
    cbbPrice->setObjectName(QStringLiteral("cbbPrice"));
    // The blank entry stands for no price source and must stay at index 0, where fill falls back
    // to.
    cbbPrice->addItems({QString(), QStringLiteral("送货单价"), QStringLiteral("送货单价二"),
                        QStringLiteral("送货单价三")});
    // The label is registered under its column name, so a title given to that column in the list
    // can replace the caption.
    m_labels.insert(QStringLiteral("CUSFIELD1"), addField(QStringLiteral("价格来源"), cbbPrice));

    edtEmail = addEdit(QStringLiteral("edtEmail"), QStringLiteral("电子邮箱"), FieldLengths::Email,
                       QStringLiteral("CUSEMAIL"));

    // The category is picked from the tree, never typed.
    edtClass = new QLineEdit(this);
    edtClass->setObjectName(QStringLiteral("edtClass"));
    edtClass->setReadOnly(true);
    auto *btnSelClass = new QPushButton(QStringLiteral("..."), this);
    btnSelClass->setObjectName(QStringLiteral("btnSelClass"));
    btnSelClass->setAutoDefault(false);
    btnSelClass->setFixedWidth(32);
    connect(btnSelClass, &QPushButton::clicked, this, &TfrmEditCustom::chooseClass);
    auto *classBox = new QHBoxLayout;
    classBox->addWidget(edtClass, 1);
    classBox->addWidget(btnSelClass);
    // This label is not put in m_labels, so its caption stays fixed whatever the list's column is
    // called.
    auto *lbClass = new QLabel(QStringLiteral("所属类别"), this);
    lbClass->setBuddy(edtClass);
    fieldsLayout()->addRow(lbClass, classBox);

    edtUrl = addEdit(QStringLiteral("edtUrl"), QStringLiteral("企业网址"), FieldLengths::Url,
                     QStringLiteral("CUSURL"));
    edtBank = addEdit(QStringLiteral("edtBank"), QStringLiteral("开户行"), FieldLengths::ShortText,
                      QStringLiteral("CUSBANK"));
    edtAcc = addEdit(QStringLiteral("edtAcc"), QStringLiteral("帐号"), FieldLengths::ShortText,
                     QStringLiteral("CUSACCNO"));
    edtTax = addEdit(QStringLiteral("edtTax"), QStringLiteral("税号"), FieldLengths::ShortText,
                     QStringLiteral("CUSTAXNO"));
    edtRemark = addEdit(QStringLiteral("edtRemark"), QStringLiteral("备注说明"), FieldLengths::Note,
                        QStringLiteral("CUSNOTE"));

    cbbState = new ChoiceComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({Enabled, Disabled});
    m_labels.insert(QStringLiteral("CUSSTATE"), addField(QStringLiteral("使用状态 "), cbbState));

    edtIMCode = addEdit(QStringLiteral("edtIMCode"), QStringLiteral("拼音"), FieldLengths::Name,
                        QStringLiteral("IMCODE"));
    // The initials follow the name on each change, whether typed or set by code, and replace what
    // the user entered in the field before. A correction by hand therefore has to come after the
    // name.
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString &name) {
        edtIMCode->setText(PinyinInitials(name, PinyinUnknownAsQuestionMark, 255).trimmed());
    });
}

// Creates a line edit limited to maxLength characters and registers its label under field. The
// name must be upper case, as applyGridCaptions looks it up that way.
QLineEdit *TfrmEditCustom::addEdit(const QString &name, const QString &caption, int maxLength,
                                   const QString &field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(300);
    m_labels.insert(field, addField(caption, edit));
    return edit;
}

void TfrmEditCustom::applyGridCaptions()
{
    // The tests run in this order because each one relies on the one before. m_captionGrid is a
    // QPointer and turns null when the grid is destroyed.
    if (!m_captionGrid || !m_captionGrid->model() || !m_captionGrid->model()->isOpen())
        return;
    for (const DataGrid::Column &column : m_captionGrid->columns()) {
        // Columns without a field in this window give a null label and are passed over. A blank
        // title leaves the built-in caption.
        QLabel *label = m_labels.value(column.field.toUpper());
        if (label && !column.title.trimmed().isEmpty())
            label->setText(column.title.trimmed());
    }
}

// Gives the code for the next new customer, or an empty string when the user has to type it.
// Restoring the category comes before the switch is tested, so it happens with automatic codes off
// as well.
QString TfrmEditCustom::automaticCode()
{
    // "新增" after a saved customer: the category stays for the next one.
    if (!m_keptClass.isEmpty())
        edtClass->setText(m_keptClass);
    if (!btnAutoCode->isChecked())
        return QString();
    const QString code = m_dm.GetAutoCode(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"),
                                          QStringLiteral("K"));
    if (code.isEmpty())
        setAutoCode(false);
    return code;
}

// Applies the switch everywhere at once. If it is turned on but no code comes back, the method
// calls itself with false: the setting goes from 1 to 0, the session ends at 0, and the code field
// is empty and enabled. The off branch returns early, so the recursion is one level deep.
void TfrmEditCustom::setAutoCode(bool on)
{
    btnAutoCode->setChecked(on);
    try {
        m_dm.settings().writeInteger(Settings::Key::AutoCusCode, on ? 1 : 0);
    } catch (const AppError &e) {
        // A setting that cannot be written is reported, but the choice still holds for the running
        // session.
        m_prompter.ShowError(e.fullText());
    }
    m_dm.session().AutoCusCode = on ? 1 : 0;
    edtCode->setEnabled(!on);
    if (!on) {
        edtCode->clear();
        return;
    }
    const QString code = m_dm.GetAutoCode(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"),
                                          QStringLiteral("K"));
    edtCode->setText(code);
    // No code could be made: the user types one, and the switch stays off.
    if (code.isEmpty())
        setAutoCode(false);
}

// Prepares an empty entry and shows it. The base class goes first, then captions and defaults, and
// exec last because it returns only when the window closes.
void TfrmEditCustom::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    applyGridCaptions();
    cbbState->setCurrentText(Enabled);
    edtCode->setFocus();
    if (m_dm.session().AutoCusCode == 1) {
        setAutoCode(true);
        // setAutoCode may have switched itself off again. The focus then stays on the code field,
        // which the user has to fill.
        if (btnAutoCode->isChecked())
            edtName->setFocus();
    } else {
        // Sets the box directly instead of calling setAutoCode, so merely opening the window does
        // not write the setting.
        btnAutoCode->setChecked(false);
        edtCode->setEnabled(true);
    }
    exec();
}

// Loads the customer and opens it for change. Leaving before exec, on an error or a missing row,
// means that no window appears.
void TfrmEditCustom::EditRecord(const QString &code)
{
    TfrmBaseBaseInfoInput::EditRecord(code);
    applyGridCaptions();
    btnAutoCode->setEnabled(false);
    btnEditCode->show();
    // The code is the key that update searches by, so it must keep its stored value. A new code
    // goes through editCode.
    edtCode->setEnabled(false);
    try {
        const std::optional<CustomerRecord> found = CustomerService(m_dm).load(code);
        if (!found)
            return;
        fill(*found);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    edtName->setFocus();
    exec();
}

// Fills the fields before the base class sets up the view, so a customer that cannot be loaded
// leaves that setup undone too.
void TfrmEditCustom::ViewRecord(const QString &code)
{
    applyGridCaptions();
    try {
        const std::optional<CustomerRecord> found = CustomerService(m_dm).load(code);
        if (!found)
            return;
        fill(*found);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    TfrmBaseBaseInfoInput::ViewRecord(code);
    exec();
}

// Copies a record into the fields. The name has to be set before the initials: setting it fires
// textChanged, which computes new initials, and the last line then puts the stored ones back.
void TfrmEditCustom::fill(const CustomerRecord &r)
{
    edtCode->setText(r.code);
    edtName->setText(r.name);
    edtMan->setText(r.man);
    edtPhone->setText(r.phone);
    edtAddr->setText(r.addr);
    edtFax->setText(r.fax);
    // findText returns -1 for a text that is not in the list, and qMax turns that into 0, the
    // blank entry. A stored "送货单价二" is found at index 2.
    cbbPrice->setCurrentIndex(qMax(0, cbbPrice->findText(r.priceSource)));
    edtEmail->setText(r.email);
    // The id is turned into the category's text here and is read back from that text in record, so
    // no separate id is kept.
    edtClass->setText(m_dm.GetZlClassCodeAndName(QStringLiteral("zlcustomclass"), r.classId));
    edtUrl->setText(r.url);
    edtBank->setText(r.bank);
    edtAcc->setText(r.accNo);
    edtTax->setText(r.taxNo);
    edtRemark->setText(r.note);
    cbbState->setCurrentText(r.state ? Enabled : Disabled);
    edtIMCode->setText(r.imCode);
}

// Reads the fields as they stand, trimmed, without checking them. CheckInput is what ensures that
// the code, name and category are present.
CustomerRecord TfrmEditCustom::record() const
{
    CustomerRecord r;
    r.code = edtCode->text().trimmed();
    r.name = edtName->text().trimmed();
    r.man = edtMan->text().trimmed();
    r.phone = edtPhone->text().trimmed();
    r.addr = edtAddr->text().trimmed();
    r.fax = edtFax->text().trimmed();
    r.priceSource = cbbPrice->currentText().trimmed();
    r.email = edtEmail->text().trimmed();
    r.classId = ClassTree::idOfCategoryText(edtClass->text());
    r.url = edtUrl->text().trimmed();
    r.bank = edtBank->text().trimmed();
    r.accNo = edtAcc->text().trimmed();
    r.taxNo = edtTax->text().trimmed();
    r.note = edtRemark->text().trimmed();
    // Anything other than the enabled text counts as disabled.
    r.state = cbbState->currentText() == Enabled;
    r.imCode = edtIMCode->text().trimmed();
    return r;
}

// Takes over whatever the picker returns. An emptied category is caught later by CheckInput.
void TfrmEditCustom::chooseClass()
{
    TfrmClassSelect picker(m_dm, m_prompter, this);
    picker.ShowMe(QStringLiteral("ZlCustomClass"));
    edtClass->setText(picker.GetClass());
}

// Stops at the first problem, tells the user and puts them at the field concerned. Checks on the
// fields come before the database is asked, and the question about disabling comes last, so it is
// put only for input that is otherwise accepted.
bool TfrmEditCustom::CheckInput()
{
    if (edtCode->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("客户编码不能为空。"));
        edtCode->setFocus();
        return false;
    }
    if (edtName->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("客户名称不能为空。"));
        edtName->setFocus();
        return false;
    }
    if (cbbState->currentText().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("使用状态不能为空。"));
        cbbState->showPopup();
        return false;
    }
    if (edtClass->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("所属分类不能为空。"));
        edtClass->setFocus();
        return false;
    }
    // Only a new customer is tested for a duplicate. While editing, the search would find the
    // customer's own row and refuse every save.
    if (FOpt == otAdd) {
        bool exists = false;
        try {
            exists = CustomerService(m_dm).codeExists(edtCode->text());
        } catch (const AppError &e) {
            m_prompter.ShowError(e.fullText());
            // If the database cannot answer, the input counts as not accepted.
            return false;
        }
        if (exists) {
            m_prompter.ShowWarning(QStringLiteral("系统已存在相同的客户编码，请重新录入。"));
            edtCode->setFocus();
            edtCode->selectAll();
            return false;
        }
    }
    // Asked at each save with the disabled state, also when the customer was disabled before.
    if (cbbState->currentText() == Disabled &&
        !m_prompter.AskYesNo(QStringLiteral("是否要停用该客户信息？停用后在业务单据中将不能使用本"
                                            "信息，继续吗？")))
        return false;
    return true;
}

// Inserts the record. If the window shows code A and GetAutoCode now returns B, the row is stored
// under B; if it returns nothing, A is kept.
bool TfrmEditCustom::SaveAddRecord()
{
    CustomerRecord r = record();
    // Another workstation may have taken the code shown meanwhile: the saved code is fresh.
    if (btnAutoCode->isChecked()) {
        const QString fresh = m_dm.GetAutoCode(QStringLiteral("ZlCustom"),
                                               QStringLiteral("CusCode"), QStringLiteral("K"));
        if (!fresh.isEmpty())
            r.code = fresh;
    }
    try {
        CustomerService(m_dm).add(r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    // Remembered only after the insert succeeded, for automaticCode to put back.
    m_keptClass = edtClass->text();
    // Carries the code from the record, which may differ from the one in the field.
    Q_EMIT saved(r.code);
    return true;
}

// Saves under the code in the disabled field, so the row is the one that was loaded.
bool TfrmEditCustom::SaveEditRecord()
{
    const CustomerRecord r = record();
    try {
        CustomerService(m_dm).update(r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    Q_EMIT saved(r.code);
    return true;
}

// Changes the code at once, apart from the normal save. After success it closes the window through
// accept, without reading the other fields, so nothing but the code is written.
void TfrmEditCustom::editCode()
{
    const QString newCode =
        m_prompter
            .inputText(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), false)
            .trimmed();
    // A blank answer ends the action with nothing changed.
    if (newCode.isEmpty())
        return;
    CustomerService service(m_dm);
    try {
        // The customer's present code counts as existing too, so entering it again is refused
        // here.
        if (service.codeExists(newCode)) {
            m_prompter.ShowWarning(QStringLiteral("系统已存在该编码，请输入另一个。"));
            return;
        }
        // The field still holds the old code at this point. It may be overwritten only after the
        // move has succeeded.
        service.changeCode(edtCode->text(), newCode);
    } catch (const AppError &e) {
        m_prompter.ShowInfo(QStringLiteral("错误：") + e.fullText());
        return;
    }
    edtCode->setText(newCode);
    m_prompter.ShowInfo(QStringLiteral("编码修改成功，刷新客户资料窗口将会看到已修改的编码。"));
    Q_EMIT saved(newCode);
    accept();
}
