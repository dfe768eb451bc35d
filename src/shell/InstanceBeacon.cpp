/*
 * Lets a second start of the program reach the running one through a local socket named after the
 * lock file. The second start calls askToRaise, which sends a fixed request and waits for a fixed
 * reply; the running one has called listen, and answer checks the request, replies and emits
 * raiseRequested. raiseActiveWindow chooses and raises the window.
 */
#include "InstanceBeacon.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace {
const QByteArray Request = QByteArrayLiteral("raise\n");
const QByteArray Reply = QByteArrayLiteral("ok\n");
} // namespace

QString InstanceBeacon::socketPath(const QString &lockFilePath)
{
    return lockFilePath + QStringLiteral(".sock");
}

// Each wait gets the full timeout, so 500 ms can add up to 1500 or more. False means no proper
// answer came, not that no other instance runs.
bool InstanceBeacon::askToRaise(const QString &lockFilePath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(lockFilePath));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The reply may arrive in pieces, so it is compared only once three bytes are there.
    while (socket.bytesAvailable() < Reply.size()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readAll().startsWith(Reply);
}

InstanceBeacon::InstanceBeacon(QObject *parent) : QObject(parent) {}

InstanceBeacon::~InstanceBeacon()
{
    if (m_server)
        m_server->close();
}

bool InstanceBeacon::listen(const QString &lockFilePath)
{
    const QString path = socketPath(lockFilePath);
    // Only the holder of the lock gets here, so a socket file found now is a killed run's.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // Takes effect only when set before listen(); it limits the socket to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceBeacon::answer);
    return true;
}

void InstanceBeacon::answer()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Too few bytes stay buffered: "rai" waits until "se\n" brings the next signal.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A short fixed request; anything else is dropped unanswered.
            if (socket->bytesAvailable() < Request.size())
                return;
            const QByteArray request = socket->read(Request.size());
            if (request != Request) {
                socket->abort();
                return;
            }
            socket->write(Reply);
            // Sends the reply before the signal's receivers run, as the asker's timeout is
            // ticking.
            socket->flush();
            Q_EMIT raiseRequested();
        });
    }
}

void InstanceBeacon::raiseActiveWindow()
{
    // A modal dialog comes first because it blocks input to the other windows.
    QWidget *window = QApplication::activeModalWidget();
    if (!window) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The first visible parentless window is kept, unless a TfrmMain turns up later and
            // replaces it.
            if (top->isVisible() && !top->parentWidget() && (!window || top->inherits("TfrmMain")))
                window = top;
        }
    }
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
