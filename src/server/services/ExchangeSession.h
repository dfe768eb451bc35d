#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

class ExchangeAuthority;
class ExchangeLog;
class QTcpSocket;
class ServerAccountSets;
class ServerBackupJobs;

// The exchange on port 9290. Lines are UTF-8 ended by CR LF.
//
// The workstation sends one request line: a verb, the account set directly after it, and, when
// it proves who it is, a TAB and the Firebird user whose credentials it keeps:
//   "dir"                    → one line: the data folder, ending in "/" (open to anyone).
//   "dir" TAB user           → proven: the data folder, then one line per account set the user
//                              may reach, then an empty line.
//   "bak" set TAB user       → proven: a backup of the set into the server's backup folder.
//   "DBK" set TAB user       → proven: a download of the set's packed backup (".fbz").
// A request with a user is challenged before anything else: the server sends
//   "NONCE " + Base64 of 32 random bytes
// and the workstation answers within a few seconds with
//   "PROOF " + Base64 of HMAC-SHA-256(secret, nonce, verb, set)
// where secret = Argon2id(password, salted by the user name): see ExchangeProof. The password
// never crosses the wire, and an answer is good for this one challenge and request only.
// "bak" and "DBK" without a user, an unknown user or a wrong answer get one line
//   "DENIED " + the reason
// and nothing else. After a good proof:
//   "bak": any number of "PROGRESS " + text lines while the job runs (at least every two seconds),
//          then one line: the report on success, or "FAIL " + the reason. One job runs per set;
//          a request while it runs waits for the same job, and one shortly after a successful
//          job gets that job's report.
//   "DBK": "PROGRESS " lines while the server makes the backup, then one line with the size of
//          the packed backup in bytes (or "FAIL " + the reason); then, for every line holding an
//          offset, the next block of at most 32,768 bytes from that offset, until the line "END".
// A set the user may not reach is refused exactly like a set that does not exist. Unknown
// requests, names that leave the data folder, lines longer than the configured bound, request or
// proof lines that take longer than the request time-out and downloads that stall are answered
// with their reason or dropped. Every request is logged (ExchangeLog).
struct ExchangeRequest
{
    QString verb; // "dir", "bak" or "DBK"
    QString accountSet;
    QString user; // empty: no proof offered
    QByteArray nonce;
    QByteArray answer;
    QHostAddress peer;

    bool needsProof() const { return !user.isEmpty() || verb != QLatin1String("dir"); }
    // The verb, set and user of a request line; nothing for a line that is no request.
    static std::optional<ExchangeRequest> parse(const QByteArray &line);
};

// One proven (or proof-offering) request served to the end on the calling thread with a
// blocking socket, after ExchangeServer has read its request and proof lines.
class ExchangeSession
{
public:
    static constexpr int BlockSize = 32768;
    static constexpr int ProgressIntervalMs = 2000;

    struct Services
    {
        const ServerAccountSets &sets;
        const ExchangeAuthority &authority;
        ServerBackupJobs &jobs;
        ExchangeLog &log;
    };

    // `buffered` holds what the client sent after its proof line.
    ExchangeSession(QTcpSocket &socket, const Services &services, ExchangeRequest request,
                    QByteArray buffered);
    void run();

private:
    void serveBackup();
    void serveDownload();
    void serveDirectory();
    // One line without its line end; false when the client went away, sent too long a line or
    // stayed silent for `timeoutMs`.
    bool readLine(QByteArray &line, int timeoutMs);
    bool writeLine(const QString &text);
    bool writeAll(const QByteArray &data, int timeoutMs);
    void log(const QString &result);

    QTcpSocket &m_socket;
    Services m_services;
    ExchangeRequest m_request;
    QByteArray m_buffer;
};
