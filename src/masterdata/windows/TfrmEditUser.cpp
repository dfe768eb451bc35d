/*
 * Collects the data of one operator and hands it to OperatorService to be added or changed.
 * prepareAdd() or prepareEdit() must run before the window is shown, because they set m_new and
 * m_code, which decide how checkInput() and save() behave. The employee dialog fills the code and
 * name through setEmployee(), as the name field is read-only. save() runs checkInput(), stores the
 * operator, emits saved() and closes the window; a failure at either stage leaves it open with the
 * input kept. Service errors are caught here and shown through the prompter.
 */
#include "TfrmEditUser.h"

#include "AppError.h"
#include "FieldLengths.h"
#include "OperatorCredentialService.h"
#include "Prompter.h"
#include "Tdm.h"
#include "TfrmSelectEmp.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Must accept the same characters as the validator expression in the constructor. The validator
// keeps other characters out of the field silently, while this test lets eventFilter() tell the
// user why a key was refused.
bool isPasswordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           u == u'!' || u == u'.' || u == u'_' || u == u'~';
}
} // namespace

TfrmEditUser::TfrmEditUser(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter), m_service(dm)
{
    setObjectName(QStringLiteral("TfrmEditUser"));
    setWindowTitle(QStringLiteral("新增操作员"));

    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setReadOnly(true);
    btnSelectEmp = addButton(QStringLiteral("btnSelectEmp"), QStringLiteral("..."));
    btnSelectEmp->setFixedWidth(32);
    connect(btnSelectEmp, &QPushButton::clicked, this, &TfrmEditUser::chooseEmployee);
    auto *nameRow = new QWidget(this);
    auto *nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(edtUserName, 1);
    nameLayout->addWidget(btnSelectEmp);

    // Only these characters: what every keyboard layout types the same way.
    const QRegularExpression passwordChars(QStringLiteral("[0-9A-Za-z!._~]*"));
    // Both password fields come from here so that length, echo mode and allowed characters cannot
    // drift apart. The expression is captured by reference, which is fine because the lambda is
    // used only inside the constructor; each validator belongs to its field.
    auto makePassword = [this, &passwordChars](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(OperatorCredentialService::PasswordMaxLength);
        edit->setValidator(new QRegularExpressionValidator(passwordChars, edit));
        return edit;
    };
    edtPassWord = makePassword(QStringLiteral("edtPassWord"));
    edtPassWord2 = makePassword(QStringLiteral("edtPassWord2"));

    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    // prepareEdit() selects these by position and save() and checkInput() compare their texts, so
    // a change of order or wording must be made in all three.
    cbbState->addItems({QStringLiteral("使用"), QStringLiteral("停用")});
    cbbWenTi = new QComboBox(this);
    cbbWenTi->setObjectName(QStringLiteral("cbbWenTi"));
    cbbWenTi->setEditable(true);
    // A question typed by the user is taken from the edit text and is not added to the list of
    // suggestions.
    cbbWenTi->setInsertPolicy(QComboBox::NoInsert);
    cbbWenTi->addItems(OperatorCredentialService::hintQuestions());
    cbbWenTi->lineEdit()->setMaxLength(FieldLengths::ShortText);
    edtDaan = new QLineEdit(this);
    edtDaan->setObjectName(QStringLiteral("edtDaan"));
    edtDaan->setMaxLength(FieldLengths::ShortText);
    edtNote = new QLineEdit(this);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    edtNote->setMaxLength(FieldLengths::UserNote);

    auto *form = new QFormLayout;
    auto *nameLabel = new QLabel(QStringLiteral("选择操作员"), this);
    nameLabel->setBuddy(edtUserName);
    form->addRow(nameLabel, nameRow);
    addFormRow(form, QStringLiteral("输入密码 "), edtPassWord);
    addFormRow(form, QStringLiteral("再次输入密码"), edtPassWord2);
    addFormRow(form, QStringLiteral("使用状态 "), cbbState);
    addFormRow(form, QStringLiteral("提示问题 "), cbbWenTi);
    addFormRow(form, QStringLiteral("问题答案"), edtDaan);
    addFormRow(form, QStringLiteral("用户描述 "), edtNote);
    auto *note = new QLabel(QStringLiteral("提示：提示问题、问题答案用于找回密码"), this);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    form->addRow(note);

    QPushButton *btnSave = addButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("退出(&E)"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditUser::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    setBodyAndButtons(form, {btnSave, btnClose});
    resize(400, 330);
}

// Resets what an earlier use of the window left behind. m_code is emptied too, so checkInput()
// refuses to save until an employee has been chosen.
void TfrmEditUser::prepareAdd()
{
    m_new = true;
    m_code.clear();
    setWindowTitle(QStringLiteral("新增操作员"));
    ClearInputControls(this);
    cbbState->setCurrentIndex(0);
    cbbWenTi->setEditText(QString());
}

// Fills in code, name, state and description only. Password, hint question and answer stay blank,
// so that save() passes them on empty unless the user types new ones. Returns false both on a read
// error, which is shown, and when no operator has this code, which is not.
bool TfrmEditUser::prepareEdit(const QString &userCode)
{
    m_new = false;
    setWindowTitle(QStringLiteral("修改操作员"));
    ClearInputControls(this);
    cbbWenTi->setEditText(QString());
    std::optional<OperatorService::Operator> op;
    try {
        op = m_service.load(userCode);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return false;
    }
    if (!op)
        return false;
    m_code = op->code;
    edtUserName->setText(op->name);
    // State 1 selects the first entry; every other stored value appears as the second one.
    cbbState->setCurrentIndex(op->useState == 1 ? 0 : 1);
    edtNote->setText(op->note);
    return true;
}

void TfrmEditUser::AddRecord()
{
    prepareAdd();
    m_prompter.runDialog(*this);
}

void TfrmEditUser::EditRecord(const QString &userCode)
{
    if (prepareEdit(userCode))
        m_prompter.runDialog(*this);
}

void TfrmEditUser::chooseEmployee()
{
    TfrmSelectEmp dialog(m_dm, m_prompter, this);
    m_prompter.runDialog(dialog);
    if (dialog.FIsSelect)
        setEmployee(dialog.text(QStringLiteral("EMPCODE")), dialog.text(QStringLiteral("EMPNAME")));
}

void TfrmEditUser::setEmployee(const QString &code, const QString &name)
{
    // When changing an operator, the code identifies the record to update, so choosing another
    // employee must not replace it.
    if (m_new)
        m_code = code.trimmed();
    edtUserName->setText(name.trimmed());
}

// Stops at the first failed check, so the user sees one warning at a time. The database is asked
// only for a new operator and only after the checks on the fields have passed.
bool TfrmEditUser::checkInput()
{
    if (m_code.trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("操作员编码不能为空。"));
        return false;
    }
    if (edtUserName->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择操作员。"));
        btnSelectEmp->setFocus();
        return false;
    }
    // The hint question and answer are required only for a new operator; for a change, empty ones
    // mean that the stored values stay.
    if (m_new && cbbWenTi->currentText().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请输入密码提示问题，用于找回密码。"));
        return false;
    }
    if (m_new && edtDaan->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请输入密码提示问题的回答，用于找回密码。"));
        return false;
    }
    // Trimmed the same way as in save(), so what is compared is what gets stored. Two empty fields
    // match, which a change without a new password relies on.
    if (edtPassWord->text().trimmed() != edtPassWord2->text().trimmed()) {
        m_prompter.ShowWarning(QStringLiteral("两次输入的用户密码不一致，请重新输入。"));
        return false;
    }
    if (cbbState->currentIndex() < 0) {
        m_prompter.ShowWarning(QStringLiteral("请选择该用户的状态。"));
        return false;
    }
    // Only the built-in account itself; other spellings of it may be switched off.
    if (cbbState->currentText() == QStringLiteral("停用") &&
        m_code.trimmed() == QStringLiteral("admin")) {
        m_prompter.ShowWarning(QStringLiteral("系统内置帐号，不能停用。"));
        return false;
    }
    if (m_new) {
        bool taken = false;
        try {
            taken = m_service.exists(m_code);
        } catch (const AppError &e) {
            m_prompter.ShowError(e.fullText());
            return false;
        }
        if (taken) {
            m_prompter.ShowWarning(
                QStringLiteral("该操作员的编号已经存在，请选择其它职员作为操作员。"));
            return false;
        }
        // Unlike the check above, this ignores case: "Admin" becomes "admin" and is refused as a
        // new code. The built-in display name is refused as well, whatever the code.
        if (m_code.trimmed().toLower() == QStringLiteral("admin") ||
            edtUserName->text().trimmed() == QStringLiteral("管理员")) {
            m_prompter.ShowWarning(
                QStringLiteral("该名称为内置管理员账号，不能添加，请重新选择。"));
            return false;
        }
    }
    return true;
}

