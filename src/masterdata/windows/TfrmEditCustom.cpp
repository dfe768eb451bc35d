/*
 * Builds the customer entry form on the shared master-data window and moves one customer between
 * its widgets and a CustomerRecord. Loading goes through fill() and saving through record(), so
 * these two must stay mirror images of each other. CheckInput() tests the form, then
 * SaveAddRecord() or SaveEditRecord() hands the record to CustomerService and emits saved with the
 * code. Changing the code of an existing customer takes a separate path, editCode(), which
 * bypasses record() and both save methods.
 */
#include "TfrmEditCustom.h"

#include "AppError.h"
#include "ButtonEdit.h"
#include "ChoiceComboBox.h"
#include "ClassTree.h"
#include "CustomerService.h"
#include "FieldLengths.h"
#include "InputMethodPolicy.h"
#include "PinyinInitials.h"
#include "Prompter.h"
#include "Tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// These texts are both the items of the state box and the values compared with it. record() stores
// true for the first one only, so any other text is saved as disabled.
const QString Enabled = QStringLiteral("启用");
const QString Disabled = QStringLiteral("停用");
} // namespace

// The base constructor has already made the code row when this body runs: lbCode, edtCode and
// btnAutoCode are reused here, and takeRow(0) relies on that row being the first.
TfrmEditCustom::TfrmEditCustom(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmMasterDataEntry(dm, prompter,
                          {QStringLiteral("ZlCustom"), QStringLiteral("CusCode"),
                           QStringLiteral("K"), Settings::Key::AutoCusCode, &Session::AutoCusCode,
                           QStringLiteral("自动编码"), QStringLiteral("ZlCustomClass")},
                          parent)
{
    setObjectName(QStringLiteral("TfrmEditCustom"));
    lbCode->setText(QStringLiteral("客户编码"));
    setCaption(QStringLiteral("CUSCODE"), lbCode);

    // The code row also holds the automatic-code switch and "修改编码".
    btnEditCode = new QPushButton(QStringLiteral("修改编码"), this);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    btnEditCode->setAutoDefault(false);
    // Stays hidden until recordLoaded() finds the window in edit mode, because a new customer has
    // no stored code to change.
    btnEditCode->hide();
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmEditCustom::editCode);
    // A taken row's layout items belong to the caller; the widgets move into the new row.
    const QFormLayout::TakeRowResult codeRow = fieldsLayout()->takeRow(0);
    delete codeRow.labelItem;
    delete codeRow.fieldItem;
    auto *codeBox = new QHBoxLayout;
    codeBox->addWidget(edtCode, 1);
    codeBox->addWidget(btnAutoCode);
    codeBox->addWidget(btnEditCode);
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
    // The chosen text itself is stored as the price source, not its index. Rewording an item
    // therefore makes customers saved with the old wording load as the blank first item.
    cbbPrice->addItems({QString(), QStringLiteral("送货单价"), QStringLiteral("送货单价二"),
                        QStringLiteral("送货单价三")});
    setCaption(QStringLiteral("CUSFIELD1"), addField(QStringLiteral("价格来源"), cbbPrice));

    edtEmail = addEdit(QStringLiteral("edtEmail"), QStringLiteral("电子邮箱"), FieldLengths::Email,
                       QStringLiteral("CUSEMAIL"));

    // The category is picked from the tree, never typed.
    auto *btnSelClass = new QPushButton(QStringLiteral("..."), this);
    btnSelClass->setObjectName(QStringLiteral("btnSelClass"));
    btnSelClass->setAutoDefault(false);
    btnSelClass->setFixedWidth(32);
    ButtonEdit *classField = addClassField(QStringLiteral("edtClass"), btnSelClass);
    // CheckInput(), fill() and record() work on this inner line edit, whose text carries the
    // category ID in front of the name.
    edtClass = classField->lineEdit();
    auto *lbClass = new QLabel(QStringLiteral("所属类别"), this);
    lbClass->setBuddy(edtClass);
    fieldsLayout()->addRow(lbClass, classField);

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
    setCaption(QStringLiteral("CUSSTATE"), addField(QStringLiteral("使用状态 "), cbbState));

    edtIMCode = addEdit(QStringLiteral("edtIMCode"), QStringLiteral("拼音"), FieldLengths::Name,
                        QStringLiteral("IMCODE"));
    // textChanged also fires for setText, so the initials are recomputed when fill() sets the
    // name, and initials typed by hand are replaced at the next change of the name.
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString &name) {
        edtIMCode->setText(PinyinInitials(name, PinyinUnknownAsQuestionMark, 255).trimmed());
    });
    // Numbers, addresses of mail and web, and pinyin initials are typed in Latin letters.
    for (QLineEdit *latin : {edtPhone, edtFax, edtEmail, edtUrl, edtAcc, edtTax, edtIMCode})
        InputMethodPolicy::latinOnly(latin);
}

// Starting as enabled satisfies the required state in CheckInput() and avoids its question about
// disabling.
void TfrmEditCustom::presetNewRecord()
{
    cbbState->setCurrentText(Enabled);
}

