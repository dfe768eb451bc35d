/*
 * Accepts exchange connections on one or more addresses and takes each through a short dialogue
 * before a worker thread serves it. The server's thread reads the request line, sends a challenge
 * and reads the proof line without blocking; the connection, the request and any bytes left over
 * then go to an ExchangeSession in the pool. Limits on waiting connections, running sessions and
 * connections per address hold throughout. A per-address slot is taken on accept and given back
 * once, by the waiting client or by the worker that took over.
 */
#include "ExchangeServer.h"

#include "AppError.h"
#include "ExchangeProof.h"
#include "ExchangeSession.h"
#include "ServerShutdown.h"

#include <QCoreApplication>
#include <QThread>

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <unistd.h>

namespace {
// Hands each accepted connection over as a plain descriptor.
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

QString peerKey(const QHostAddress &peer)
{
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : peer.toString();
}
} // namespace

// A connection whose request is still arriving, read on the server's thread without blocking.
class PendingClient : public QObject
{
public:
    // The caller must have taken the peer's slot with admit(); from here this object owns both the
    // slot and the socket.
    PendingClient(ExchangeServer &server, QTcpSocket *socket, const QHostAddress &peer)
        : QObject(&server), m_server(server), m_socket(socket), m_peer(peer)
    {
        ++m_server.m_pending;
        m_socket->setParent(this);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, &PendingClient::timedOut);
        connect(m_socket, &QTcpSocket::readyRead, this, &PendingClient::readMore);
        connect(m_socket, &QTcpSocket::disconnected, this, &PendingClient::finish);
        m_deadline.start(m_server.m_sets.config().requestTimeoutMs);
        // Bytes may have come in before readyRead was connected. The call may already end the
        // client, which is harmless in a constructor because finish() only schedules the deletion.
        readMore();
    }
    ~PendingClient() override
    {
        --m_server.m_pending;
        // After a hand-over the slot belongs to the worker, which releases it when the session
        // ends.
        if (!m_handedOff)
            m_server.release(m_peer);
    }

