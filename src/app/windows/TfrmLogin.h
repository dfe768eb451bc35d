#pragma once

#include "OperatorCredentialService.h"
#include "TfrmBase.h"

class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Session;
class Settings;
class Tdm;

// "系统登陆": shown modally after the account set is open. CanLogin() tells afterwards whether an
// operator logged in; the session then holds the operator's name, code and stored password hash.
class TfrmLogin : public TfrmBase
{
    Q_OBJECT

public:
    TfrmLogin(Tdm &dm, Session &session, Settings &settings, Prompter &prompter,
              QWidget *parent = nullptr);

    bool CanLogin() const { return m_canLogin; }

    // "登 陆(&L)".
    void login();
    // Fills the operator list and opens it; the operator field cannot be typed into.
    void openUserList();
    // "找回密码".
    void openRecovery();

    QComboBox *userField() const { return m_cbbUserName; }
    QLineEdit *passwordField() const { return m_edtPassWord; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void fillUserList();

    Tdm &m_dm;
    Session &m_session;
    Settings &m_settings;
    Prompter &m_prompter;
    OperatorCredentialService m_credentials;
    QComboBox *m_cbbUserName = nullptr;
    QLineEdit *m_edtPassWord = nullptr;
    QPushButton *m_btnLogin = nullptr;
    bool m_canLogin = false;
};
