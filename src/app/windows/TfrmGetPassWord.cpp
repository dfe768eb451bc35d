/*
 * Lets an operator choose a new password after giving the right hint question and answer. Leaving
 * the name field loads the stored question; submit() then checks that all three fields are filled,
 * has the credential service compare them, asks for the new password twice and only then stores
 * it. An AppError at any of these stages is shown as a message and the window stays open for
 * another try.
 */
#include "TfrmGetPassWord.h"

#include "AppError.h"
#include "FieldLengths.h"
#include "Prompter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGetPassWord::TfrmGetPassWord(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_prompter(prompter), m_credentials(dm)
{
    setObjectName(QStringLiteral("TfrmGetPassWord"));
    setWindowTitle(QStringLiteral("找回密码"));

    m_edtUserName = new QLineEdit(this);
    m_edtUserName->setObjectName(QStringLiteral("edtUserName"));
    m_edtUserName->setMaxLength(FieldLengths::Operator);
    m_edtWenTi = new QLineEdit(this);
    m_edtWenTi->setObjectName(QStringLiteral("edtWenTi"));
    m_edtWenTi->setMaxLength(FieldLengths::ShortText);
    m_edtDaan = new QLineEdit(this);
    m_edtDaan->setObjectName(QStringLiteral("edtDaan"));
    m_edtDaan->setMaxLength(FieldLengths::ShortText);

    // Enter in the name goes straight to the answer: leaving the name fills in the question.
    setOwnEnterAction(m_edtUserName);
    connect(m_edtUserName, &QLineEdit::returnPressed, m_edtDaan, [this] { m_edtDaan->setFocus(); });
    // A line edit emits editingFinished on Enter and on losing the focus, so the question loads
    // whichever way the name is left. loadQuestion can run more than once for the same name.
    connect(m_edtUserName, &QLineEdit::editingFinished, this, &TfrmGetPassWord::loadQuestion);
    // Without this mark the base class would consume Enter and move the focus, and returnPressed
    // would not reach submit().
    setOwnEnterAction(m_edtDaan);
    connect(m_edtDaan, &QLineEdit::returnPressed, this, &TfrmGetPassWord::submit);

    auto *form = new QFormLayout;
    addFormRow(form, QStringLiteral("操作员名称"), m_edtUserName);
    addFormRow(form, QStringLiteral("密码提示问题"), m_edtWenTi);
    addFormRow(form, QStringLiteral("密码提示答案"), m_edtDaan);

    QPushButton *btnOK = addButton(QStringLiteral("btnOK"), QStringLiteral("提交(&Y)"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmGetPassWord::submit);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    setBodyAndButtons(form, {btnOK, btnClose});
    resize(380, 160);
}

void TfrmGetPassWord::loadQuestion()
{
    const QString name = m_edtUserName->text().trimmed();
    if (name.isEmpty())
        return;
    try {
        // When there is no stored question the field keeps its text, and the user can still type
        // into it.
        if (const std::optional<QString> question = m_credentials.hintQuestion(name))
            m_edtWenTi->setText(question->trimmed());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("找回失败：") + e.fullText());
    }
}

void TfrmGetPassWord::submit()
{
    const QString name = m_edtUserName->text().trimmed();
    // Trimmed as in loadQuestion, so blanks around the question make no difference.
    const QString question = m_edtWenTi->text().trimmed();
    const QString answer = m_edtDaan->text().trimmed();
    if (name.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请输入操作员。"));
        m_edtUserName->setFocus();
        return;
    }
    if (question.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请输入密码提示问题。"));
        m_edtWenTi->setFocus();
        return;
    }
    if (answer.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请输入密码提示答案。"));
        m_edtDaan->setFocus();
        return;
    }
    try {
        // Declared outside the inner block, which ends the WaitScope before a warning or a
        // password box opens.
        bool matches = false;
        {
            WaitScope wait(m_prompter);
            matches = m_credentials.hintMatches(name, question, answer);
        }
        if (!matches) {
            // One message serves every mismatch, so it does not tell which of the three entries
            // was wrong.
            m_prompter.ShowWarning(QStringLiteral("密码找回失败，请正确填入您的信息。"));
            return;
        }
        QString password;
        // askNewPassword has already told the user why it failed, and nothing has been stored yet.
        if (!askNewPassword(password))
            return;
        m_credentials.setPassword(name, password);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("找回失败：") + e.fullText());
        return;
    }
    // Reached only after setPassword() has returned without an AppError.
    m_prompter.ShowInfo(QStringLiteral("恭喜您！密码已找回成功，新密码已生效，请记住新密码。"));
    accept();
}

// Returns true and fills in the password only when both entries agree; on false the caller's
// variable is left untouched.
bool TfrmGetPassWord::askNewPassword(QString &password)
{
    const QString title = QStringLiteral("找回密码");
    // A cancelled input box answers an empty text, so an empty new password cannot be told from
    // a cancel: both leave the password as it is.
    const QString first =
        m_prompter.inputText(title, QStringLiteral("请输入新密码："), true).trimmed();
    if (first.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("新密码不能为空，密码未修改。"));
        return false;
    }
    // The login field takes no more characters than this.
    if (first.size() > OperatorCredentialService::PasswordMaxLength) {
        m_prompter.ShowWarning(QStringLiteral("新密码不能超过%1个字符，密码未修改。")
                                   .arg(OperatorCredentialService::PasswordMaxLength));
        return false;
    }
    const QString second =
        m_prompter.inputText(title, QStringLiteral("请再次输入新密码："), true).trimmed();
    // Both entries were trimmed, so "abc1 " and "abc1" agree. Cancelling the second box gives an
    // empty text, which never equals the non-empty first one and so ends here as a mismatch.
    if (first != second) {
        m_prompter.ShowWarning(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        return false;
    }
    password = first;
    return true;
}
