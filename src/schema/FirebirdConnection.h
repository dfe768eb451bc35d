#pragma once

#include "AppError.h"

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

// The connection to the database server went away (server restarted, network cut). The
// connection has been closed, so the next use opens it again.
class ConnectionLost : public AppError
{
public:
    using AppError::AppError;
};

// Opens QtSql connections to Firebird databases with the settings every connection of the
// program shares.
class FirebirdConnection
{
public:
    // Opens a QIBASE connection under the given name, with UTF8 as the connection character set.
    // On failure the connection is removed again and AppError is thrown with an empty message
    // and the driver's text as detail, so that the caller can put its own message in front.
    static QSqlDatabase open(const QString &connectionName, const FirebirdTarget &target);
    // Closes and removes the named connection; does nothing when there is none.
    static void close(const QString &connectionName);
    // The database's own message of an error, without empty parts.
    static QString errorText(const QSqlError &error);
    // Whether the error means that the connection itself is gone (Firebird's SQL code -902 with a
    // network message), rather than that the statement failed.
    static bool isConnectionLost(const QSqlError &error);
    static bool isConnectionLostText(const QString &text);
    // Points the embedded engine at a lock folder of this user's own, unless FIREBIRD_LOCK is
    // already set. Safe to call any number of times; must run before the first embedded use.
    // Throws AppError (the reason as detail) when the folder exists but is not the user's own.
    static void prepareEnvironment();
    // The folder prepareEnvironment chooses: "qcsale-firebird" in the user's runtime folder
    // (XDG_RUNTIME_DIR), else "qcsale-firebird-<uid>" in the temporary folder.
    static QString lockFolder();
};
