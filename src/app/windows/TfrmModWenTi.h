#pragma once

#include "OperatorCredentialService.h"
#include "TfrmBase.h"

class Prompter;
class QComboBox;
class QLineEdit;
struct Session;
class Tdm;

// "修改当前操作员的密码提示问题": the logged-in operator replaces his hint question and answer,
// proving himself with his password and the old question and answer.
class TfrmModWenTi : public TfrmBase
{
    Q_OBJECT

public:
    TfrmModWenTi(Tdm &dm, Session &session, Prompter &prompter, QWidget *parent = nullptr);

    // Puts the operator's stored question into the old-question field; runs when first shown.
    void loadOldQuestion();
    // "确定(&Y)".
    void save();

    QLineEdit *passwordField() const { return m_edtPassWord; }
    QComboBox *oldQuestionField() const { return m_cbbOldWenTi; }
    QComboBox *newQuestionField() const { return m_cbbNewWenTi; }
    QLineEdit *oldAnswerField() const { return m_edtOldDaan; }
    QLineEdit *newAnswerField() const { return m_edtNewDaan; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Session &m_session;
    Prompter &m_prompter;
    OperatorCredentialService m_credentials;
    bool m_loaded = false;
    QLineEdit *m_edtUserName = nullptr;
    QLineEdit *m_edtPassWord = nullptr;
    QComboBox *m_cbbOldWenTi = nullptr;
    QComboBox *m_cbbNewWenTi = nullptr;
    QLineEdit *m_edtOldDaan = nullptr;
    QLineEdit *m_edtNewDaan = nullptr;
};
