/*
 * Builds a throwaway Firebird installation in a temporary folder and runs a server process from
 * it. The first start() picks a port, links the installed engine's files, writes the configuration
 * and creates the security database with isql. Later calls only launch the process again, so port,
 * files and password survive a stop() or kill(). start() hands control back once the server
 * answers a service request, or with a text naming the step that failed.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// A Firebird server of the test's own, bound to 127.0.0.1 on a free port, with its own security
// database and lock folder: no root, no system service, nothing left behind.
class PrivateFirebirdServer
{
public:
    static constexpr const char *Password = "test-fb-pw";

    // Listening on port 0 lets the system choose. The probe releases the port when it goes out of
    // scope, so the number is handed out but not reserved.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Prepares the folder and starts the server; an empty text on success, else what failed.
    QString start()
    {
        if (!m_dir.isValid())
            return QStringLiteral("temporary folder");
        // A port of 0 marks the first start. A restart skips this block and keeps the port, so
        // clients that stored it in their settings can connect again.
        if (m_port == 0) {
            m_port = freePort();
            const QString d = m_dir.path();
            const QString fb = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
            QDir().mkpath(d + QStringLiteral("/root"));
            QDir().mkpath(d + QStringLiteral("/lock"));
            for (const char *name : {"firebird.msg", "intl", "plugins", "UDF", "lib"})
                QFile::link(fb + QLatin1Char('/') + QLatin1String(name),
                            d + QStringLiteral("/root/") + QLatin1String(name));
            QFile::copy(fb + QStringLiteral("/plugins.conf"),
                        d + QStringLiteral("/root/plugins.conf"));
            writeFile(d + QStringLiteral("/root/databases.conf"), QByteArray());
            // SecurityDatabase must name the very file that isql creates below; otherwise the
            // server would look for its users elsewhere.
            writeFile(d + QStringLiteral("/root/firebird.conf"),
                      QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                     "SecurityDatabase = %2/security3.fdb\n"
                                     "ServerMode = SuperClassic\nUdfAccess = None\n")
                          .arg(m_port)
                          .arg(d)
                          .toUtf8());
            QProcess isql;
            isql.setProcessEnvironment(environment());
            isql.setProcessChannelMode(QProcess::MergedChannels);
            // No server is running yet, so isql opens the database file directly and needs no
            // password.
            isql.start(QStringLiteral("isql-fb"),
                       {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
            isql.waitForStarted();
            isql.write(QStringLiteral("create database '%1/security3.fdb';\n"
                                      "create user SYSDBA password '%2';\ncommit;\n")
                           .arg(d, QLatin1String(Password))
                           .toUtf8());
            // The end of input makes isql quit after the last statement; without it the wait below
            // would run to its limit.
            isql.closeWriteChannel();
            if (!isql.waitForFinished(30000) || isql.exitCode() != 0)
                return QStringLiteral("security database: ") +
                       QString::fromLocal8Bit(isql.readAll());
        }
        m_process.setProcessEnvironment(environment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/sbin/firebird"), {});
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("firebird: ") + m_process.errorString();
        // A started process is not yet a listening one, so the service manager is asked up to 100
        // times with a pause of 100 ms between tries.
        for (int i = 0; i < 100; ++i) {
            QProcess probe;
            probe.start(QStringLiteral("fbsvcmgr"),
                        {QStringLiteral("127.0.0.1/%1:service_mgr").arg(m_port),
                         QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                         QStringLiteral("-password"), QLatin1String(Password),
                         QStringLiteral("-info_server_version")});
            probe.waitForFinished(5000);
            if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return QString();
            QThread::msleep(100);
        }
        return QStringLiteral("firebird did not answer: ") +
               QString::fromLocal8Bit(m_process.readAll());
    }

    // Asks the process to end and kills it after ten seconds. Does nothing when it is not running,
    // so it may follow kill() or another stop().
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // As a power cut or a crash would: no chance to close anything.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    ~PrivateFirebirdServer() { stop(); }

    quint16 port() const { return m_port; }
    QString folder() const { return m_dir.path(); }

private:
    // Shared by isql and the server, so both use the same root folder and keep their lock files
    // apart from an installed server's.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), m_dir.path() + QStringLiteral("/root"));
        env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.path() + QStringLiteral("/lock"));
        return env;
    }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
    }

    // Removed with the object, after the destructor's body has stopped the server that works in
    // it.
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
};
