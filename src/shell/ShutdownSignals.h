#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a system shutdown, a service manager) and SIGINT (Ctrl+C in a terminal) end the
// program the way the system expects: every event loop is left, whatever window is open, without
// a question, and the data module then closes its connection as on a normal exit. The signals
// are blocked in the user-interface thread and every thread started from it (the database
// engine's), and taken by a thread of their own that only writes a byte to a pipe; the program
// reacts on the user-interface thread. A second signal ends the program at once.
class ShutdownSignals : public QObject
{
    Q_OBJECT

public:
    ShutdownSignals();
    ~ShutdownSignals() override;
    ShutdownSignals(const ShutdownSignals &) = delete;
    ShutdownSignals &operator=(const ShutdownSignals &) = delete;

    // Puts the handlers in place. The embedded database engine installs handlers of its own on its
    // first connection (which shut the engine down and leave the program running), so this runs
    // again once the account set is open. Does nothing without a live instance.
    static void install();
    // Whether a termination signal arrived since the instance was made.
    static bool received();

private:
    void arrived();

    QSocketNotifier *m_notifier = nullptr;
};
