#pragma once

#include <QObject>

class QSocketNotifier;

// Makes SIGTERM (systemctl stop) and SIGINT end the companion's event loop, so that the exchange
// stops accepting, lets running requests and backup jobs finish and leaves no temporary file.
// The Firebird client library puts handlers of its own on these signals when it first connects,
// which swallow them without ending the process: so this is installed after that has happened,
// and again by install() whenever in doubt. One instance per process.
class ServerShutdown : public QObject
{
public:
    explicit ServerShutdown(QObject *parent = nullptr);
    ~ServerShutdown() override;
    ServerShutdown(const ServerShutdown &) = delete;
    ServerShutdown &operator=(const ServerShutdown &) = delete;

    static void install();

private:
    void arrived();

    QSocketNotifier *m_notifier = nullptr;
};
