/*
 * Runs three request-and-reply exchanges over a blocking TCP socket: ordering a backup on the
 * server, listing account sets, and downloading a packed backup. Each public request opens its own
 * Connection, and provenRequest carries it through request line, challenge and proof to the first
 * real reply, which the caller then interprets. Whatever follows that reply, names or blocks, is
 * read from the same Connection, so its receive buffer ties the steps together. Failures travel as
 * AppError and a stopped wait as Cancelled, a separate type that the AppError handlers let
 * through.
 */
#include "BackupClient.h"

#include "AppError.h"
#include "ConnectionParams.h"
#include "ExchangeProof.h"
#include "Session.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <limits>
#include <new>
#include <utility>

namespace {
// A packed backup is held in memory in one piece and its length field has 32 bits.
constexpr qint64 MaxDownloadSize = std::numeric_limits<qint32>::max();

// Blocking line and block reader over one socket, usable without an event loop because each
// operation waits on the socket itself. A constructed object has connected; a failed connect
// throws from the constructor.
class Connection
{
public:
    // `probe`, when given, is asked with an empty text a few times a second while a read waits;
    // false stops the wait.
    Connection(const QString &host, quint16 port, int connectTimeoutMs, int readTimeoutMs,
               BackupClient::ServerProgress probe = {})
        : m_host(host.trimmed()), m_port(port), m_readTimeoutMs(readTimeoutMs),
          m_probe(std::move(probe))
    {
        m_socket.connectToHost(m_host, m_port);
        if (!m_socket.waitForConnected(connectTimeoutMs)) {
            if (m_socket.error() == QAbstractSocket::SocketTimeoutError)
                throw AppError(QStringLiteral("连接服务器 %1:%2 超时。").arg(m_host).arg(m_port));
            throw AppError(m_socket.errorString());
        }
    }
    ~Connection()
    {
        // Closing is started first and then given up to one second, so that a last line such as
        // END can still leave before the socket is destroyed. An already unconnected socket skips
        // the wait.
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(1000);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void writeLine(const QString &text) { writeRaw(text.toUtf8() + "\r\n"); }
    void writeRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // write() only queues the bytes, so the loop stays until the queue is empty. The time-out
        // applies to each wait, not to the whole text, so a large write may take longer while it
        // keeps moving.
        while (m_socket.bytesToWrite() > 0) {
            if (!m_socket.waitForBytesWritten(m_readTimeoutMs))
                throw AppError(m_socket.errorString());
        }
    }

    // One line without its CR LF. A peer that sends its line and closes at once still counts.
    QByteArray readLine()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // The buffer is searched before the socket is touched, because an earlier read may
            // have brought in several lines at once.
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                while (line.endsWith('\r'))
                    line.chop(1);
                return line;
            }
            if (!waitForMore(clock)) {
                if (!m_buffer.isEmpty()) {
                    // Taking the buffer out leaves it empty, so the next read after the close
                    // reports the closed connection instead of returning the same text again.
                    QByteArray line = std::exchange(m_buffer, QByteArray());
                    while (line.endsWith('\r'))
                        line.chop(1);
                    return line;
                }
                throw closedError();
            }
        }
    }

    // Returns exactly `count` bytes or throws; unlike readLine, it does not accept a shorter rest
    // when the peer closes. Bytes beyond `count` stay buffered for the next read.
    QByteArray readExactly(qint64 count)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_buffer.size() < count) {
            if (!waitForMore(clock))
                throw closedError();
        }
        QByteArray block = m_buffer.left(count);
        m_buffer.remove(0, count);
        return block;
    }

