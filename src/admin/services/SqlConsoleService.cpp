/*
 * Has the Firebird engine classify SQL text by preparing it, then runs it through Qt's SQL classes
 * as a query or as an update. Classification uses the native Firebird API in a read-only
 * transaction, separate from Qt's own but on the same attachment. A query passes two gates, its
 * kind and a trial fetch that shows whether it writes, before it is executed for the model. An
 * update passes one gate, which turns away transaction control, and is then executed and
 * committed. Every refusal or engine error leaves as an exception, so a normal return from either
 * path means the statement was executed.
 */
#include "SqlConsoleService.h"

#include "EngineError.h"

#include "AppError.h"
#include "FirebirdConnection.h"
#include "FirebirdSqlda.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>

namespace {
using FirebirdSqlda::Dialect;

// A read-only transaction on the account set's attachment with one statement prepared in it;
// nothing it runs can change data, and everything is rolled back and freed at the end.
class ReadOnlyStatement
{
public:
    ReadOnlyStatement(const QSqlDatabase &db, const QString &text)
    {
        // Another driver's handle has a different meta type, and the cast below would then read
        // foreign memory as a Firebird handle. A closed connection gives an invalid QVariant and
        // ends in the same error.
        const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
            throw AppError(QStringLiteral("没有连接到账套。"));
        // The attachment is borrowed: Qt's driver still owns it, so the destructor ends the
        // transaction but never detaches.
        m_db = *static_cast<const isc_db_handle *>(handle.constData());
        // Besides being read-only, the transaction sees a snapshot of the data and reports a lock
        // conflict at once instead of waiting for the other transaction.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency,
                                   isc_tpb_nowait};
        if (isc_start_transaction(m_status, &m_transaction, 1, &m_db, short(sizeof tpb), tpb))
            fail();
        if (isc_dsql_allocate_statement(m_status, &m_db, &m_statement))
            fail();
        const QByteArray sql = text.toUtf8();
        m_out = FirebirdSqlda::newSqlda(16);
        if (isc_dsql_prepare(m_status, &m_transaction, &m_statement, 0, sql.constData(), Dialect,
                             m_out.get()))
            fail();
        // The area has room for 16 columns at first, while sqld tells how many the statement
        // really returns. With 20 columns, 20 > 16, so a new area for 20 is made and described
        // again; without this step the columns past the sixteenth would have no descriptor.
        if (m_out->sqld > m_out->sqln) {
            m_out = FirebirdSqlda::newSqlda(m_out->sqld);
            if (isc_dsql_describe(m_status, &m_statement, Dialect, m_out.get()))
                fail();
        }
    }
    // The statement goes before the transaction it was prepared in. Handles still at zero were
    // never acquired and are skipped, and errors are dropped because a destructor must not throw.
    ~ReadOnlyStatement()
    {
        ISC_STATUS_ARRAY ignored;
        if (m_statement)
            isc_dsql_free_statement(ignored, &m_statement, DSQL_drop);
        if (m_transaction)
            isc_rollback_transaction(ignored, &m_transaction);
    }
    // A copy would hold the same raw handles and release them a second time.
    ReadOnlyStatement(const ReadOnlyStatement &) = delete;
    ReadOnlyStatement &operator=(const ReadOnlyStatement &) = delete;

    // Asks the engine for the type of the prepared statement. The reply is one item byte, a
    // two-byte length in little-endian order and then the value: with a length of 4, the type is
    // in info[3] to info[6].
    int type()
    {
        char item = isc_info_sql_stmt_type;
        char info[16];
        if (isc_dsql_sql_info(m_status, &m_statement, 1, &item, sizeof info, info))
            fail();
        // 0 is none of the engine's statement types, so kindOf files it under Other.
        if (info[0] != isc_info_sql_stmt_type)
            return 0;
        const short length = short(isc_vax_integer(info + 1, 2));
        return int(isc_vax_integer(info + 3, length));
    }

    // Runs the statement and fetches up to `rows` rows. False when the engine refused a write.
    bool runReadOnly(int rows)
    {
        // The descriptors in m_out point into these two vectors during the fetches. They are sized
        // once and must not grow afterwards, since reallocation would leave those pointers
        // dangling.
        std::vector<QByteArray> buffers(size_t(m_out->sqld));
        std::vector<short> nulls(size_t(m_out->sqld));
        for (int i = 0; i < m_out->sqld; ++i) {
            XSQLVAR &v = m_out->sqlvar[i];
            // Room for any column: a VARYING's length word, or the 8 bytes of a blob id.
            buffers[size_t(i)].resize(qMax<int>(v.sqllen, 8) + 2);
            v.sqldata = buffers[size_t(i)].data();
            v.sqlind = &nulls[size_t(i)];
        }
        // A write can be refused here or only at a later fetch, when a selectable procedure
        // reaches its changing statement, so both places end in refusedWrite.
        if (isc_dsql_execute(m_status, &m_transaction, &m_statement, Dialect, nullptr))
            return refusedWrite();
        for (int n = 0; n < rows; ++n) {
            const ISC_STATUS r = isc_dsql_fetch(m_status, &m_statement, Dialect, m_out.get());
            // 100 is the engine's code for "no more rows", not an error.
            if (r == 100)
                break;
            if (r)
                return refusedWrite();
        }
        return true;
    }

private:
    // Returns false only for the read-only refusal and throws for any other error. The status
    // vector is read as pairs of tag and value; a counted string takes three slots, so it needs
    // one extra step to keep the pairs aligned.
    bool refusedWrite()
    {
        // isc_read_only_trans: "attempted update during read-only transaction".
        for (const ISC_STATUS *s = m_status; *s != isc_arg_end; s += 2) {
            if (s[0] == isc_arg_gds && s[1] == isc_read_only_trans)
                return false;
            if (s[0] == isc_arg_cstring)
                ++s;
        }
        fail();
    }
    // The engine's text is what the console's user asked for: it follows the class's message
    // on the detail line.
    [[noreturn]] void fail()
    {
        throw DatabaseError::fromStatus(reinterpret_cast<const std::intptr_t *>(m_status));
    }

