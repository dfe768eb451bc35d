/*
 * Holds the program behind a modal window until the password matches the hash kept in the session,
 * or until the user ends the program. Closing attempts by Escape or by the window system end in
 * the same refusal, which warns and puts the focus back in the field. Only a matching password
 * accepts the dialog. Ending the program takes another route: it asks first, shuts down the data
 * module, records the choice and leaves the dialog as rejected.
 */
#include "TfrmLockSys.h"

#include "PasswordHash.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLockSys::TfrmLockSys(Tdm &dm, Session &session, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_session(session), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmLockSys"));
    setWindowTitle(QStringLiteral("系统锁定"));
    // No close box: the window closes only by unlocking or by ending the program.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_edtPassWord = new QLineEdit(this);
    m_edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    m_edtPassWord->setEchoMode(QLineEdit::Password);
    // The field handles Enter itself, so returnPressed runs the same check as the unlock button.
    setOwnEnterAction(m_edtPassWord);
    connect(m_edtPassWord, &QLineEdit::returnPressed, this, &TfrmLockSys::unlock);
    auto *label = new QLabel(QStringLiteral("系统已锁定，请输入密码："), this);
    label->setObjectName(QStringLiteral("lbPassWord"));
    label->setBuddy(m_edtPassWord);

    QPushButton *btnUnlock = addButton(QStringLiteral("btnUnlock"), QStringLiteral("解锁"));
    QPushButton *btnExit = addButton(QStringLiteral("btnExit"), QStringLiteral("退出系统"));
    connect(btnUnlock, &QPushButton::clicked, this, &TfrmLockSys::unlock);
    connect(btnExit, &QPushButton::clicked, this, &TfrmLockSys::exitSystem);

    auto *body = new QVBoxLayout;
    body->addWidget(label);
    body->addWidget(m_edtPassWord);
    setBodyAndButtons(body, {btnUnlock, btnExit});
    resize(340, 130);

    // Default ending, used unless setProgramEnd replaces it before the user chooses to leave.
    m_programEnd = [] { QCoreApplication::exit(0); };
}

void TfrmLockSys::unlock()
{
    // Compared exactly as typed: no trimming, and letter case counts.
    if (!PasswordHash::verify(m_session.CurrentUserPassword, m_edtPassWord->text())) {
        m_prompter.ShowWarning(QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"));
        m_edtPassWord->setFocus();
        m_edtPassWord->selectAll();
        return;
    }
    m_edtPassWord->clear();
    accept();
}

void TfrmLockSys::exitSystem()
{
    if (!m_prompter.AskYesNo(QStringLiteral("退出系统吗？"), QStringLiteral("系统询问")))
        return;
    m_dm.DataModuleDestroy();
    // Set before the dialog finishes, so whoever ran it can read exitRequested() as soon as it
    // returns.
    m_exitRequested = true;
    // Calls the base done() directly because reject() is overridden here to refuse; going through
    // it would only show the warning and leave the window open.
    TfrmBase::done(Rejected);
    m_programEnd();
}

void TfrmLockSys::reject()
{
    refuseClosing();
}

void TfrmLockSys::closeEvent(QCloseEvent *event)
{
    // The base handler is not called: QDialog answers a close event with reject(), which would
    // show the warning a second time.
    event->ignore();
    refuseClosing();
}

void TfrmLockSys::refuseClosing()
{
    m_prompter.ShowWarning(QStringLiteral("请输入正确的密码解锁。"));
    m_edtPassWord->setFocus();
}