private:
    void readMore()
    {
        // Once a reply is on its way, further input is ignored.
        if (m_closing)
            return;
        m_buffer += m_socket->readAll();
        // With a limit of 1000, a newline at index 1000 passes and one at 1001 is dropped; without
        // a newline, the client is dropped as soon as 1001 bytes are held. This bounds what a peer
        // can make the server keep.
        const int limit = m_server.m_sets.config().maxLineLength;
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0) {
            if (m_buffer.size() > limit)
                drop(QStringLiteral("dropped: line too long"));
            return;
        }
        if (end > limit)
            return drop(QStringLiteral("dropped: line too long"));
        QByteArray line = m_buffer.left(end);
        // What follows the newline stays: it may be the proof line, or data the session is to
        // read.
        m_buffer.remove(0, end + 1);
        while (line.endsWith('\r'))
            line.chop(1);
        // m_request is set once a challenge has been sent, so it tells which of the two lines this
        // is.
        if (m_request)
            proofLine(line);
        else
            requestLine(line);
    }

    void requestLine(const QByteArray &line)
    {
        std::optional<ExchangeRequest> request = ExchangeRequest::parse(line);
        if (!request) {
            // Cut to three characters plus the length, so an unrecognised line leaves almost none
            // of its content in the log.
            m_server.m_log.record(m_peer, ExchangeLog::printable(QString::fromUtf8(line), 3),
                                  QString(), QString(), QStringLiteral("refused: unknown request"));
            return reply(QStringLiteral("服务器不认识这个请求。"));
        }
        request->peer = m_peer;
        auto log = [&](const QString &result) {
            m_server.m_log.record(m_peer, request->verb, request->accountSet, request->user,
                                  result);
        };
        if (!request->needsProof()) {
            log(QStringLiteral("ok"));
            return reply(m_server.m_sets.config().dataDir);
        }
        // The name is checked before a challenge is sent; dir is exempt from this check.
        if (request->verb != QLatin1String("dir")) {
            const QString problem = ServerAccountSets::nameProblem(request->accountSet);
            if (!problem.isEmpty()) {
                log(QStringLiteral("refused: bad name"));
                return reply(QStringLiteral("FAIL ") + problem);
            }
        }
        if (request->user.isEmpty()) {
            log(QStringLiteral("denied: no proof"));
            return reply(
                QStringLiteral("DENIED 服务器拒绝了请求：工作站没有证明持有服务器的登录凭据。"));
        }
        request->nonce = ExchangeProof::nonce();
        m_request = std::move(request);
        m_socket->write("NONCE " + m_request->nonce.toBase64() + "\r\n");
        // The proof gets a full time-out of its own, not the rest of the first one.
        m_deadline.start(m_server.m_sets.config().requestTimeoutMs);
        // If both lines arrived together, readyRead does not announce the second again, so it is
        // taken here. The recursion stops there, as proofLine() does not call back.
        if (m_buffer.contains('\n'))
            readMore();
    }

    void proofLine(const QByteArray &line)
    {
        const QByteArray trimmed = line.trimmed();
        auto log = [&](const QString &result) {
            m_server.m_log.record(m_peer, m_request->verb, m_request->accountSet, m_request->user,
                                  result);
        };
        if (!trimmed.startsWith("PROOF ")) {
            log(QStringLiteral("denied: no proof"));
            return reply(QStringLiteral("DENIED 服务器拒绝了请求：工作站没有回答身份验证。"));
        }
        // Skips the six characters of "PROOF ". The answer is not checked on this thread; it
        // travels with the request to the session, which is given the authority.
        m_request->answer = QByteArray::fromBase64(trimmed.mid(6));
        m_deadline.stop();
        // On false the socket and the slot are still ours, and reply() starts the deadline again.
        if (!m_server.handOff(*m_socket, *m_request, m_buffer)) {
            log(QStringLiteral("refused: busy"));
            return reply(QStringLiteral("FAIL 服务器忙，请稍后再试。"));
        }
        // The abort() inside handOff() can already have led to finish(). Deletion waits for the
        // event loop, so the flag is still set before the destructor looks at it; otherwise the
        // slot would be released twice.
        m_handedOff = true;
        deleteLater();
    }

    // Sends the one line and closes once it has gone; the deadline still bounds the wait.
    void reply(const QString &text)
    {
        // Set before writing, so that later input is ignored and a time-out during the wait cuts
        // the connection without logging a second result.
        m_closing = true;
        m_socket->write(text.toUtf8() + "\r\n");
        // Closes only after the pending bytes are written; the disconnected signal then leads to
        // finish().
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            finish();
        else
            m_deadline.start(m_server.m_sets.config().requestTimeoutMs);
    }

    void drop(const QString &result)
    {
        m_server.m_log.record(m_peer, m_request ? m_request->verb : QString(),
                              m_request ? m_request->accountSet : QString(),
                              m_request ? m_request->user : QString(), result);
        m_closing = true;
        // abort() discards unsent data and can call finish() through the signal; the direct call
        // after it then does nothing.
        m_socket->abort();
        finish();
    }

    void timedOut()
    {
        if (m_closing) {
            m_socket->abort();
            return finish();
        }
        drop(m_request ? QStringLiteral("dropped: no proof within the time-out")
                       : QStringLiteral("dropped: no request within the time-out"));
    }

    void finish()
    {
        // Reached from the signal, from a time-out and directly, so repeated calls must be
        // harmless.
        if (m_finished)
            return;
        m_finished = true;
        m_deadline.stop();
        deleteLater();
    }

    ExchangeServer &m_server;
    QTcpSocket *m_socket;
    QHostAddress m_peer;
    QTimer m_deadline;
    QByteArray m_buffer;
    // Empty until a valid request has been challenged; afterwards it also supplies the fields of
    // the log lines.
    std::optional<ExchangeRequest> m_request;
    bool m_closing = false;
    bool m_finished = false;
    bool m_handedOff = false;
};

ExchangeServer::ExchangeServer(const ServerConfig &config, QObject *parent)
    : QObject(parent), m_sets(config), m_log(config.requestLogPath), m_authority(config),
      m_jobs(m_sets)
{
    // As many threads as handOff() admits sessions, so a connection handed over does not wait
    // behind a long-running one.
    m_pool.setMaxThreadCount(config.maxClients);
}

