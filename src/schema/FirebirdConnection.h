#pragma once

#include "EngineError.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// Where a Firebird database lives and how to log in to it.
struct FirebirdTarget
{
    // The plain file path for the embedded engine, or the path on the server.
    QString database;
    // Empty for the embedded engine.
    QString host;
    // 0 for the server's default port.
    int port = 0;
    QString user = QStringLiteral("SYSDBA");
    QString password;

    bool isEmbedded() const { return host.isEmpty(); }
};

// Opens QtSql connections to Firebird databases with the settings every connection of the
// program shares.
class FirebirdConnection
{
public:
    // Opens a QIBASE connection under the given name, with UTF8 as the connection character set.
    // On failure the connection is removed again and DatabaseError is thrown with an empty
    // message and the driver's text as detail, so that the caller can put its own message in
    // front; its kind tells a refused login, an unreachable server and a missing file apart.
    static QSqlDatabase open(const QString &connectionName, const FirebirdTarget &target);
    // Closes and removes the named connection; does nothing when there is none.
    static void close(const QString &connectionName);
    // Closes and removes every connection of the process, whatever its name.
    static void closeAll();
    // Ends the Firebird library's work in this process once: every connection closed, then the
    // engine's threads and shared files released. Runs at the end of the program while the
    // application object still lives; afterwards nothing may attach or detach again (the
    // library's own exit handler would otherwise detach after the engine has gone and never
    // return). Calling it again does nothing.
    static void shutdownEngine();
    // The database's own message of an error, without empty parts (EngineError::text).
    static QString errorText(const QSqlError &error) { return EngineError::text(error); }
    // Whether the error means that the connection itself is gone rather than that the statement
    // failed (EngineError::classify).
    static bool isConnectionLost(const QSqlError &error)
    {
        return EngineError::classify(error) == EngineErrorKind::ConnectionLost;
    }
    // Points the embedded engine at a lock folder this user can write, unless FIREBIRD_LOCK is
    // already set. Safe to call any number of times; must run before the first embedded use.
    // Throws AppError (the reason as detail) when the folder exists but is not the user's own.
    static void prepareEnvironment();
    // The folder prepareEnvironment chooses: "qcsale-firebird" in the user's runtime folder
    // (XDG_RUNTIME_DIR), else "qcsale-firebird-<uid>" in the temporary folder.
    static QString lockFolder();
};
