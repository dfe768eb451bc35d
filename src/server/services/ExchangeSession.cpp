/*
 * Answers one client's request over a blocking socket: the data folder, a backup made on the
 * server, or a backup sent in blocks. run reads the request line and checks the name before any
 * file is touched, then either replies with one line or hands over to serveDownload, which goes on
 * reading offsets. Both read through readLine, whose m_buffer keeps bytes that arrived after a
 * line end for the next call.
 */
#include "ExchangeSession.h"

#include "AppError.h"
#include "ServerAccountSets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryFile>

ExchangeSession::ExchangeSession(QTcpSocket &socket, const ServerAccountSets &sets)
    : m_socket(socket), m_sets(sets)
{}

void ExchangeSession::run()
{
    QByteArray request;
    if (!readLine(request))
        return;
    const QString text = QString::fromUtf8(request).trimmed();
    if (text == QLatin1String("dir")) {
        writeLine(m_sets.config().dataDir);
        return;
    }
    const bool backup = text.startsWith(QLatin1String("bak"));
    const bool download = text.startsWith(QLatin1String("DBK"));
    if (!backup && !download) {
        writeLine(QStringLiteral("服务器不认识这个请求。"));
        return;
    }
    // Both prefixes have three characters, so "bak Shop" and "bakShop" both name Shop.
    const QString name = text.mid(3).trimmed();
    const QString problem = ServerAccountSets::nameProblem(name);
    if (!problem.isEmpty()) {
        writeLine(problem);
        return;
    }
    if (!m_sets.exists(name)) {
        writeLine(QStringLiteral("服务器上没有账套 [%1]。").arg(name));
        return;
    }
    if (download) {
        serveDownload(name);
        return;
    }
    try {
        const QString path = m_sets.backup(name);
        writeLine(QStringLiteral("账套 [%1] 已在服务器上备份至：%2").arg(name, path));
    } catch (const AppError &e) {
        writeLine(QStringLiteral("服务器备份账套 [%1] 失败：%2").arg(name, e.fullText()));
    }
}

void ExchangeSession::serveDownload(const QString &name)
{
    // The temporary file reserves a name and removes it in the end; the backup is written to that
    // name as a new file, which is read through a file of its own.
    QTemporaryFile reserved(m_sets.config().backupDir + QStringLiteral(".download-XXXXXX.fbz"));
    // Declared after reserved, so it is closed before the temporary file is removed.
    QFile file;
    try {
        QDir().mkpath(m_sets.config().backupDir);
        if (!reserved.open())
            throw AppError(QStringLiteral("建立临时文件失败："), reserved.errorString());
        reserved.close();
        m_sets.backupTo(name, reserved.fileName());
        file.setFileName(reserved.fileName());
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("读取备份文件失败："), file.errorString());
    } catch (const AppError &e) {
        writeLine(QStringLiteral("服务器备份账套 [%1] 失败：%2").arg(name, e.fullText()));
        return;
    }
    const qint64 total = file.size();
    writeLine(QString::number(total));
    QByteArray line;
    while (readLine(line)) {
        const QByteArray request = line.trimmed();
        if (request == "END")
            return;
        bool ok = false;
        const qint64 offset = request.toLongLong(&ok);
        if (!ok || offset < 0 || offset >= total || !file.seek(offset))
            return;
        // The last block is shorter: with 70,000 bytes, offset 65,536 gives 4,464.
        const QByteArray block = file.read(qMin<qint64>(BlockSize, total - offset));
        if (!writeAll(block))
            return;
    }
}

bool ExchangeSession::readLine(QByteArray &line)
{
    const int limit = m_sets.config().maxLineLength;
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            // The limit counts a trailing CR too, as that is cut off only below.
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
        // Bytes are taken before the state is looked at, so a line sent just before the client
        // hung up still counts.
        if (m_socket.bytesAvailable() > 0) {
            // The buffer holds at most limit bytes here, so this asks for at least two and the
            // buffer never grows past limit + 2.
            m_buffer += m_socket.read(limit + 2 - m_buffer.size());
            continue;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        // Counted from the start of the line, not from the last byte, so a client sending slowly
        // gets no more time.
        const qint64 left = m_sets.config().idleTimeoutMs - idle.elapsed();
        if (left <= 0)
            return false;
        m_socket.waitForReadyRead(int(qMin<qint64>(left, 1000)));
    }
}

void ExchangeSession::writeLine(const QString &text)
{
    writeAll(text.toUtf8() + "\r\n");
}

bool ExchangeSession::writeAll(const QByteArray &data)
{
    m_socket.write(data);
    while (m_socket.bytesToWrite() > 0) {
        // The time-out applies to each wait, so a slow client is kept as long as some bytes leave
        // in that time.
        if (!m_socket.waitForBytesWritten(m_sets.config().idleTimeoutMs))
            return false;
    }
    return true;
}
