#pragma once

#include "TfrmBase.h"

class BackupCommands;
class QLabel;
class QProgressBar;
class QPushButton;

// The exit window, shown modally when the main window is about to close: "直接退出" ends the
// program, "备份退出" backs up first and then ends it, "X" (and Esc) keeps the program running.
// The caller reads FisClose() after the window has closed.
class TfrmClose : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmClose(BackupCommands &commands, QWidget *parent = nullptr);

    bool FisClose() const { return m_isClose; }

    void closeDirectly();
    void backupAndClose();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void localBackup();
    void hostedDownload();

    BackupCommands &m_commands;
    bool m_isClose = true;
    bool m_busy = false;
    QPushButton *m_btnClose = nullptr;
    QPushButton *m_btnBackup = nullptr;
    QPushButton *m_btnX = nullptr;
    QLabel *m_lbTip = nullptr;
    QProgressBar *m_pbDown = nullptr;
};
