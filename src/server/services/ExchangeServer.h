#pragma once

#include "ExchangeAuthority.h"
#include "ExchangeLog.h"
#include "ServerAccountSets.h"
#include "ServerBackupJobs.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <memory>

class QTcpServer;
class ServerShutdown;
class QTcpSocket;
struct ExchangeRequest;

// Listens for the exchange (see ExchangeSession for what it speaks). A new connection is read on
// this object's thread without blocking until its request line and, where one is asked for, its
// proof line are complete, each within the request time-out; only then does it take one of the
// MaxClients worker threads. So a client that sends a byte a second, or nothing, holds no worker,
// and one peer address holds at most MaxClientsPerAddress connections of any kind. An open "dir"
// is answered here at once. Without a configured bind address it listens on every loopback and
// private-network address of the machine, so a server with a public interface never offers the
// exchange there unless told to.
class ExchangeServer : public QObject
{
    Q_OBJECT

public:
    // Throws AppError when the configured user's secret cannot be derived.
    explicit ExchangeServer(const ServerConfig &config, QObject *parent = nullptr);
    ~ExchangeServer() override;

    // Starts listening; throws AppError when no address could be bound. On the application's
    // thread it also makes SIGTERM and SIGINT end the event loop (ServerShutdown).
    void start();
    void stop();
    QList<QHostAddress> listeningAddresses() const;
    // The port actually bound (differs from the setting only when it was 0).
    quint16 port() const;
    int activeClients() const { return m_active.load(); }
    ExchangeLog &log() { return m_log; }

    // The addresses an unset bind address stands for.
    static QList<QHostAddress> lanAddresses();
    static bool isLanAddress(const QHostAddress &address);

private:
    friend class PendingClient;
    void accept(qintptr descriptor);
    // Counts one more connection of the address; false when it already has its share.
    bool admit(const QHostAddress &peer);
    void release(const QHostAddress &peer);
    // Hands a connection whose request is complete to a worker thread; false when all are busy.
    bool handOff(QTcpSocket &socket, const ExchangeRequest &request, const QByteArray &buffered);

    ServerAccountSets m_sets;
    ExchangeLog m_log;
    ExchangeAuthority m_authority;
    ServerBackupJobs m_jobs;
    QList<QTcpServer *> m_listeners;
    QThreadPool m_pool;
    std::atomic<int> m_active{0};
    QMutex m_peersMutex;
    QHash<QString, int> m_perPeer;
    int m_pending = 0; // this thread only
    ServerShutdown *m_shutdown = nullptr;
};