private:
    // Waits for more bytes within the read time-out (counted from the start of the read).
    // Returns false when the peer closed the connection; throws on a time-out.
    bool waitForMore(const QElapsedTimer &clock)
    {
        for (;;) {
            // Checked before the connection state, so bytes that arrived just ahead of a close are
            // still delivered.
            if (m_socket.bytesAvailable() > 0) {
                m_buffer += m_socket.readAll();
                return true;
            }
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            const qint64 left = m_readTimeoutMs - clock.elapsed();
            if (left <= 0)
                throw AppError(
                    QStringLiteral("读取服务器 %1:%2 的回复超时。").arg(m_host).arg(m_port));
            if (m_probe && !m_probe(QString()))
                throw BackupClient::Cancelled{};
            // Waiting in slices of at most 250 ms lets the probe run about four times a second;
            // with 100 ms left, the slice is 100 ms. A slice that merely times out goes round
            // again, and so does one that ended with bytes available. Another socket error with
            // nothing to read counts as closed.
            if (!m_socket.waitForReadyRead(int(qMin<qint64>(left, 250))) &&
                m_socket.bytesAvailable() == 0 &&
                m_socket.error() != QAbstractSocket::SocketTimeoutError)
                return false;
        }
    }
    AppError closedError() const
    {
        return AppError(QStringLiteral("服务器 %1:%2 断开了连接。").arg(m_host).arg(m_port));
    }

    QTcpSocket m_socket;
    QString m_host;
    quint16 m_port;
    int m_readTimeoutMs;
    BackupClient::ServerProgress m_probe;
    // Bytes received but not yet handed out. readLine and readExactly share it, so data arriving
    // together with a line is kept for the read that follows.
    QByteArray m_buffer;
};

// Tells the server that the exchange is over, even after a failure.
void sayEnd(Connection &connection)
{
    try {
        connection.writeLine(QStringLiteral("END"));
    } catch (const AppError &) {
        // The connection is already broken: the first error is the one to report.
    }
}

// Sends the request with the user, answers the challenge and returns the first line after it
// that is no progress line, handing those to `progress`.
QByteArray provenRequest(Connection &connection, const ExchangeCredentials &credentials,
                         const QString &verb, const QString &dbName,
                         const BackupClient::ServerProgress &progress)
{
    const QString user = credentials.user.trimmed();
    // The verb and name are joined without a separator, and a tab precedes the user: verb "DBK",
    // name "A1" and user "u" give "DBKA1", a tab, then "u".
    connection.writeLine(verb + dbName + QLatin1Char('\t') + user);
    const QByteArray challenge = connection.readLine();
    if (!challenge.startsWith("NONCE ")) {
        if (challenge.startsWith("DENIED"))
            throw AppError(credentials.refusal);
        if (challenge.startsWith("FAIL "))
            throw AppError(QString::fromUtf8(challenge.mid(5).left(500)));
        throw AppError(QStringLiteral("服务器的回复无法识别，可能服务器端程序的版本太旧：") +
                       QString::fromUtf8(challenge.left(100)));
    }
    const QByteArray nonce = QByteArray::fromBase64(challenge.mid(6).trimmed());
    const QByteArray secret = ExchangeProof::secret(user, credentials.password);
    // The answer is computed from the nonce, the verb and the name as well as the secret, so these
    // must be the same values as in the request line above.
    connection.writeRaw("PROOF " + ExchangeProof::answer(secret, nonce, verb, dbName).toBase64() +
                        "\r\n");
    // Each pass calls readLine anew and so restarts the time-out; progress lines thus keep a long
    // job alive.
    for (;;) {
        QByteArray line;
        try {
            line = connection.readLine();
        } catch (const AppError &e) {
            // The server has the request: a backup it started goes on without this connection,
            // so losing the reply is no proof that the backup failed.
            if (verb == QLatin1String("bak"))
                throw AppError(QStringLiteral("没有收到服务器的备份结果，不能确认备份是否完成："),
                               e.fullText() +
                                   QStringLiteral("服务器上已经开始的备份会继续完成，请稍后再次"
                                                  "备份查看结果。"));
            throw;
        }
        if (line.startsWith("PROGRESS")) {
            // "PROGRESS 40" hands over "40", and a bare "PROGRESS" an empty text. Without a
            // callback the line is dropped.
            if (progress && !progress(QString::fromUtf8(line.mid(9)).trimmed()))
                throw BackupClient::Cancelled{};
            continue;
        }
        if (line.startsWith("DENIED"))
            throw AppError(credentials.refusal);
        if (line.startsWith("FAIL "))
            throw AppError(QString::fromUtf8(line.mid(5).left(1000)));
        return line;
    }
}
} // namespace

BackupClient::BackupClient(const QString &host, ExchangeCredentials credentials, quint16 port,
                           int connectTimeoutMs, int readTimeoutMs)
    : m_host(host), m_credentials(std::move(credentials)), m_port(port),
      m_connectTimeoutMs(connectTimeoutMs), m_readTimeoutMs(readTimeoutMs)
{}

