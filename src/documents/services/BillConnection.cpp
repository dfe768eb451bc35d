#include "BillConnection.h"

#include "AccountSetConnection.h"

#include "DirectTransaction.h"
#include "EngineError.h"
#include "SqlStatement.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>

BillConnection::BillConnection(Tdm &dm, const QString &connectionName)
    : m_dm(dm), m_connectionName(connectionName)
{}

QSqlDatabase BillConnection::database()
{
    if (m_connectionName.isEmpty())
        return m_dm.database();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid())
        throw AppError(QStringLiteral("没有连接到账套。"));
    // A connection closed after it was lost is opened again here.
    if (!db.isOpen() && !db.open())
        AccountSetConnection::throwOpenFailure(QStringLiteral("连接到远程服务器失败。"),
                                               DatabaseError(db.lastError()));
    return db;
}

QSqlQuery BillConnection::exec(const QString &sql, const QVariantList &values)
{
    // Inside a change a lost connection fails the change, which transact() runs again; a single
    // read outside one reconnects and runs once more.
    return SqlStatement::runReconnecting(
        [this] {
            ++s_sent;
            return database();
        },
        sql, values);
}

int BillConnection::execCount(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).numRowsAffected();
}

QString BillConnection::nextCode(const QString &table, const QString &field, const QString &prefix)
{
    ++s_sent;
    return m_dm.GetBillCode(table, field, prefix);
}

QString BillConnection::nextCode(DirectTransaction &tr, const QString &table, const QString &field,
                                 const QString &prefix)
{
    return m_dm.GetBillCode(table, field, prefix, [&](const QString &sql, const QString &stem) {
        const QVariantList row = tr.firstRow(sql, {stem});
        return row.isEmpty() ? QString() : row.first().toString();
    });
}

quint64 BillConnection::statementsSent()
{
    return s_sent.load() + DirectTransaction::statementsSent();
}

void BillConnection::closeConnection()
{
    QSqlDatabase::database(m_connectionName.isEmpty() ? Tdm::ConnectionName : m_connectionName,
                           false)
        .close();
}

void BillConnection::runChange(const std::function<void(bool &committing)> &attempt)
{
    bool reconnected = false;
    for (int run = 1;; ++run) {
        bool committing = false;
        try {
            attempt(committing);
            return;
        } catch (const DatabaseError &e) {
            if (e.isConnectionLost()) {
                closeConnection();
                // Whether the server committed before the connection went is unknown: never
                // run the change a second time on a guess.
                if (committing)
                    throw DatabaseError(EngineErrorKind::ConnectionLost,
                                        Transaction::commitUnknownMessage(), e.detail(),
                                        e.sqlCode(), e.engineCode());
                // Lost before the commit was asked for: nothing of the change is stored. One
                // more run on a new connection; a server still down is reported by database()
                // as a failed connection.
                if (reconnected)
                    throw ConnectionLost(e.detail());
                reconnected = true;
                continue;
            }
            // Another workstation got in between: the transaction is rolled back by now, and a
            // new one sees the other workstation's work.
            if (!e.isConcurrentChange())
                throw;
            ++s_retriedConflicts;
            if (run >= MaxAttempts)
                throw AppError(e.message(), e.detail());
            // Desks that met on the same next code or the same note would meet again at once if
            // they all ran again at the same moment: from the second run on each waits a random
            // few milliseconds, longer the more often it lost, so that one of them gets through.
            if (run > 1)
                QThread::msleep(
                    QRandomGenerator::global()->bounded(1u, 1u + qMin(10u * run, 150u)));
        }
    }
}

void BillConnection::transact(const std::function<void()> &change)
{
    runChange([&](bool &committing) {
        Transaction tr(database());
        change();
        committing = true;
        tr.commit();
    });
}

void BillConnection::transactDirect(const std::function<void(DirectTransaction &)> &change)
{
    runChange([&](bool &committing) {
        DirectTransaction tr(database(), LockTimeoutSeconds);
        change(tr);
        committing = true;
        tr.commit();
    });
}

QString BillConnection::exactNumber(const QString &expression, const QString &as)
{
    return QStringLiteral("CAST(%1 AS VARCHAR(24)) AS %2").arg(expression, as);
}

QVariant BillConnection::num(const Decimal &d)
{
    return SqlStatement::num(d);
}

QVariant BillConnection::text(const QString &s)
{
    return SqlStatement::text(s);
}

QVariant BillConnection::date(const QDate &d)
{
    return SqlStatement::date(d);
}
