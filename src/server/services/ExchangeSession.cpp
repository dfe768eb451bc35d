/*
 * Turns a request line into a request and serves it to its end over a blocking socket. run()
 * settles the identity first, answers a listing itself, and passes a backup to serveBackup() or a
 * download to serveDownload() once the set is known to be within the user's reach. Input goes
 * through m_buffer, which may already hold bytes that arrived behind the proof line, so reading
 * the socket directly would lose them. Replies go through writeLine() and writeAll(), whose false
 * result means that the client is gone or too slow.
 */
#include "ExchangeSession.h"

#include "AppError.h"
#include "ExchangeAuthority.h"
#include "ExchangeLog.h"
#include "ServerAccountSets.h"
#include "ServerBackupJobs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <future>
#include <thread>

// Splits at the first TAB, so "bakShop", TAB, "ANNA" gives verb "bak", set "Shop" and user "ANNA".
// "dir" must be the whole head, while the other verbs are prefixes with the set name directly
// behind them. A "bak" without a name still parses and is refused later, when run() finds no such
// set. The nonce, answer and peer are left for the caller to fill in.
std::optional<ExchangeRequest> ExchangeRequest::parse(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString head = (tab >= 0 ? text.left(tab) : text).trimmed();
    ExchangeRequest r;
    if (tab >= 0)
        r.user = text.mid(tab + 1).trimmed();
    if (head == QLatin1String("dir")) {
        r.verb = head;
    } else if (head.startsWith(QLatin1String("bak")) || head.startsWith(QLatin1String("DBK"))) {
        r.verb = head.left(3);
        r.accountSet = head.mid(3).trimmed();
    } else {
        return std::nullopt;
    }
    return r;
}

ExchangeSession::ExchangeSession(QTcpSocket &socket, const Services &services,
                                 ExchangeRequest request, QByteArray buffered)
    : m_socket(socket), m_services(services), m_request(std::move(request)),
      m_buffer(std::move(buffered))
{}

void ExchangeSession::log(const QString &result)
{
    m_services.log.record(m_request.peer, m_request.verb, m_request.accountSet, m_request.user,
                          result);
}

void ExchangeSession::run()
{
    // Two failures are kept apart: an exception means the identity could not be checked and is
    // answered with FAIL, an empty result means the proof was wrong and is answered with DENIED.
    std::optional<ExchangeAuthority::Identity> identity;
    try {
        identity = m_services.authority.prove(m_request.user, m_request.nonce, m_request.verb,
                                              m_request.accountSet, m_request.answer);
    } catch (const AppError &e) {
        writeLine(QStringLiteral("FAIL 服务器不能核对身份：") + e.fullText());
        log(QStringLiteral("error: ") + e.fullText());
        return;
    }
    if (!identity) {
        writeLine(
            QStringLiteral("DENIED 服务器拒绝了请求：工作站提供的登录名或密码与服务器不符。"));
        log(QStringLiteral("denied: wrong proof or unknown user"));
        return;
    }
    if (m_request.verb == QLatin1String("dir")) {
        try {
            m_buffer.clear();
            QStringList lines{m_services.sets.config().dataDir};
            // A set the authority names is listed only while its file is present in the data
            // folder.
            for (const QString &name : m_services.authority.setsOf(*identity)) {
                if (m_services.sets.exists(name))
                    lines << name;
            }
            // The empty last entry makes the join end in a line break, and writeLine() adds
            // another: that is the empty line which closes the listing. With two sets the list has
            // four entries, hence the 2 subtracted for the log.
            lines << QString();
            writeLine(lines.join(QStringLiteral("\r\n")));
            log(QStringLiteral("ok: %1 sets").arg(lines.size() - 2));
        } catch (const AppError &e) {
            writeLine(QStringLiteral("FAIL ") + e.fullText());
            log(QStringLiteral("error: ") + e.fullText());
        }
        return;
    }
    const QString &name = m_request.accountSet;
    bool reachable = false;
    try {
        reachable = m_services.sets.exists(name) && m_services.authority.mayReach(*identity, name);
    } catch (const AppError &e) {
        writeLine(QStringLiteral("FAIL ") + e.fullText());
        log(QStringLiteral("error: ") + e.fullText());
        return;
    }
    if (!reachable) {
        // Another customer's set is refused in the same words as a missing one, so that a
        // customer cannot learn which sets others have.
        writeLine(QStringLiteral("FAIL 服务器上没有账套 [%1]。").arg(name));
        log(QStringLiteral("refused: no such set for this user"));
        return;
    }
    if (m_request.verb == QLatin1String("bak"))
        serveBackup();
    else
        serveDownload();
}

