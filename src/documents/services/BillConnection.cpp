#include "BillConnection.h"

#include "Decimal.h"

#include <QDate>

#include "AppError.h"
#include "DirectTransaction.h"
#include "FirebirdConnection.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QSqlError>

namespace {
// Failures that mean another workstation got in between; the change is worth running again.
// The driver reports Firebird's SQL code or its status code depending on the version, so both
// are recognised, and the message as a last resort.
enum class Failure
{
    Other,
    DuplicateKey,
    ConcurrentUpdate
};

Failure classify(const QString &code, const QString &text)
{
    static const QStringList duplicate = {QStringLiteral("-803"), QStringLiteral("335544665"),
                                          QStringLiteral("335544349")};
    static const QStringList concurrent = {QStringLiteral("-913"), QStringLiteral("335544336"),
                                           QStringLiteral("335544451"),
                                           QStringLiteral("335544345")};
    if (duplicate.contains(code) ||
        text.contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive))
        return Failure::DuplicateKey;
    if (concurrent.contains(code) ||
        text.contains(QLatin1String("update conflicts"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive))
        return Failure::ConcurrentUpdate;
    return Failure::Other;
}

Failure classify(const QSqlError &error)
{
    return classify(error.nativeErrorCode(), error.databaseText() + error.driverText());
}

Failure classify(const DirectTransaction::Failure &error)
{
    const Failure bySqlCode = classify(QString::number(error.sqlCode()), error.detail());
    return bySqlCode != Failure::Other ? bySqlCode
                                       : classify(QString::number(error.engineCode()), QString());
}

// Thrown by exec() for a failure worth a second run; caught by transact().
class ConcurrentChange : public AppError
{
public:
    using AppError::AppError;
};
} // namespace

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
        throw AppError(QStringLiteral("连接到远程服务器失败。"),
                       FirebirdConnection::errorText(db.lastError()));
    return db;
}

QSqlQuery BillConnection::exec(const QString &sql, const QVariantList &values)
{
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(database());
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        ++s_sent;
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok)
            return q;
        const QSqlError error = q.lastError();
        const QString text = FirebirdConnection::errorText(error);
        if (FirebirdConnection::isConnectionLost(error)) {
            // Inside a change the whole change runs again (transact); a single read outside one
            // reconnects and runs once more. Either way the dead connection is closed.
            if (Transaction::active() == 0) {
                q = QSqlQuery();
                QSqlDatabase::database(
                    m_connectionName.isEmpty() ? Tdm::ConnectionName : m_connectionName, false)
                    .close();
                if (attempt == 0)
                    continue;
            }
            throw ConnectionLost(QStringLiteral("与服务器的连接已断开。"), text);
        }
        if (classify(error) != Failure::Other)
            throw ConcurrentChange(QString(), text);
        throw AppError(QString(), text);
    }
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

void BillConnection::transact(const std::function<void()> &change)
{
    bool reconnected = false;
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tr(database());
            change();
            tr.commit();
            return;
        } catch (const ConcurrentChange &e) {
            // The transaction is rolled back by now; a new one sees the other workstation's work.
            ++s_retriedConflicts;
            if (attempt >= MaxAttempts)
                throw AppError(e.message(), e.detail());
        } catch (const ConnectionLost &) {
            // Lost before the commit was asked for: nothing of the change is stored, and the
            // guard has closed the dead connection. One more run on a new connection; a server
            // still down is reported by database() as a failed connection.
            QSqlDatabase::database(
                m_connectionName.isEmpty() ? Tdm::ConnectionName : m_connectionName, false)
                .close();
            if (reconnected)
                throw;
            reconnected = true;
        }
    }
}

void BillConnection::transactDirect(const std::function<void(DirectTransaction &)> &change)
{
    const auto lost = [](const DirectTransaction::Failure &e) {
        static const QList<long> codes = {335544721, 335544726, 335544727,
                                          335544741, 335544856, 335544528};
        return e.sqlCode() == -902 || codes.contains(e.engineCode()) ||
               FirebirdConnection::isConnectionLostText(e.detail());
    };
    bool reconnected = false;
    for (int attempt = 1;; ++attempt) {
        bool committing = false;
        try {
            try {
                DirectTransaction tr(database());
                change(tr);
                committing = true;
                tr.commit();
                return;
            } catch (const DirectTransaction::Failure &e) {
                if (lost(e)) {
                    QSqlDatabase::database(
                        m_connectionName.isEmpty() ? Tdm::ConnectionName : m_connectionName, false)
                        .close();
                    // Whether the server committed before the connection went is unknown:
                    // never run the change a second time on a guess.
                    if (committing)
                        throw AppError(QStringLiteral("与服务器的连接在保存时断开，不能确定这次修改"
                                                      "是否已经保存，请刷新后查看。"),
                                       e.detail());
                    throw ConnectionLost(QStringLiteral("与服务器的连接已断开。"), e.detail());
                }
                if (classify(e) != Failure::Other)
                    throw ConcurrentChange(QString(), e.detail());
                throw;
            }
        } catch (const ConcurrentChange &e) {
            // Rolled back by now; a new transaction sees the other workstation's work.
            ++s_retriedConflicts;
            if (attempt >= MaxAttempts)
                throw AppError(e.message(), e.detail());
        } catch (const ConnectionLost &) {
            // Lost before the commit was asked for: nothing of the change is stored. One more
            // run on a new connection; a server still down is reported by database().
            if (reconnected)
                throw;
            reconnected = true;
        }
    }
}

QVariant BillConnection::num(const Decimal &d)
{
    return d.toString();
}

QVariant BillConnection::text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s.trimmed();
}

QVariant BillConnection::date(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}
