#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The backup exchanges with the service on port 9290 of a database server host. Requests are
// UTF-8 text lines ended by CR LF. Connecting and every read have time-outs, so a silent server
// gives an error instead of a program that hangs.
class BackupClient
{
public:
    static constexpr quint16 DefaultPort = 9290;
    static constexpr int BlockSize = 32768;

    // Called after each block of a download with the bytes received so far and the total.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    BackupClient(const QString &host, quint16 port = DefaultPort, int connectTimeoutMs = 5000,
                 int readTimeoutMs = 30000);

    // Asks the server to back up the account set: sends "bak" + name and returns the server's
    // one-line report. Throws AppError with the network layer's message on failure.
    QString requestServerBackup(const QString &dbName) const;

    // Downloads the server's packed backup of the account set: "DBK" + name, the total size as a
    // decimal line, then blocks of at most BlockSize bytes, each asked for by sending the count
    // received so far. "END" is sent before returning, also after a failure. Throws AppError.
    QByteArray downloadPackedBackup(const QString &dbName, const Progress &progress = {}) const;

private:
    QString m_host;
    quint16 m_port;
    int m_connectTimeoutMs;
    int m_readTimeoutMs;
};
