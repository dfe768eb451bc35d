#pragma once

#include "TfrmBase.h"

#include <functional>

class Prompter;
class QLineEdit;
struct Session;
class Tdm;

// "系统锁定": covers the program until the logged-in operator types his password again. It cannot
// be closed otherwise; "退出系统" disconnects the account set and ends the program.
class TfrmLockSys : public TfrmBase
{
    Q_OBJECT

public:
    using ProgramEnd = std::function<void()>;

    TfrmLockSys(Tdm &dm, Session &session, Prompter &prompter, QWidget *parent = nullptr);

    // "解锁".
    void unlock();
    // "退出系统".
    void exitSystem();
    // Whether the window closed because the user chose to end the program.
    bool exitRequested() const { return m_exitRequested; }

    QLineEdit *passwordField() const { return m_edtPassWord; }

    // Tests keep their process: the default ends the application's event loops.
    void setProgramEnd(ProgramEnd end) { m_programEnd = std::move(end); }

public Q_SLOTS:
    // Escape and every other way of closing the window are refused.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refuseClosing();

    Tdm &m_dm;
    Session &m_session;
    Prompter &m_prompter;
    QLineEdit *m_edtPassWord = nullptr;
    bool m_exitRequested = false;
    ProgramEnd m_programEnd;
};
