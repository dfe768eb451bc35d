/*
 * Lets the logged-in operator replace his password. The constructor builds the form, with the
 * operator name read-only, and save() does the rest. It checks the name, then the old password
 * against the session's hash, then the two new entries against each other; a failed check warns
 * and leaves the dialog open. Only after these does it write through the credential service and
 * accept the dialog.
 */
#include "TfrmModPWD.h"

#include "AppError.h"
#include "PasswordHash.h"
#include "Prompter.h"
#include "Session.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModPWD::TfrmModPWD(Tdm &dm, Session &session, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_session(session), m_prompter(prompter), m_credentials(dm)
{
    setObjectName(QStringLiteral("TfrmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));

    m_edtUserName = new QLineEdit(m_session.CurrentUserName.trimmed(), this);
    m_edtUserName->setObjectName(QStringLiteral("edtUserName"));
    m_edtUserName->setReadOnly(true);
    auto makePassword = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        // A longer password could not be typed into the login field.
        edit->setMaxLength(OperatorCredentialService::PasswordMaxLength);
        return edit;
    };
    m_edtOldPWD = makePassword(QStringLiteral("edtOldPWD"));
    m_edtNewPWD = makePassword(QStringLiteral("edtNewPWD"));
    m_edtNewPWD2 = makePassword(QStringLiteral("edtNewPWD2"));

    auto *form = new QFormLayout;
    addFormRow(form, QStringLiteral("当前操作员"), m_edtUserName);
    addFormRow(form, QStringLiteral("旧密码"), m_edtOldPWD);
    addFormRow(form, QStringLiteral("输入新密码"), m_edtNewPWD);
    addFormRow(form, QStringLiteral("再次输入新密码"), m_edtNewPWD2);

    QPushButton *btnSave = addButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmModPWD::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    setBodyAndButtons(form, {btnSave, btnClose});
    resize(360, 180);
}

void TfrmModPWD::save()
{
    const QString name = m_edtUserName->text().trimmed();
    if (name.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("当前操作员不能为空。"));
        return;
    }
    // Old and new passwords are trimmed alike, so " abc " typed as the new password is passed on
    // as "abc" and still matches when the same spaces are typed here next time.
    if (!PasswordHash::verify(m_session.CurrentUserPassword, m_edtOldPWD->text().trimmed())) {
        m_prompter.ShowWarning(QStringLiteral("旧密码不正确。"));
        m_edtOldPWD->setFocus();
        return;
    }
    const QString newPassword = m_edtNewPWD->text().trimmed();
    if (newPassword != m_edtNewPWD2->text().trimmed()) {
        m_prompter.ShowWarning(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        m_edtNewPWD2->setFocus();
        m_edtNewPWD2->selectAll();
        return;
    }
    try {
        // The session gets its new hash only when setPassword() returns. If it throws an AppError,
        // the assignment is skipped, the session keeps the old hash and the dialog stays open for
        // another try.
        m_session.CurrentUserPassword = m_credentials.setPassword(name, newPassword);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("修改失败，错误信息：") + e.fullText());
        return;
    }
    m_prompter.ShowInfo(QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
    accept();
}
