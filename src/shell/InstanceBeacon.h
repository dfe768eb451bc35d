#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A second start of the program raises the window of the running one instead of only saying
// "应用程序已经运行。". The running instance listens on a local socket beside its single-instance
// lock, in the user's runtime folder (readable by that user only); a second start connects,
// asks for the window and ends.
class InstanceBeacon : public QObject
{
    Q_OBJECT

public:
    // The socket that belongs to the single-instance lock file.
    static QString socketPath(const QString &lockFilePath);
    // From the second start: asks the running instance to bring its window forward. False when
    // no instance answered (an older version, or one that is still starting).
    static bool askToRaise(const QString &lockFilePath, int timeoutMs = 2000);

    explicit InstanceBeacon(QObject *parent = nullptr);
    ~InstanceBeacon() override;
    // Called by the instance that holds the lock: a socket left by a killed run is replaced.
    bool listen(const QString &lockFilePath);

    // What the running instance does when asked: the window the user works in (a dialog open
    // over the main window, else the main window) is shown, raised and activated.
    static void raiseActiveWindow();

Q_SIGNALS:
    void raiseRequested();

private:
    void answer();

    QLocalServer *m_server = nullptr;
};
