#pragma once

#include "OperatorCredentialService.h"
#include "TfrmBase.h"

class Prompter;
class QLineEdit;
class Tdm;

// "找回密码": an operator who answers the hint question correctly sets a new password. The old
// password is stored only as a hash and cannot be shown.
class TfrmGetPassWord : public TfrmBase
{
    Q_OBJECT

public:
    TfrmGetPassWord(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Puts the stored question of the typed operator into the question field.
    void loadQuestion();
    // "提交(&Y)".
    void submit();

    QLineEdit *nameField() const { return m_edtUserName; }
    QLineEdit *questionField() const { return m_edtWenTi; }
    QLineEdit *answerField() const { return m_edtDaan; }

private:
    bool askNewPassword(QString &password);

    Prompter &m_prompter;
    OperatorCredentialService m_credentials;
    QLineEdit *m_edtUserName = nullptr;
    QLineEdit *m_edtWenTi = nullptr;
    QLineEdit *m_edtDaan = nullptr;
};