// When no customer has the code, the widgets and m_version keep their previous contents and the
// result is false.
bool TfrmEditCustom::loadRecord(const QString &code)
{
    const std::optional<CustomerRecord> found = CustomerService(m_dm).load(code);
    if (found)
        fill(*found);
    return found.has_value();
}

void TfrmEditCustom::recordLoaded(const QString &)
{
    if (FOpt != otEdit)
        return;
    btnEditCode->show();
    // record() takes the code from this field, so an edit here would send saveChange() a different
    // code from the one loaded. Changes go through editCode() instead.
    edtCode->setEnabled(false);
}

void TfrmEditCustom::fill(const CustomerRecord &r)
{
    edtCode->setText(r.code);
    edtName->setText(r.name);
    edtMan->setText(r.man);
    edtPhone->setText(r.phone);
    edtAddr->setText(r.addr);
    edtFax->setText(r.fax);
    // findText gives -1 for a text that is not in the list; qMax turns that into 0, the blank
    // item.
    cbbPrice->setCurrentIndex(qMax(0, cbbPrice->findText(r.priceSource)));
    edtEmail->setText(r.email);
    edtClass->setText(m_dm.GetZlClassCodeAndName(QStringLiteral("zlcustomclass"), r.classId));
    edtUrl->setText(r.url);
    edtBank->setText(r.bank);
    edtAcc->setText(r.accNo);
    edtTax->setText(r.taxNo);
    edtRemark->setText(r.note);
    cbbState->setCurrentText(r.state ? Enabled : Disabled);
    // Must come after the name: setting edtName has just written computed initials here, and the
    // stored ones have to replace them.
    edtIMCode->setText(r.imCode);
    m_version = r.version;
}

// Starts from a default record, not the loaded one, so a column without a line here would be saved
// with its default value.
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
    // Only the ID in front is kept: "7)Retail" gives 7, and a text without a leading ID gives 0.
    r.classId = ClassTree::idOfCategoryText(edtClass->text());
    r.url = edtUrl->text().trimmed();
    r.bank = edtBank->text().trimmed();
    r.accNo = edtAcc->text().trimmed();
    r.taxNo = edtTax->text().trimmed();
    r.note = edtRemark->text().trimmed();
    r.state = cbbState->currentText() == Enabled;
    r.imCode = edtIMCode->text().trimmed();
    // Passes on the version seen at loading, not one fetched at saving time.
    r.version = m_version;
    return r;
}

// The tests stop at the first failure. The code lookup waits until the required fields are filled,
// and the question comes last, so it is put only for a form that is otherwise acceptable.
bool TfrmEditCustom::CheckInput()
{
    if (!requireText(edtCode, QStringLiteral("客户编码不能为空。")) ||
        !requireText(edtName, QStringLiteral("客户名称不能为空。")) ||
        !requireChoice(cbbState, QStringLiteral("使用状态不能为空。")) ||
        !requireText(edtClass, QStringLiteral("所属分类不能为空。")))
        return false;
    CustomerService service(m_dm);
    if (!newCodeIsFree(service, QStringLiteral("系统已存在相同的客户编码，请重新录入。")))
        return false;
    // Looks at the current choice only, so saving a customer that was already disabled asks again.
    if (cbbState->currentText() == Disabled &&
        !m_prompter.AskYesNo(QStringLiteral("是否要停用该客户信息？停用后在业务单据中将不能使用本"
                                            "信息，继续吗？")))
        return false;
    return true;
}

bool TfrmEditCustom::SaveAddRecord()
{
    CustomerRecord r = record();
    // codeToSave() may return another code than the one typed, so the result goes back into the
    // record and saved announces the code really stored.
    r.code = codeToSave(r.code);
    try {
        CustomerService(m_dm).saveNew(r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    Q_EMIT saved(r.code);
    return true;
}

// The window's code field is locked in edit mode, so the code announced is the one that was
// loaded.
bool TfrmEditCustom::SaveEditRecord()
{
    const CustomerRecord r = record();
    try {
        CustomerService(m_dm).saveChange(r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        showSaveRefusal(QStringLiteral("提示："), e, r.code);
        return false;
    }
    Q_EMIT saved(r.code);
    return true;
}

void TfrmEditCustom::editCode()
{
    const QString newCode =
        m_prompter
            .inputText(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), false)
            .trimmed();
    if (newCode.isEmpty())
        return;
    CustomerService service(m_dm);
    try {
        // Entering the customer's present code is also answered as taken, since that code exists.
        // The lookup sits inside the try so that its database errors reach the same handler as
        // those of the change.
        if (service.codeExists(newCode)) {
            m_prompter.ShowWarning(QStringLiteral("系统已存在该编码，请输入另一个。"));
            return;
        }
        service.changeCode(edtCode->text(), newCode);
    } catch (const AppError &e) {
        m_prompter.ShowInfo(QStringLiteral("错误：") + e.fullText());
        return;
    }
    // Updated only after the change succeeded: until then the field supplies the old code, and
    // after a failure it still matches the stored customer.
    edtCode->setText(newCode);
    m_prompter.ShowInfo(QStringLiteral("编码修改成功，刷新客户资料窗口将会看到已修改的编码。"));
    Q_EMIT saved(newCode);
    accept();
}
