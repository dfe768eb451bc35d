#include "AccountSetConnection.h"

#include "AppError.h"
#include "EngineError.h"
#include "FirebirdConnection.h"
#include "OpenTransactions.h"
#include "PageRows.h"
#include "SchemaUpgrade.h"
#include "SqlStatement.h"

#include <QSqlError>

AccountSetConnection::AccountSetConnection(QString connectionName)
    : m_name(std::move(connectionName))
{}

AccountSetConnection::~AccountSetConnection()
{
    close();
}

void AccountSetConnection::open(const FirebirdTarget &target, const QString &failurePrefix)
{
    FirebirdConnection::close(m_name);
    try {
        QSqlDatabase db = FirebirdConnection::open(m_name, target);
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    } catch (const AppError &e) {
        throw AppError(failurePrefix, e.detail().isEmpty() ? e.message() : e.detail());
    }
    // Objects a later version added (indexes, search tables) are made on the first opening; a
    // step that cannot be done now is logged and tried again next time.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    SchemaUpgrade::bringUpToDate(db);
    m_failurePrefix = failurePrefix;
    m_offline = false;
    // Another account set may have other columns under the same query text.
    m_pageColumns.clear();
}

void AccountSetConnection::close()
{
    FirebirdConnection::close(m_name);
}

QSqlDatabase AccountSetConnection::database()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (m_offline || !db.isOpen()) {
        if (!db.isValid())
            throw AppError(QStringLiteral("没有连接到账套。"));
        db.close();
        if (!db.open())
            throw AppError(m_failurePrefix, EngineError::text(db.lastError()));
        m_offline = false;
    }
    return db;
}

QSqlQuery AccountSetConnection::query()
{
    QSqlQuery q(database());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

QSqlQuery AccountSetConnection::exec(const QString &sql, const QVariantList &values)
{
    return SqlStatement::runReconnecting([this] { return database(); }, sql, values);
}

void AccountSetConnection::page(RecordSetModel &model, const QString &sql, int pageIndex,
                                int pageSize)
{
    try {
        QSqlQuery q = exec(PageRows(sql, pageIndex, pageSize));
        // The driver reads the columns' descriptions from the catalogue, several queries each
        // time: every page of a query has the same columns, so they are read once per text.
        const QString key = sql.trimmed();
        auto known = m_pageColumns.constFind(key);
        if (known == m_pageColumns.constEnd()) {
            if (m_pageColumns.size() >= 200)
                m_pageColumns.clear();
            known = m_pageColumns.insert(key, RecordSetModel::Columns::of(q));
        }
        model.load(q, *known);
    } catch (const AppError &) {
        model.clear();
        throw;
    }
}

void AccountSetConnection::tick()
{
    ++m_idleTicks;
    if (m_idleTicks < IdleTicks || m_offline)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid() || !db.isOpen())
        return;
    // Closing inside a transaction would roll its work back, and its commit would then fail.
    if (OpenTransactions::on(m_name) > 0)
        return;
    db.close();
    m_offline = true;
}
