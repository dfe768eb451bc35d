/*
 * Fetches one line of text over a short-lived blocking TCP connection, giving up with AppError
 * when a step fails or the reply is empty.
 */
#include "DirectoryClient.h"

#include "AppError.h"

#include <QElapsedTimer>
#include <QTcpSocket>

QString DirectoryClient::fetchDataDir(const QString &host, quint16 port, int connectTimeoutMs,
                                      int readTimeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(host.trimmed(), port);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        if (socket.error() == QAbstractSocket::SocketTimeoutError)
            throw AppError(QStringLiteral("连接服务器 %1:%2 超时。").arg(host.trimmed()).arg(port));
        throw AppError(socket.errorString());
    }
    socket.write("dir\r\n");
    if (!socket.waitForBytesWritten(readTimeoutMs))
        throw AppError(socket.errorString());

    QByteArray line;
    // One clock covers the whole reply, so data trickling in cannot extend the limit: after 4000
    // of 10000 ms, the next wait lasts at most 6000.
    QElapsedTimer clock;
    clock.start();
    while (!line.contains('\n')) {
        const qint64 left = readTimeoutMs - clock.elapsed();
        if (left <= 0)
            throw AppError(
                QStringLiteral("读取服务器 %1:%2 的回复超时。").arg(host.trimmed()).arg(port));
        if (!socket.waitForReadyRead(int(left))) {
            // The peer may send its line and close at once: what arrived still counts.
            line += socket.readAll();
            if (socket.state() != QAbstractSocket::ConnectedState || !line.isEmpty())
                break;
            // Still connected with nothing received: the check at the top of the loop then reports
            // the time-out.
            continue;
        }
        line += socket.readAll();
    }
    socket.disconnectFromHost();
    // Anything after the first line feed is dropped; a reply without one is used whole.
    const int end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    while (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw AppError(QStringLiteral("服务器没有返回数据文件夹。"));
    return QString::fromUtf8(line);
}
