/*
 * Accepts clients on the chosen addresses and runs one exchange session for each on a pool thread.
 * The listeners pass raw descriptors to accept, which counts the client and queues the work; the
 * worker builds the socket, runs the session and lowers the count. m_active is changed from both
 * sides, hence atomic.
 */
#include "ExchangeServer.h"

#include "AppError.h"
#include "ExchangeSession.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <unistd.h>

namespace {
// Hands each accepted connection over as a plain descriptor, so that the worker thread that
// serves it owns its socket object from the start.
class Listener : public QTcpServer
{
public:
    Listener(std::function<void(qintptr)> incoming, QObject *parent)
        : QTcpServer(parent), m_incoming(std::move(incoming))
    {}

protected:
    void incomingConnection(qintptr descriptor) override { m_incoming(descriptor); }

private:
    std::function<void(qintptr)> m_incoming;
};
} // namespace

ExchangeServer::ExchangeServer(const ServerConfig &config, QObject *parent)
    : QObject(parent), m_sets(config)
{
    // A client over the limit is refused at once, never queued behind the others.
    m_pool.setMaxThreadCount(config.maxClients);
}

ExchangeServer::~ExchangeServer()
{
    stop();
    // Workers reach m_sets and m_active through this, so the members may go only after the last
    // session has ended.
    m_pool.waitForDone();
}

bool ExchangeServer::isLanAddress(const QHostAddress &address)
{
    if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast())
        return true;
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok)
        return false;
    // For a first byte of 172 the top 12 bits must be 172 * 16 + 1 = 2753: a second byte of 16 to
    // 31 gives that, 32 gives 2754 and is refused.
    return (v4 >> 24) == 10 || (v4 >> 20) == ((172u << 4) | 1u) ||
           (v4 >> 16) == ((192u << 8) | 168u);
}

QList<QHostAddress> ExchangeServer::lanAddresses()
{
    QList<QHostAddress> result;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (isLanAddress(a) && !result.contains(a))
            result << a;
    }
    return result;
}

void ExchangeServer::start()
{
    const QString bind = m_sets.config().bindAddress.trimmed();
    QList<QHostAddress> addresses;
    if (bind.isEmpty() || bind.compare(QLatin1String("lan"), Qt::CaseInsensitive) == 0) {
        addresses = lanAddresses();
    } else {
        QHostAddress a;
        if (!a.setAddress(bind))
            throw AppError(QStringLiteral("服务器配置中的监听地址无效：") + bind);
        addresses << a;
    }
    quint16 port = m_sets.config().servicePort;
    QStringList failures;
    for (const QHostAddress &a : addresses) {
        auto *listener = new Listener([this](qintptr d) { accept(d); }, this);
        listener->setMaxPendingConnections(m_sets.config().maxClients);
        if (!listener->listen(a, port)) {
            failures << a.toString() + QStringLiteral("：") + listener->errorString();
            delete listener;
            continue;
        }
        // Port 0 asks for any free port: every further address then uses the same one.
        port = listener->serverPort();
        m_listeners << listener;
    }
    // One bound address is enough; the failures of the others are reported only when none could be
    // bound.
    if (m_listeners.isEmpty())
        throw AppError(QStringLiteral("服务器不能监听端口 %1。").arg(m_sets.config().servicePort),
                       failures.join(QStringLiteral("；")));
}

void ExchangeServer::stop()
{
    // Only listening ends here; sessions already running own their sockets and go on to their end.
    for (QTcpServer *l : std::as_const(m_listeners)) {
        l->close();
        l->deleteLater();
    }
    m_listeners.clear();
}

QList<QHostAddress> ExchangeServer::listeningAddresses() const
{
    QList<QHostAddress> result;
    for (const QTcpServer *l : m_listeners)
        result << l->serverAddress();
    return result;
}

quint16 ExchangeServer::port() const
{
    return m_listeners.isEmpty() ? 0 : m_listeners.first()->serverPort();
}

void ExchangeServer::accept(qintptr descriptor)
{
    // Runs on the thread of the listeners, one connection at a time, so between this test and the
    // increment the count can only fall.
    if (m_active.load() >= m_sets.config().maxClients) {
        ::close(int(descriptor));
        return;
    }
    ++m_active;
    m_pool.start([this, descriptor] {
        QTcpSocket socket;
        if (socket.setSocketDescriptor(descriptor)) {
            ExchangeSession session(socket, m_sets);
            session.run();
            socket.disconnectFromHost();
            // disconnectFromHost still has to send what is buffered; no event loop runs here to do
            // it, so this wait gives it up to two seconds.
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(2000);
        } else {
            ::close(int(descriptor));
        }
        --m_active;
    });
}
