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
    // report. A wait window shows the server's progress and lets the user stop waiting.
    void serverBackup();
    // The hosted mode's download at exit (admin only) into AutoDir, behind the same wait window;
    // `progress`, when given, is told on this thread how many bytes have arrived.
    void hostedDownload(const BackupClient::Progress &progress = {});
    // Opens the account-set connection again after a local backup or restore; shows a failure.
    void reconnect();

    // Tells the user what a backup operation reported, in the message kind it asks for.
    static void show(Prompter &prompter, const BackupOutcome &outcome);
    void show(const BackupOutcome &outcome) { show(m_prompter, outcome); }

    Tdm &tdm() { return m_tdm; }
    Prompter &prompter() { return m_prompter; }
    BackupService &service() { return m_service; }
    // A client of the backup service on the given host, with this object's port and time-outs,
    // proving the credentials of the connection mode.
    BackupClient client(const QString &host) const;
    // What this workstation proves to the server: LoginName and PWD of its settings in the LAN
    // mode, the key's user and password in the hosted mode. Throws AppError for a bad key.
    ExchangeCredentials credentials() const;
    QDateTime now() const { return m_clock(); }

    // Tests point the client at a local peer with short time-outs, and fix the clock.
    void setServicePort(quint16 port) { m_port = port; }
    void setTimeouts(int connectMs, int readMs);
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    static QString adminOnlyText() { return QStringLiteral("请使用admin管理员帐号备份。"); }

    // Runs an exchange with the server on a worker thread while a wait window (a QProgressDialog
    // named "ServerProgress" with a 取消 button) shows the server's progress lines and, once
    // known, the bytes received. Returns the error text (empty on success); `cancelled` is set
    // when the user stopped waiting.
    using ServerWork =
        std::function<void(const BackupClient::ServerProgress &, const BackupClient::Progress &)>;
    QString withServerProgress(const QString &label, const ServerWork &work, bool *cancelled,
                               const BackupClient::Progress &observer = {});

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
