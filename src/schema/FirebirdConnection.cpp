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
    const QString detail = errorText(db.lastError());
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    throw AppError(QString(), detail);
}

void FirebirdConnection::close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

QString FirebirdConnection::errorText(const QSqlError &error)
{
    // The driver joins the lines of the engine's status vector with " - "; some of them are
    // empty, and a failed connect may have only the driver's own text.
    const QString source =
        error.databaseText().trimmed().isEmpty() ? error.driverText() : error.databaseText();
    QStringList parts;
    for (const QString &part : source.split(QStringLiteral(" - "))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    return parts.join(QStringLiteral(" - "));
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