// Asks for a job and follows it to its end, reporting at each interval. The job may be new,
// already running or recently finished; the log marks the last two. The shared pointer keeps the
// job object alive while this session still reads from it.
void ExchangeSession::serveBackup()
{
    const QString &name = m_request.accountSet;
    ServerBackupJobs::Start how = ServerBackupJobs::Start::New;
    const std::shared_ptr<ServerBackupJobs::Job> job = m_services.jobs.request(name, &how);
    if (how == ServerBackupJobs::Start::Running && !writeLine(QStringLiteral("PROGRESS 正在备份")))
        return log(QStringLiteral("client left while the backup runs"));
    while (!job->waitFor(ProgressIntervalMs)) {
        const QString text = QStringLiteral("PROGRESS 服务器正在备份账套 [%1]，已用时 %2 秒……")
                                 .arg(name)
                                 .arg(job->elapsedMs() / 1000);
        if (!writeLine(text))
            // The job goes on: its backup is kept and reported to the next request.
            return log(QStringLiteral("client left while the backup runs"));
    }
    const ServerBackupJobs::Result r = job->result();
    writeLine(r.ok ? r.text : QStringLiteral("FAIL ") + r.text);
    const QString joined = how == ServerBackupJobs::Start::Running  ? QStringLiteral(" (joined)")
                           : how == ServerBackupJobs::Start::Recent ? QStringLiteral(" (recent)")
                                                                    : QString();
    log((r.ok ? QStringLiteral("ok: ") + r.path : QStringLiteral("failed: ") + r.text) + joined);
}

