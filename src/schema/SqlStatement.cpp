/*
 * Runs each statement through one prepare, bind and execute path and turns a failure of either
 * server step into a DatabaseError. A second path wraps the first in a loop and asks
 * OpenTransactions whether a lost connection may be replaced and the statement repeated. The value
 * helpers prepare arguments for binding, and an atomic counter shared by the threads records the
 * attempts.
 */
#include "SqlStatement.h"

#include "Decimal.h"
#include "EngineError.h"
#include "OpenTransactions.h"

#include <QDate>
#include <QSqlError>

#include <atomic>

namespace {
std::atomic<quint64> sent{0};
}

void SqlStatement::bind(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &v : values)
        query.addBindValue(v);
}

QSqlQuery SqlStatement::run(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                            Rows rows)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(rows == Rows::ForwardOnly);
    // Counted before prepare, so a rejected statement counts too, and one repeated after a
    // reconnect counts twice.
    ++sent;
    bool ok = q.prepare(sql);
    if (ok) {
        bind(q, values);
        ok = q.exec();
    }
    if (!ok)
        throw DatabaseError(q.lastError());
    return q;
}

QSqlQuery SqlStatement::runReconnecting(const std::function<QSqlDatabase()> &connection,
                                        const QString &sql, const QVariantList &values, Rows rows)
{
    for (int attempt = 0;; ++attempt) {
        QSqlDatabase db = connection();
        try {
            return run(db, sql, values, rows);
        } catch (const DatabaseError &e) {
            if (!e.isConnectionLost())
                throw;
            const bool inTransaction = OpenTransactions::on(db.connectionName()) > 0;
            // Inside a transaction the connection stays as it is: the transaction's guard
            // closes it when it ends, and its owner may run the whole change again.
            if (!inTransaction)
                db.close();
            // Lost on attempt 0 outside a transaction: the loop goes round and connection() is
            // asked again. Lost on attempt 1: thrown.
            if (inTransaction || attempt > 0)
                throw ConnectionLost(e.detail());
        }
    }
}

QVariant SqlStatement::num(const Decimal &d)
{
    return d.toString();
}

QVariant SqlStatement::text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s.trimmed();
}

QVariant SqlStatement::date(const QDate &d)
{
    // The null keeps the QDate type, so the driver still learns what kind of parameter it is.
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}

quint64 SqlStatement::statementsSent()
{
    return sent.load();
}
