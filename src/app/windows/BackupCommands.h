#pragma once

#include "BackupClient.h"
#include "BackupService.h"

#include <QDateTime>
#include <functional>

class Prompter;
class Tdm;

// The backup and restore commands of the main window ("备份当前账套", "恢复旧的账套") and the
// server backup request shared with the exit window. The file operations are BackupService's;
// this class asks for the files and shows the outcome.
class BackupCommands
{
public:
    BackupCommands(Tdm &tdm, Prompter &prompter);

    // "备份当前账套": a file backup in the local mode, a request to the server in the LAN mode;
    // nothing in the hosted mode.
    void mmBackup();
    // "恢复旧的账套": only in the local mode.
    void mmRest();
    // Asks the server of the LAN mode to back up the account set (admin only) and shows its
    // report.
    void serverBackup();
    // Opens the account-set connection again after a local backup or restore; shows a failure.
    void reconnect();

    // Tells the user what a backup operation reported, in the message kind it asks for.
    static void show(Prompter &prompter, const BackupOutcome &outcome);
    void show(const BackupOutcome &outcome) { show(m_prompter, outcome); }

    Tdm &tdm() { return m_tdm; }
    Prompter &prompter() { return m_prompter; }
    BackupService &service() { return m_service; }
    // A client of the backup service on the given host, with this object's port and time-outs.
    BackupClient client(const QString &host) const;
    QDateTime now() const { return m_clock(); }

    // Tests point the client at a local peer with short time-outs, and fix the clock.
    void setServicePort(quint16 port) { m_port = port; }
    void setTimeouts(int connectMs, int readMs);
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    static QString adminOnlyText() { return QStringLiteral("请使用admin管理员帐号备份。"); }

    // Runs a backup or restore on a worker thread while a progress window (a QProgressDialog
    // with a cancel button) shows how far it got; the connection is closed first on this
    // thread. Returns when the work has ended, cancelled or not.
    BackupOutcome withProgress(const QString &label,
                               const std::function<BackupOutcome(const PackProgress &)> &work);

private:
    Tdm &m_tdm;
    Prompter &m_prompter;
    BackupService m_service;
    quint16 m_port = BackupClient::DefaultPort;
    int m_connectTimeoutMs = 5000;
    int m_readTimeoutMs = 30000;
    std::function<QDateTime()> m_clock;
};