QString BackupClient::requestServerBackup(const QString &dbName,
                                          const ServerProgress &progress) const
{
    // The callback is passed twice: here it is polled during silent waits, and in provenRequest it
    // receives the progress lines.
    Connection connection(m_host, m_port, m_connectTimeoutMs, m_readTimeoutMs, progress);
    return QString::fromUtf8(
        provenRequest(connection, m_credentials, QStringLiteral("bak"), dbName, progress));
}

QStringList BackupClient::fetchAccountSets(QString *dataDir) const
{
    Connection connection(m_host, m_port, m_connectTimeoutMs, m_readTimeoutMs);
    const QByteArray folder =
        provenRequest(connection, m_credentials, QStringLiteral("dir"), QString(), {});
    // Stored before the names are read, so the caller's string may be set even if the list then
    // fails.
    if (dataDir)
        *dataDir = QString::fromUtf8(folder);
    QStringList names;
    // An empty line ends the list. A connection closed before that line throws, so a cut-off list
    // is not returned as complete.
    for (QByteArray line = connection.readLine(); !line.isEmpty(); line = connection.readLine())
        names << QString::fromUtf8(line);
    return names;
}

QByteArray BackupClient::downloadPackedBackup(const QString &dbName, const Progress &progress,
                                              const ServerProgress &serverProgress) const
{
    // Declared outside the try block so that the handlers can still send END on it. A failed
    // connect therefore bypasses them.
    Connection connection(m_host, m_port, m_connectTimeoutMs, m_readTimeoutMs, serverProgress);
    QByteArray data;
    try {
        const QByteArray sizeLine =
            provenRequest(connection, m_credentials, QStringLiteral("DBK"), dbName, serverProgress)
                .trimmed();
        bool ok = false;
        const qint64 total = sizeLine.toLongLong(&ok);
        // Text that does not start with a digit is shown as the server's reason. An empty line,
        // "12x" or "-5" falls through to the invalid-size error below.
        if (!ok && !sizeLine.isEmpty() && !QChar(sizeLine.at(0)).isDigit())
            // The server answers a request it cannot serve with its reason instead of a size.
            throw AppError(QString::fromUtf8(sizeLine.left(500)));
        if (!ok || total <= 0 || total > MaxDownloadSize)
            throw AppError(QStringLiteral("服务器返回的备份文件大小无效：") +
                           QString::fromUtf8(sizeLine.left(100)));
        if (progress)
            progress(0, total);
        // The server sends a block only after being told the count so far. A total of 70000 asks
        // at 0, 32768 and 65536, and the last block is 4464 bytes; asking readExactly for a full
        // block there would wait for bytes beyond the total.
        while (data.size() < total) {
            connection.writeLine(QString::number(data.size()));
            data += connection.readExactly(qMin<qint64>(total - data.size(), BlockSize));
            if (progress)
                progress(data.size(), total);
        }
    } catch (const AppError &) {
        // sayEnd swallows its own AppError, so the rethrow below still carries the original
        // failure.
        sayEnd(connection);
        throw;
    } catch (const Cancelled &) {
        sayEnd(connection);
        throw;
    } catch (const std::bad_alloc &) {
        sayEnd(connection);
        throw AppError(QStringLiteral("内存不足，无法接收服务器的备份文件。"));
    }
    connection.writeLine(QStringLiteral("END"));
    return data;
}

ExchangeCredentials ExchangeCredentials::of(const Session &session, const Settings &settings)
{
    ExchangeCredentials c;
    // Only 912 selects the hosted key; any other value takes the LAN settings. Both branches
    // replace the default refusal text, so the message names the place where that mode's
    // credentials are entered.
    if (session.DBType == 912) {
        const HostedKey key = HostedKey::parse(session.HostedKey);
        c.user = key.user;
        c.password = key.password;
        c.refusal = QStringLiteral("云端服务器拒绝了请求：本机的云端身份验证密匙无效或已经更换，"
                                   "请在“云端服务器配置”中输入新的密匙。");
    } else {
        const LanServerConfig lan = LanServerConfig::read(settings);
        c.user = lan.loginName;
        c.password = lan.password;
        c.refusal =
            QStringLiteral("服务器拒绝了备份请求：本机保存的数据库用户名或密码与服务器不符，"
                           "请在“服务器配置程序”中检查后重试。");
    }
    return c;
}
