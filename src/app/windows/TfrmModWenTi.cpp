/*
 * Lets the logged-in operator replace his password hint. The constructor builds the form, the
 * first show event fills in the stored question, and save() hands the password, the old pair and
 * the new pair to the credential service in one call. That service decides whether the proofs are
 * right; this window only trims the input and reports the outcome. The dialog closes by itself
 * only after a successful change.
 */
#include "TfrmModWenTi.h"

#include "AppError.h"
#include "FieldLengths.h"
#include "Prompter.h"
#include "Session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModWenTi::TfrmModWenTi(Tdm &dm, Session &session, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_session(session), m_prompter(prompter), m_credentials(dm)
{
    setObjectName(QStringLiteral("TfrmModWenTi"));
    setWindowTitle(QStringLiteral("修改当前操作员的密码提示问题"));

    m_edtUserName = new QLineEdit(m_session.CurrentUserName, this);
    m_edtUserName->setObjectName(QStringLiteral("edtUserName"));
    m_edtUserName->setReadOnly(true);
    m_edtPassWord = new QLineEdit(this);
    m_edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    m_edtPassWord->setEchoMode(QLineEdit::Password);
    m_edtPassWord->setMaxLength(OperatorCredentialService::PasswordMaxLength);
    auto makeQuestion = [this](const QString &name) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(true);
        // The operator may type a question of his own; NoInsert keeps Enter from adding that text
        // to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(OperatorCredentialService::hintQuestions());
        box->lineEdit()->setMaxLength(FieldLengths::ShortText);
        // Filling an empty combo box makes its first item current, so the text is blanked to keep
        // a stock question from looking like the operator's choice.
        box->setEditText(QString());
        return box;
    };
    m_cbbOldWenTi = makeQuestion(QStringLiteral("cbbOldWenTi"));
    m_cbbNewWenTi = makeQuestion(QStringLiteral("cbbNewWenTi"));
    m_edtOldDaan = new QLineEdit(this);
    m_edtOldDaan->setObjectName(QStringLiteral("edtOldDaan"));
    m_edtOldDaan->setMaxLength(FieldLengths::ShortText);
    m_edtNewDaan = new QLineEdit(this);
    m_edtNewDaan->setObjectName(QStringLiteral("edtNewDaan"));
    m_edtNewDaan->setMaxLength(FieldLengths::ShortText);

    auto *form = new QFormLayout;
    addFormRow(form, QStringLiteral("当前操作员"), m_edtUserName);
    addFormRow(form, QStringLiteral("操作员密码"), m_edtPassWord);
    addFormRow(form, QStringLiteral("旧的密码问题"), m_cbbOldWenTi);
    addFormRow(form, QStringLiteral("旧的密码答案"), m_edtOldDaan);
    addFormRow(form, QStringLiteral("新的密码问题"), m_cbbNewWenTi);
    addFormRow(form, QStringLiteral("新的密码答案"), m_edtNewDaan);

    QPushButton *btnOK = addButton(QStringLiteral("btnOK"), QStringLiteral("确定(&Y)"));
    QPushButton *btnCancel = addButton(QStringLiteral("btnCancel"), QStringLiteral("取消(&C)"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmModWenTi::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setBodyAndButtons(form, {btnOK, btnCancel});
    resize(420, 250);
}

void TfrmModWenTi::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    if (!m_loaded) {
        // Set before loading, so a show event that arrives while an error message is open, or
        // after a failed load, does not load again and overwrite what was typed.
        m_loaded = true;
        loadOldQuestion();
    }
}

void TfrmModWenTi::loadOldQuestion()
{
    try {
        const std::optional<QString> question =
            m_credentials.hintQuestion(m_session.CurrentUserName.trimmed());
        // No stored question gives an empty field, the same as a question made of spaces.
        m_cbbOldWenTi->setEditText(question ? question->trimmed() : QString());
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

void TfrmModWenTi::save()
{
    const QString name = m_edtUserName->text().trimmed();
    if (name.isEmpty()) {
        m_prompter.ShowWarning(
            QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"));
        return;
    }
    try {
        bool changed = false;
        {
            // The inner block destroys the wait scope before the warning below is shown. When
            // changeHint() throws, unwinding destroys it before the catch block runs, so no
            // message appears inside the wait.
            WaitScope wait(m_prompter);
            changed = m_credentials.changeHint(
                name, m_edtPassWord->text().trimmed(), m_cbbOldWenTi->currentText().trimmed(),
                m_edtOldDaan->text().trimmed(), m_cbbNewWenTi->currentText().trimmed(),
                m_edtNewDaan->text().trimmed());
        }
        // False means the proofs were not accepted, without saying which one; a technical failure
        // arrives as an AppError instead. In both cases the typed values stay in the form.
        if (!changed) {
            m_prompter.ShowWarning(QStringLiteral("密码或密码提示问题错误，请重新输入。"));
            return;
        }
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    m_prompter.ShowNotice(QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。"));
    accept();
}