// Adds or updates depending on m_new. Both branches catch AppError and show the details first,
// then the general failure message, and return before saved() is emitted.
bool TfrmEditUser::save()
{
    if (!checkInput())
        return false;
    OperatorService::Operator op;
    op.code = m_code.trimmed();
    op.name = edtUserName->text().trimmed();
    op.password = edtPassWord->text().trimmed();
    // The reverse of the mapping in prepareEdit(): the first entry is stored as 1, the other as 0.
    op.useState = cbbState->currentText() == QStringLiteral("使用") ? 1 : 0;
    op.question = cbbWenTi->currentText().trimmed();
    op.answer = edtDaan->text().trimmed();
    op.note = edtNote->text().trimmed();
    if (m_new) {
        try {
            m_service.addOperator(op);
        } catch (const AppError &e) {
            m_prompter.ShowInfo(QStringLiteral("错误信息:") + e.fullText());
            m_prompter.ShowError(QStringLiteral("添加用户失败，请关闭该窗口重试。"));
            return false;
        }
        m_prompter.ShowNotice(QStringLiteral("添加操作员成功，请返回操作员管理界面分配权限。"));
    } else {
        try {
            m_service.updateOperator(op);
        } catch (const AppError &e) {
            m_prompter.ShowInfo(QStringLiteral("错误信息:") + e.fullText());
            m_prompter.ShowError(QStringLiteral("修改用户失败，请关闭该窗口重试"));
            return false;
        }
        m_prompter.ShowNotice(QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    }
    // Emitted only after the service call has succeeded, and before accept(), so directly
    // connected receivers run while the window is still open. The code sent is the trimmed one
    // that was stored.
    Q_EMIT saved(op.code);
    accept();
    return true;
}

// The null test covers events that arrive before the constructor has created the password fields.
// Only typed keys are examined here; pasted text is left to the validator.
bool TfrmEditUser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && edtPassWord &&
        (watched == edtPassWord || watched == edtPassWord2)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Control keys (Backspace, Tab, Enter, arrows) pass; a typed character must be allowed.
        if (!text.isEmpty() && text.at(0).isPrint() && !isPasswordChar(text.at(0))) {
            m_prompter.ShowWarning(QStringLiteral("非法的密码字符。"));
            // Consumes the key press, so the character never reaches the field.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}