    // Each engine call overwrites this vector, so an error has to be examined before the next
    // call.
    ISC_STATUS_ARRAY m_status = {};
    isc_db_handle m_db = 0;
    isc_tr_handle m_transaction = 0;
    isc_stmt_handle m_statement = 0;
    FirebirdSqlda::Sqlda m_out;
};
} // namespace

// The text is only prepared, never executed, and its temporary transaction is rolled back when the
// local object goes out of scope.
SqlConsoleService::StatementKind SqlConsoleService::kindOf(const QString &text)
{
    ReadOnlyStatement statement(m_dm.database(), text);
    switch (statement.type()) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
        return StatementKind::Query;
    case isc_info_sql_stmt_insert:
        return StatementKind::Insert;
    case isc_info_sql_stmt_update:
        return StatementKind::Update;
    case isc_info_sql_stmt_delete:
        return StatementKind::Delete;
    case isc_info_sql_stmt_ddl:
        return StatementKind::Structure;
    case isc_info_sql_stmt_exec_procedure:
        return StatementKind::Execute;
    case isc_info_sql_stmt_set_generator:
        return StatementKind::Generator;
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_savepoint:
        return StatementKind::Transaction;
    default:
        return StatementKind::Other;
    }
}

// Really executes the text, though nothing can be written. A query that passes is therefore run
// twice: here for at most CheckedRows rows, then again for the model.
bool SqlConsoleService::queryWrites(const QString &text)
{
    ReadOnlyStatement statement(m_dm.database(), text);
    return !statement.runReadOnly(CheckedRows);
}

QString SqlConsoleService::describe(StatementKind kind)
{
    switch (kind) {
    case StatementKind::Query:
        return QStringLiteral("查询数据（SELECT）");
    case StatementKind::Insert:
        return QStringLiteral("插入数据（INSERT）");
    case StatementKind::Update:
        return QStringLiteral("修改数据（UPDATE）");
    case StatementKind::Delete:
        return QStringLiteral("删除数据（DELETE）");
    case StatementKind::Structure:
        return QStringLiteral("修改数据库结构（CREATE、ALTER、DROP 等）");
    case StatementKind::Execute:
        return QStringLiteral("执行存储过程或语句块（EXECUTE），可能修改数据");
    case StatementKind::Generator:
        return QStringLiteral("修改生成器的值（SET GENERATOR）");
    case StatementKind::Transaction:
        return QStringLiteral("事务控制（COMMIT、ROLLBACK 等）");
    case StatementKind::Other:
        break;
    }
    return QStringLiteral("其他命令");
}

void SqlConsoleService::query(QSqlQueryModel &model, const QString &text)
{
    // The old result goes first, so a statement that is refused or fails leaves an empty model and
    // not the rows of the previous query.
    model.clear();
    // The kind has to be known before queryWrites is called, because that call executes the
    // statement while this one merely prepares it.
    const StatementKind kind = kindOf(text.trimmed());
    if (kind != StatementKind::Query)
        throw AppError(
            QStringLiteral("“查询命令”只能执行返回数据的查询语句（SELECT）。\n该语句是") +
            describe(kind) + QStringLiteral("，请选择“更新命令”执行。"));
    if (queryWrites(text.trimmed()))
        throw AppError(
            QStringLiteral("该查询会修改数据，“查询命令”不能执行，\n请选择“更新命令”执行。"));
    QSqlQuery q = m_dm.query();
    if (!q.exec(text.trimmed()))
        throw DatabaseError(q.lastError());
    // The model fetches further rows only when the grid scrolls to them.
    model.setQuery(std::move(q));
    // The model has taken the query over, so an error while it fetches its first rows is found in
    // the model and not in q.
    if (model.lastError().isValid())
        throw DatabaseError(model.lastError());
}

// Drops a trailing carriage return and blank lines but keeps indentation: "UPDATE A\r\n\r\n  SET B
// = 1" becomes "UPDATE A\n  SET B = 1".
QString SqlConsoleService::updateText(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString kept = line;
        if (kept.endsWith(QLatin1Char('\r')))
            kept.chop(1);
        if (!kept.trimmed().isEmpty())
            lines << kept;
    }
    return lines.join(QLatin1Char('\n'));
}

void SqlConsoleService::update(const QString &text)
{
    // The console's own transaction holds the change: statements that end or start one would
    // leave it behind.
    if (kindOf(updateText(text)) == StatementKind::Transaction)
        throw AppError(
            QStringLiteral("不能在这里执行事务控制语句（COMMIT、ROLLBACK 等），每条更新命令"
                           "执行成功后会自动提交。"));
    Transaction transaction(m_dm.database());
    QSqlQuery q(m_dm.database());
    if (!q.exec(updateText(text)))
        throw DatabaseError(q.lastError());
    // Reached only when the statement succeeded; a failure has already left the function by
    // exception without committing.
    transaction.commit();
}
