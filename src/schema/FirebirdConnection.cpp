#include "FirebirdConnection.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QStringList>

#include <unistd.h>

QSqlDatabase FirebirdConnection::open(const QString &connectionName, const FirebirdTarget &target)
{
    prepareEnvironment();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.setDatabaseName(target.database);
    if (!target.isEmbedded()) {
        db.setHostName(target.host);
        if (target.port > 0)
            db.setPort(target.port);
    }
    db.setUserName(target.user);
    db.setPassword(target.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (db.open())
        return db;
    const DatabaseError error(db.lastError());
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    // No server answering while opening is not a lost connection.
    const EngineErrorKind kind = error.kind() == EngineErrorKind::ConnectionLost
                                     ? EngineErrorKind::ServerUnreachable
                                     : error.kind();
    throw DatabaseError(kind, QString(), error.detail(), error.sqlCode(), error.engineCode());
}

void FirebirdConnection::close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

void FirebirdConnection::prepareEnvironment()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    // The default lock folder of an installed server belongs to the firebird group, where an
    // ordinary user's embedded engine cannot work.
    const QString lockDir =
        QDir::tempPath() + QStringLiteral("/qcsale-firebird-") + QString::number(::getuid());
    QDir().mkpath(lockDir);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
}
