/*
 * Asks at program exit whether to back up and leaves the answer in m_isClose. The buttons lead to
 * closeDirectly(), backupAndClose() and reject(); the second picks the kind of backup from the
 * session's DBType, runs it and then accepts the window. While it runs, m_busy blocks these three
 * ways out and closeEvent(), so the window stays until the backup call has returned.
 */
#include "TfrmClose.h"

#include "BackupCommands.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmClose::TfrmClose(BackupCommands &commands, QWidget *parent)
    : TfrmBase(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("TfrmClose"));
    setWindowTitle(QStringLiteral("退出系统"));
    // The existing flags are kept and only the system frame is dropped, so the window remains a
    // dialog.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Borderless like the message window: a blue title bar with its own "X", and a frame.
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("pnlClose"));
    frame->setStyleSheet(QStringLiteral("#pnlClose { background: white; border: 1px solid "
                                        "#77b9f9; }"));
    auto *titleBar = new QFrame(frame);
    titleBar->setObjectName(QStringLiteral("pnlTitle"));
    titleBar->setStyleSheet(QStringLiteral("#pnlTitle { background: #77b9f9; border: none; }"));
    auto *title = new QLabel(QStringLiteral("退出系统"), titleBar);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_btnX = new QPushButton(QStringLiteral("X"), titleBar);
    m_btnX->setObjectName(QStringLiteral("btnX"));
    m_btnX->setFixedSize(32, 26);
    m_btnX->setToolTip(QStringLiteral("返回，不退出"));
    m_btnX->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; }"
                                         "QPushButton:hover { background: #238cf5; }"));

    auto *question = new QLabel(QStringLiteral("退出前是否备份当前账套？"), frame);
    question->setObjectName(QStringLiteral("lbMsg"));

    // The markers are filled by number, not by position: %1 is the normal background, %2 the
    // background under the mouse, %3 the text colour. The disabled colours are fixed and show
    // while a backup runs.
    const QString buttonStyle =
        QStringLiteral("QPushButton { background: %1; color: %3; border: none; padding: 6px 16px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:disabled { background: #e6e6e6; color: #9c9c9c; }");
    m_btnClose = new QPushButton(QStringLiteral("直接退出"), frame);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setStyleSheet(buttonStyle.arg(QStringLiteral("#d1d1d1"), QStringLiteral("#9c9c9c"),
                                              QStringLiteral("black")));
    m_btnBackup = new QPushButton(QStringLiteral("备份退出"), frame);
    m_btnBackup->setObjectName(QStringLiteral("btnBackup"));
    m_btnBackup->setStyleSheet(buttonStyle.arg(QStringLiteral("#77b9f9"), QStringLiteral("#238cf5"),
                                               QStringLiteral("white")));
    m_btnBackup->setDefault(true);

    m_lbTip = new QLabel(QStringLiteral("正在备份...请不要执行任何操作"), frame);
    m_lbTip->setObjectName(QStringLiteral("lbTip"));
    // The tip and the progress bar appear only in hostedDownload(); the other kinds of backup
    // leave them hidden.
    m_lbTip->hide();
    m_pbDown = new QProgressBar(frame);
    m_pbDown->setObjectName(QStringLiteral("pbDown"));
    m_pbDown->hide();

    connect(m_btnX, &QPushButton::clicked, this, &TfrmClose::reject);
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmClose::closeDirectly);
    connect(m_btnBackup, &QPushButton::clicked, this, &TfrmClose::backupAndClose);

    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(10, 0, 0, 0);
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    titleLayout->addWidget(m_btnX);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnClose);
    buttons->addWidget(m_btnBackup);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 16);
    body->addWidget(question);
    body->addStretch();
    body->addWidget(m_lbTip);
    body->addWidget(m_pbDown);
    body->addLayout(buttons);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(titleBar);
    frameLayout->addLayout(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    resize(400, 190);
}

void TfrmClose::closeDirectly()
{
    if (m_busy)
        return;
    // Set before accept(), because the caller reads the answer once the window has closed.
    m_isClose = true;
    accept();
}

void TfrmClose::reject()
{
    // Nothing may close the window while a backup runs; otherwise leaving it by "X", Esc or the
    // window manager keeps the program running.
    if (m_busy)
        return;
    m_isClose = false;
    TfrmBase::reject();
}

void TfrmClose::closeEvent(QCloseEvent *event)
{
    // QDialog's closeEvent() calls the virtual reject() for a visible window, so a close by the
    // window manager normally ends there and sets m_isClose to false. During a backup the event is
    // refused before it gets that far.
    if (m_busy) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

void TfrmClose::backupAndClose()
{
    if (m_busy)
        return;
    // The program ends after this whatever happens to the backup.
    m_isClose = true;
    // Set before the backup starts: if events are processed while it runs, a click, Esc or a close
    // request finds the flag and does nothing. Disabling the buttons only covers clicks.
    m_busy = true;
    m_btnClose->setEnabled(false);
    m_btnBackup->setEnabled(false);
    m_btnX->setEnabled(false);
    // Each case runs one kind of backup and none of them returns a result here, so a failed backup
    // does not change what follows.
    switch (m_commands.tdm().session().DBType) {
    case 929:
        m_commands.serverBackup();
        break;
    case 912:
        hostedDownload();
        break;
    default:
        localBackup();
        break;
    }
    // The buttons stay disabled, since the window closes right after this.
    m_busy = false;
    accept();
}

void TfrmClose::localBackup()
{
    // The time is read once before packing begins, so the moment handed to exitBackup() does not
    // depend on how long the work takes.
    const QDateTime now = m_commands.now();
    const BackupOutcome result = m_commands.withProgress(
        QStringLiteral("正在备份数据……"), [&](const PackProgress &progress) {
            return m_commands.service().exitBackup(now, progress);
        });
    m_commands.show(result);
}

void TfrmClose::hostedDownload()
{
    m_lbTip->show();
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator until the first report
    // brings a total.
    m_pbDown->setRange(0, 0);
    m_pbDown->show();
    // The bar is hidden and the window accepted as soon as this call returns, so the reports are
    // useful only while it is running.
    m_commands.hostedDownload([this](qint64 received, qint64 total) {
        // The maximum goes first because a value beyond a set range is ignored. With 512 of 2048
        // bytes received the bar stands at 25 percent; a total of 0 keeps the busy indicator.
        m_pbDown->setMaximum(int(total));
        m_pbDown->setValue(int(received));
    });
    m_lbTip->hide();
    m_pbDown->hide();
}