ExchangeServer::~ExchangeServer()
{
    stop();
    // Pending clients go first: they count on this object.
    qDeleteAll(findChildren<PendingClient *>(QString(), Qt::FindDirectChildrenOnly));
    // Workers use this object's members and call release(), so they must end before the members
    // are destroyed.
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
    // The catalogue is read once here: a server that cannot reach it says so at once, and the
    // Firebird client has set up its signal handlers before ours replace them.
    try {
        m_log.note(m_authority.knowsHostedCustomers()
                       ? QStringLiteral("started: proofs of the configured user and of hosted "
                                        "customers' own users are accepted")
                       : QStringLiteral("started: proofs of the configured user are accepted"));
    } catch (const AppError &e) {
        // An unreadable catalogue is only logged; listening goes on.
        m_log.note(QStringLiteral("started; warning: ") + e.fullText());
    }
    if (!m_shutdown && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        m_shutdown = new ServerShutdown(this);
    else
        ServerShutdown::install();
    const QString bind = m_sets.config().bindAddress.trimmed();
    QList<QHostAddress> addresses;
    // Empty or "lan" means the private, loopback and link-local addresses present at this moment;
    // one that appears later is not listened on. An explicit address is used as given, whether
    // private or not.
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
        if (!listener->listen(a, port)) {
            failures << a.toString() + QStringLiteral("：") + listener->errorString();
            delete listener;
            continue;
        }
        // Port 0 asks for any free port: every further address then uses the same one.
        port = listener->serverPort();
        m_listeners << listener;
    }
    // One working address is enough. This also fires, with an empty detail, when no address was
    // found.
    if (m_listeners.isEmpty())
        throw AppError(QStringLiteral("服务器不能监听端口 %1。").arg(m_sets.config().servicePort),
                       failures.join(QStringLiteral("；")));
}

void ExchangeServer::stop()
{
    // Ends only the accepting: waiting clients and running sessions go on. The list is cleared, so
    // a second call does nothing and port() returns 0.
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
    // start() gives every listener the same port, so the first speaks for all.
    return m_listeners.isEmpty() ? 0 : m_listeners.first()->serverPort();
}

bool ExchangeServer::admit(const QHostAddress &peer)
{
    // Test and increment share one lock, because workers release slots from their own threads.
    QMutexLocker lock(&m_peersMutex);
    int &count = m_perPeer[peerKey(peer)];
    if (count >= m_sets.config().maxClientsPerAddress)
        return false;
    ++count;
    return true;
}

void ExchangeServer::release(const QHostAddress &peer)
{
    QMutexLocker lock(&m_peersMutex);
    const QString key = peerKey(peer);
    // The entry goes with its last connection, so the map does not grow with every address ever
    // seen.
    if (--m_perPeer[key] <= 0)
        m_perPeer.remove(key);
}

void ExchangeServer::accept(qintptr descriptor)
{
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    // The order matters: admit() takes a slot when it succeeds, so it must run last, when nothing
    // else can refuse the connection.
    if (m_pending >= m_sets.config().maxPending || !admit(peer)) {
        m_log.record(peer, QString(), QString(), QString(),
                     QStringLiteral("refused: too many connections"));
        socket->abort();
        delete socket;
        return;
    }
    new PendingClient(*this, socket, peer);
}

bool ExchangeServer::handOff(QTcpSocket &socket, const ExchangeRequest &request,
                             const QByteArray &buffered)
{
    if (m_active.load() >= m_sets.config().maxClients)
        return false;
    // The worker thread gets a descriptor of its own for the connection; closing this thread's
    // socket object then leaves the connection open.
    const int descriptor = ::dup(int(socket.socketDescriptor()));
    if (descriptor < 0)
        return false;
    socket.abort();
    // Counted here rather than in the worker, so the next hand-over sees this session even if its
    // thread has not started.
    ++m_active;
    // The request and the buffered bytes are captured by copy, because the waiting client is
    // deleted while the worker runs.
    m_pool.start([this, descriptor, request, buffered] {
        {
            // The inner block destroys the session and its socket before the slot and the session
            // count are given back.
            QTcpSocket workerSocket;
            if (workerSocket.setSocketDescriptor(descriptor)) {
                ExchangeSession session(workerSocket, {m_sets, m_authority, m_jobs, m_log}, request,
                                        buffered);
                session.run();
                workerSocket.disconnectFromHost();
                // The worker runs no event loop here, so this wait is what sends the remaining
                // bytes, for at most two seconds.
                if (workerSocket.state() != QAbstractSocket::UnconnectedState)
                    workerSocket.waitForDisconnected(2000);
            } else {
                ::close(descriptor);
            }
        }
        // Gives back the slot that accept() took for this connection.
        release(request.peer);
        --m_active;
    });
    return true;
}