void ExchangeSession::serveDownload()
{
    const QString &name = m_request.accountSet;
    const ServerConfig &config = m_services.sets.config();
    // The demand is bytesNeededFor() plus the present size of the set's file, and it is checked
    // before anything is put on the disk.
    const QString space = m_services.jobs.spaceProblem(
        m_services.jobs.bytesNeededFor(name) + QFile(m_services.sets.accountSetPath(name)).size());
    if (!space.isEmpty()) {
        writeLine(QStringLiteral("FAIL ") + space);
        return log(QStringLiteral("refused: disk space"));
    }
    // The temporary file reserves a name and removes it in the end; the backup is written to that
    // name as a new file, which is read through a file of its own.
    QTemporaryFile reserved(config.backupDir + QStringLiteral(".download-XXXXXX.fbz"));
    // QTemporaryFile does not create missing folders, so the folder has to exist before open().
    QDir().mkpath(config.backupDir);
    if (!reserved.open()) {
        writeLine(QStringLiteral("FAIL 建立临时文件失败：") + reserved.errorString());
        return log(QStringLiteral("failed: temporary file"));
    }
    reserved.close();
    // The backup runs beside this thread, which tells the client that the server is still at it.
    std::promise<QString> done;
    // Carries the outcome out of the worker: an empty text for success, otherwise the reason. An
    // exception that left the thread function would end the whole process, so it is turned into
    // text there.
    std::future<QString> failure = done.get_future();
    std::thread worker([&] {
        try {
            m_services.sets.backupTo(name, reserved.fileName());
            done.set_value(QString());
        } catch (const AppError &e) {
            done.set_value(e.fullText());
        } catch (const std::exception &e) {
            done.set_value(QString::fromUtf8(e.what()));
        }
    });
    QElapsedTimer clock;
    clock.start();
    bool present = true;
    // The worker uses this function's locals by reference, so the loop must not return early when
    // the client leaves. It then stops writing and just waits until the thread can be joined.
    while (failure.wait_for(std::chrono::milliseconds(ProgressIntervalMs)) !=
           std::future_status::ready) {
        if (present)
            present =
                writeLine(QStringLiteral("PROGRESS 服务器正在准备账套 [%1] 的备份，已用时 %2 秒……")
                              .arg(name)
                              .arg(clock.elapsed() / 1000));
    }
    worker.join();
    const QString why = failure.get();
    if (!present)
        return log(QStringLiteral("client left while the backup was made"));
    QFile file(reserved.fileName());
    if (!why.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        const QString text = why.isEmpty() ? file.errorString() : why;
        writeLine(QStringLiteral("FAIL 服务器备份账套 [%1] 失败：%2").arg(name, text));
        return log(QStringLiteral("failed: ") + text);
    }
    // The size is fixed here and bounds the offsets below. For an empty file no offset is valid,
    // and "END" is the one line accepted.
    const qint64 total = file.size();
    writeLine(QString::number(total));
    QByteArray line;
    qint64 sent = 0;
    while (readLine(line, config.stallTimeoutMs)) {
        const QByteArray request = line.trimmed();
        if (request == "END")
            return log(QStringLiteral("ok: %1 bytes").arg(total));
        bool ok = false;
        const qint64 offset = request.toLongLong(&ok);
        // Valid offsets run from 0 to total - 1. With 40,000 bytes, offset 0 gives a block of
        // 32,768 bytes, offset 32,768 gives the remaining 7,232, and offset 40,000 ends the
        // session.
        if (!ok || offset < 0 || offset >= total || !file.seek(offset))
            return log(QStringLiteral("stopped: bad offset"));
        const QByteArray block = file.read(qMin<qint64>(BlockSize, total - offset));
        if (!writeAll(block, config.stallTimeoutMs))
            return log(QStringLiteral("stopped: client stalled after %1 of %2 bytes")
                           .arg(sent)
                           .arg(total));
        // This is the furthest position reached, not a sum, so a block asked for twice does not
        // inflate the figure in the log.
        sent = qMax(sent, offset + block.size());
    }
    log(QStringLiteral("stopped: client left or stalled after %1 of %2 bytes")
            .arg(sent)
            .arg(total));
}

// Takes the next line from m_buffer and fills the buffer from the socket until it holds a line
// end. What follows the line stays buffered for the next call. The time-out covers the wait for
// the whole line, not each piece of it.
bool ExchangeSession::readLine(QByteArray &line, int timeoutMs)
{
    const int limit = m_services.sets.config().maxLineLength;
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            if (end > limit)
                return false;
            line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            while (line.endsWith('\r'))
                line.chop(1);
            return true;
        }
        if (m_buffer.size() > limit)
            return false;
        if (m_socket.bytesAvailable() > 0) {
            // Here the buffer holds at most limit bytes, so the read asks for at least 2. With a
            // limit of 100 and 90 bytes buffered it takes at most 12, which keeps a client from
            // growing the buffer without bound.
            m_buffer += m_socket.read(limit + 2 - m_buffer.size());
            continue;
        }
        // Looked at only when no bytes are waiting, so a last line sent just before the client
        // closed is still read.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        const qint64 left = timeoutMs - idle.elapsed();
        if (left <= 0)
            return false;
        m_socket.waitForReadyRead(int(qMin<qint64>(left, 1000)));
    }
}

bool ExchangeSession::writeLine(const QString &text)
{
    return writeAll(text.toUtf8() + "\r\n", m_services.sets.config().stallTimeoutMs);
}

// write() merely queues the data; the loop pushes it out. The time-out is one budget for the whole
// block, so a client that takes a few bytes now and then cannot extend it.
bool ExchangeSession::writeAll(const QByteArray &data, int timeoutMs)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    m_socket.write(data);
    QElapsedTimer clock;
    clock.start();
    while (m_socket.bytesToWrite() > 0) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !m_socket.waitForBytesWritten(int(left)))
            return false;
    }
    return true;
}
