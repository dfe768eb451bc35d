/*
 * Builds a single CREATE DATABASE statement from the target and runs it through the client
 * library, which leaves the new database attached, so a detach follows. If either call fails, an
 * AppError carries the engine's text.
 */
#include "FirebirdDatabaseFile.h"

#include "AppError.h"
#include "EngineError.h"
#include "FirebirdConnection.h"

#include <QFile>

#include <ibase.h>

namespace {

// A text inside single quotes, inner quotes doubled.
QByteArray quoted(const QByteArray &text)
{
    QByteArray result = text;
    result.replace('\'', "''");
    return '\'' + result + '\'';
}

// Host srv, port 3051 and path /d/a.fdb give srv/3051:/d/a.fdb; with port 0 the result is
// srv:/d/a.fdb.
QByteArray databaseName(const FirebirdTarget &target)
{
    const QByteArray path = QFile::encodeName(target.database);
    if (target.isEmbedded())
        return path;
    QByteArray name = target.host.toUtf8();
    if (target.port > 0)
        name += '/' + QByteArray::number(target.port);
    return name + ':' + path;
}

} // namespace

void FirebirdDatabaseFile::create(const FirebirdTarget &target)
{
    FirebirdConnection::prepareEnvironment();
    QByteArray sql = "CREATE DATABASE " + quoted(databaseName(target));
    if (!target.user.isEmpty())
        sql += " USER " + quoted(target.user.toUtf8());
    if (!target.password.isEmpty())
        sql += " PASSWORD " + quoted(target.password.toUtf8());
    sql += " PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8";

    ISC_STATUS_ARRAY status = {};
    // Both handles start at zero because nothing is attached yet; the statement itself fills in
    // db, which the detach below needs.
    isc_db_handle db = 0;
    isc_tr_handle transaction = 0;
    if (isc_dsql_execute_immediate(status, &db, &transaction, 0, sql.constData(), 3, nullptr))
        throw AppError(QStringLiteral("建立数据库文件失败。"), EngineError::statusText(status));
    if (isc_detach_database(status, &db))
        throw AppError(QStringLiteral("建立数据库文件失败。"), EngineError::statusText(status));
}
