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

QString AccountSetConnection::hostedKeyRefusedMessage()
{
    return QStringLiteral("云端服务器不接受当前的身份验证密匙：密匙不正确或已被停用，"
                          "请向软件服务商核对密匙。");
}

void AccountSetConnection::throwOpenFailure(const QString &prefix, const AppError &error,
                                            Credentials credentials)
{
    const auto *engine = dynamic_cast<const DatabaseError *>(&error);
    if (!engine) {
        // The program's own reason (a lock folder, a key that cannot be read) reads on directly.
        if (error.message().isEmpty())
            throw AppError(prefix + error.detail());
        throw AppError(prefix + error.message(), error.detail());
    }
    EngineErrorKind kind = engine->kind();
    // No server answering while a connection is being opened is not a lost connection.
    if (kind == EngineErrorKind::ConnectionLost)
        kind = EngineErrorKind::ServerUnreachable;
    const QString what =
        kind == EngineErrorKind::LoginFailed && credentials == Credentials::HostedKey
            ? hostedKeyRefusedMessage()
            : EngineError::message(kind);
    throw DatabaseError(kind, prefix + what, engine->detail(), engine->sqlCode(),
                        engine->engineCode());
}

void AccountSetConnection::open(const FirebirdTarget &target, const QString &failurePrefix,
                                Credentials credentials)
{
    FirebirdConnection::close(m_name);
    try {
        QSqlDatabase db = FirebirdConnection::open(m_name, target);
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    } catch (const AppError &e) {
        throwOpenFailure(failurePrefix, e, credentials);
    }
    // Objects a later version added (indexes, search tables) are made on the first opening; a
    // step that cannot be done now is logged and tried again next time.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    SchemaUpgrade::bringUpToDate(db);
    m_failurePrefix = failurePrefix;
    m_credentials = credentials;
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
            throwOpenFailure(m_failurePrefix, DatabaseError(db.lastError()), m_credentials);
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
