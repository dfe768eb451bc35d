/*
 * Opens a uniquely named catalogue connection on construction, runs prepared statements on it and
 * removes it on destruction. The two schema checks go through the same exec() and so fail with the
 * same AppError. A query it returns should be finished with before the object goes.
 */
#include "CatalogueConnection.h"

#include "AppError.h"
#include "FirebirdConnection.h"
#include "ServerConfig.h"

#include <QSqlError>
#include <QUuid>

CatalogueConnection::CatalogueConnection(const ServerConfig &config)
    : m_name(QStringLiteral("qcsale-catalogue-") +
             QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    try {
        m_db = FirebirdConnection::open(m_name, config.target(QStringLiteral("Mutildb.FDB")));
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("连接到账套管理文件失败。"), e.detail());
    }
}

CatalogueConnection::~CatalogueConnection()
{
    // The handle is dropped first, because Qt warns when a connection is removed while a copy of
    // it is still held.
    m_db = QSqlDatabase();
    FirebirdConnection::close(m_name);
}

QSqlQuery CatalogueConnection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        throw AppError(QStringLiteral("账套管理文件操作失败："),
                       FirebirdConnection::errorText(q.lastError()));
    return q;
}

bool CatalogueConnection::hasColumn(const QString &table, const QString &column)
{
    // Firebird stores unquoted identifiers in upper case, so both names must be given that way to
    // match.
    QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                      "RDB$RELATION_NAME=? AND RDB$FIELD_NAME=?"),
                       {table, column});
    return q.next() && q.value(0).toInt() > 0;
}

bool CatalogueConnection::hasRelation(const QString &name)
{
    // RDB$RELATIONS lists views as well as tables, so a view of that name also counts.
    QSqlQuery q = exec(
        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?"), {name});
    return q.next() && q.value(0).toInt() > 0;
}
