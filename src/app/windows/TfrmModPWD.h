#pragma once

#include "OperatorCredentialService.h"
#include "TfrmBase.h"

class Prompter;
class QLineEdit;
struct Session;
class Tdm;

// "修改当前用户密码": the logged-in operator changes his own password. The old one is checked
// against the hash kept in the session at login; the session then keeps the new hash, so that the
// lock screen and a second change in the same run want the new password.
class TfrmModPWD : public TfrmBase
{
    Q_OBJECT

public:
    TfrmModPWD(Tdm &dm, Session &session, Prompter &prompter, QWidget *parent = nullptr);

    // "保存(&S)".
    void save();

    QLineEdit *oldPasswordField() const { return m_edtOldPWD; }
    QLineEdit *newPasswordField() const { return m_edtNewPWD; }
    QLineEdit *repeatPasswordField() const { return m_edtNewPWD2; }

private:
    Session &m_session;
    Prompter &m_prompter;
    OperatorCredentialService m_credentials;
    QLineEdit *m_edtUserName = nullptr;
    QLineEdit *m_edtOldPWD = nullptr;
    QLineEdit *m_edtNewPWD = nullptr;
    QLineEdit *m_edtNewPWD2 = nullptr;
};
