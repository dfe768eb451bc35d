#pragma once

#include "ServerAccountSets.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <memory>

class QTcpServer;

// Listens for the exchange on the configured port and serves each client on a worker thread, at
// most MaxClients at once; a client beyond that is disconnected at once. Without a configured
// bind address it listens on every loopback and private-network address of the machine, so a
// server with a public interface never offers the exchange there unless told to.
class ExchangeServer : public QObject
{
    Q_OBJECT

public:
    explicit ExchangeServer(const ServerConfig &config, QObject *parent = nullptr);
    ~ExchangeServer() override;

    // Starts listening; throws AppError when no address could be bound.
    void start();
    void stop();
    QList<QHostAddress> listeningAddresses() const;
    // The port actually bound (differs from the setting only when it was 0).
    quint16 port() const;
    int activeClients() const { return m_active.load(); }

    // The addresses an unset bind address stands for.
    static QList<QHostAddress> lanAddresses();
    static bool isLanAddress(const QHostAddress &address);

private:
    void accept(qintptr descriptor);

    ServerAccountSets m_sets;
    QList<QTcpServer *> m_listeners;
    QThreadPool m_pool;
    std::atomic<int> m_active{0};
};
