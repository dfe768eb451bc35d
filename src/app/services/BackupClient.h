#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct Session;
class Settings;

// The credentials a workstation proves to the server companion without sending them: in the LAN
// mode the LoginName and PWD of its settings, in the hosted mode the user and password of its
// key. `refusal` is what the user reads when the server does not accept them.
struct ExchangeCredentials
{
    QString user;
    QString password;
    QString refusal =
        QStringLiteral("服务器拒绝了请求：本机保存的服务器登录名或密码与服务器不符。");

    // The credentials of the session's mode (929: the settings' LoginName and PWD; 912: the
    // key's user and password), with the refusal text of that mode.
    static ExchangeCredentials of(const Session &session, const Settings &settings);
};

// The exchanges with the service on port 9290 of a database server host (the wire is described
// with the server, in ExchangeSession.h). Requests are UTF-8 text lines ended by CR LF; "bak" and
// "DBK" answer the server's challenge with a proof of the credentials. Connecting and every read
// have time-outs, counted afresh for every line, so a silent server gives an error, while one
// that reports its progress can take as long as its job takes.
class BackupClient
{
public:
    static constexpr quint16 DefaultPort = 9290;
    static constexpr int BlockSize = 32768;

    // Called after each block of a download with the bytes received so far and the total.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Called with each progress line of the server, and with an empty text a few times a second
    // while a reply is awaited; returning false stops waiting.
    using ServerProgress = std::function<bool(const QString &text)>;

    BackupClient(const QString &host, ExchangeCredentials credentials, quint16 port = DefaultPort,
                 int connectTimeoutMs = 5000, int readTimeoutMs = 30000);

    // Asks the server to back up the account set and returns the server's report. Throws
    // AppError with the server's reason, the refusal text, or the network layer's message; a
    // wait stopped through `progress` throws Cancelled.
    QString requestServerBackup(const QString &dbName, const ServerProgress &progress = {}) const;

    // Downloads the server's packed backup of the account set: the total size as a decimal line
    // once the server has made the backup, then blocks of at most BlockSize bytes, each asked for
    // by sending the count received so far. "END" is sent before returning, also after a failure.
    // Throws AppError, or Cancelled when `serverProgress` says to stop.
    QByteArray downloadPackedBackup(const QString &dbName, const Progress &progress = {},
                                    const ServerProgress &serverProgress = {}) const;

    // The proven directory request: the data folder, then the account sets these credentials
    // reach (a hosted customer's own). Throws AppError.
    QStringList fetchAccountSets(QString *dataDir = nullptr) const;

    // The user stopped waiting.
    struct Cancelled
    {
    };

private:
    QString m_host;
    ExchangeCredentials m_credentials;
    quint16 m_port;
    int m_connectTimeoutMs;
    int m_readTimeoutMs;
};
