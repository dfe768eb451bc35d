/*
 * Runs statements through the Firebird client library in a transaction of its own on an open Qt
 * connection's attachment. execute, executeCount, firstRow and insertRows share one path: prepared
 * finds or prepares the statement, then run binds the values and executes it. Prepared statements
 * outlive the transaction in a process-wide map, kept by connection name and guarded by a mutex.
 * Work lasts only if commit succeeds; otherwise the destructor rolls it back. Engine errors leave
 * as Failure built from m_status, which must therefore be intact when fail is called.
 */
#include "DirectTransaction.h"

#include "FirebirdSqlda.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {
using FirebirdSqlda::Dialect;
using FirebirdSqlda::JulianDayOfDateZero;
using FirebirdSqlda::newSqlda;
using FirebirdSqlda::Sqlda;

// Writes an exact number as decimal text without passing through a double. With scale -2, 5 is
// padded to 005 and becomes 0.05, and -12345 becomes -123.45; with scale 0 the digits stay as they
// are.
QString scaledText(qint64 value, int scale)
{
    const bool negative = value < 0;
    // The magnitude as unsigned text; the most negative value has no positive counterpart.
    QString digits = QString::number(negative ? 0 - quint64(value) : quint64(value));
    const int decimals = -scale;
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}
} // namespace

// One statement prepared on an attachment, with the types the engine described for it; binding
// changes the types of the parameters, so the described ones are kept apart.
struct DirectTransaction::Prepared
{
    // Destroying a Prepared does not free this handle on the server; whoever discards one on a
    // live attachment has to drop the statement first.
    isc_stmt_handle statement = 0;
    int type = 0;
    Sqlda in;
    Sqlda out;
    std::vector<XSQLVAR> described;
};

namespace {
// The statements prepared on each connection, by connection name. A connection that was closed
// and opened again has a new attachment handle (the client library never hands out a handle
// twice), and its old statements died with the old attachment.
struct Attachment
{
    unsigned int handle = 0;
    std::map<QString, std::unique_ptr<DirectTransaction::Prepared>> statements;
};

std::mutex cacheMutex;

// Created on first use. Callers hold cacheMutex while they touch the map or an Attachment in it.
std::map<QString, Attachment> &attachments()
{
    static std::map<QString, Attachment> all;
    return all;
}
} // namespace

DirectTransaction::DirectTransaction(const QSqlDatabase &db, int lockTimeoutSeconds)
    : m_connectionName(db.connectionName()), m_mark(m_connectionName)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands out its attachment handle, whose type is the client library's integer.
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        throw Failure(QStringLiteral("没有连接到账套。"), 0, 0);
    m_db = *static_cast<const isc_db_handle *>(handle.constData());
    isc_tr_handle transaction = 0;
    isc_db_handle database = m_db;
    // The engine's default (read-write snapshot, waiting on locks), with the time-out added.
    const char tpb[] = {isc_tpb_version3,
                        isc_tpb_write,
                        isc_tpb_concurrency,
                        isc_tpb_wait,
                        isc_tpb_lock_timeout,
                        1,
                        char(qBound(1, lockTimeoutSeconds, 127))};
    // The time-out travels as a single byte, so 300 seconds is cut to 127. Zero or less sends no
    // parameter block at all, and the engine's defaults apply.
    const bool timed = lockTimeoutSeconds > 0;
    if (isc_start_transaction(m_status, &transaction, 1, &database, timed ? short(sizeof tpb) : 0,
                              timed ? tpb : nullptr))
        fail();
    m_transaction = transaction;
}

DirectTransaction::~DirectTransaction()
{
    // A handle that is still set means commit did not succeed, so the work is undone. This also
    // covers leaving a scope through an exception.
    if (m_transaction) {
        isc_tr_handle transaction = m_transaction;
        isc_rollback_transaction(m_status, &transaction);
    }
}

void DirectTransaction::commit()
{
    isc_tr_handle transaction = m_transaction;
    // If the commit fails, the handle and the mark are both kept, and the destructor still rolls
    // back. They are cleared only once the engine has confirmed.
    if (isc_commit_transaction(m_status, &transaction))
        fail();
    m_transaction = 0;
    m_mark.release();
}

void DirectTransaction::fail()
{
    const DatabaseError error = DatabaseError::fromStatus(m_status);
    throw Failure(error.detail(), error.sqlCode(), error.engineCode());
}

DirectTransaction::Prepared &DirectTransaction::prepared(const QString &sql)
{
    // Here the SQL text is its own key, so calls with the same text share one statement; values
    // belong in parameters, or each value would add another entry.
    return prepared(sql, [&] { return sql; });
}

// The key stands for the text: on a hit sqlOf is not called, so equal keys must always mean equal
// SQL. The returned reference survives later insertions, since the map owns each Prepared through
// a pointer, but ends when the connection gets a new attachment and its entries are cleared.
DirectTransaction::Prepared &DirectTransaction::prepared(const QString &key,
                                                         const std::function<QString()> &sqlOf)
{
    {
        // The lock covers only the lookup and is released before the server is asked, so a slow
        // prepare does not hold up other connections.
        std::lock_guard<std::mutex> lock(cacheMutex);
        Attachment &a = attachments()[m_connectionName];
        if (a.handle != m_db) {
            // Statements of a closed attachment are gone with it; nothing to free.
            a.statements.clear();
            a.handle = m_db;
        }
        const auto found = a.statements.find(key);
        if (found != a.statements.end())
            return *found->second;
    }

    auto p = std::make_unique<Prepared>();
    isc_db_handle database = m_db;
    isc_tr_handle transaction = m_transaction;
    if (isc_dsql_allocate_statement(m_status, &database, &p->statement))
        fail();
    const auto drop = [&] { isc_dsql_free_statement(m_status, &p->statement, DSQL_drop); };
    const QByteArray text = sqlOf().toUtf8();
    p->out = newSqlda(8);
    if (isc_dsql_prepare(m_status, &transaction, &p->statement, 0, text.constData(), Dialect,
                         p->out.get())) {
        // Dropping the statement writes to m_status too, so the prepare error is set aside and put
        // back before fail reads it.
        ISC_STATUS_ARRAY kept;
        std::memcpy(kept, m_status, sizeof kept);
        drop();
        std::memcpy(m_status, kept, sizeof kept);
        fail();
    }
    try {
        // Eight slots are a first guess for columns and, below, for parameters. A statement with
        // 12 needs a larger descriptor and a second describe, because the engine fills in no more
        // than there is room for.
        if (p->out->sqld > p->out->sqln) {
            p->out = newSqlda(p->out->sqld);
            if (isc_dsql_describe(m_status, &p->statement, Dialect, p->out.get()))
                fail();
        }
        p->in = newSqlda(8);
        if (isc_dsql_describe_bind(m_status, &p->statement, Dialect, p->in.get()))
            fail();
        if (p->in->sqld > p->in->sqln) {
            p->in = newSqlda(p->in->sqld);
            if (isc_dsql_describe_bind(m_status, &p->statement, Dialect, p->in.get()))
                fail();
        }
        // Copied before any bind, while the descriptor still holds the engine's own types.
        p->described.assign(p->in->sqlvar, p->in->sqlvar + p->in->sqld);
        char item = isc_info_sql_stmt_type;
        char info[16];
        if (isc_dsql_sql_info(m_status, &p->statement, 1, &item, sizeof info, info))
            fail();
        // The reply is the item byte, a two-byte length and then the value, which is why the value
        // starts at offset 3.
        if (info[0] == isc_info_sql_stmt_type) {
            const short length = short(isc_vax_integer(info + 1, 2));
            p->type = int(isc_vax_integer(info + 3, length));
        }
    } catch (...) {
        // The status needs no saving here: the Failure being rethrown already carries its message
        // and codes.
        drop();
        throw;
    }

    std::lock_guard<std::mutex> lock(cacheMutex);
    Attachment &a = attachments()[m_connectionName];
    auto &slot = a.statements[key];
    if (slot) // prepared meanwhile by another transaction of the same connection
        drop();
    else
        slot = std::move(p);
    return *slot;
}

// With a row list, the first row's values are appended to it; no match leaves it as it was.
// Statements that are not a select return right after execution and never touch the list.
void DirectTransaction::run(Prepared &p, const QVariantList &values, QVariantList *row)
{
    FirebirdSqlda::Parameters parameters;
    // Binding starts from the described types each time, because the descriptor still carries the
    // types of the previous call's values.
    parameters.bind(p.in.get(), p.described, values);

    isc_tr_handle transaction = m_transaction;
    ++s_sent;
    if (isc_dsql_execute(m_status, &transaction, &p.statement, Dialect, p.in.get()))
        fail();
    if (p.type != isc_info_sql_stmt_select)
        return;
    if (!row) {
        // The statement stays in the cache, and an open cursor would make its next execution fail.
        if (isc_dsql_free_statement(m_status, &p.statement, DSQL_close))
            fail();
        return;
    }

    // The first row, then the cursor is closed again.
    XSQLDA *out = p.out.get();
    const int columns = out->sqld;
    std::vector<QByteArray> cells(static_cast<size_t>(columns));
    std::vector<short> cellNulls(static_cast<size_t>(columns), 0);
    std::vector<int> scales(static_cast<size_t>(columns));
    // Asks the engine to convert each column into one of a few types, so the decoding below has
    // few cases. The added 1 marks the column nullable, which lets null be reported through the
    // indicator. The descriptor is cached with the changed types; a later run meets them here and
    // maps them to themselves, while sqlscale is left alone.
    for (int i = 0; i < columns; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        scales[size_t(i)] = v.sqlscale;
        const short type = short(v.sqltype & ~1);
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            v.sqltype = SQL_INT64 + 1;
            v.sqllen = 8;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            v.sqltype = SQL_DOUBLE + 1;
            v.sqllen = 8;
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            v.sqltype = SQL_VARYING + 1;
            break;
        case SQL_TYPE_DATE:
        case SQL_TIMESTAMP:
        case SQL_BOOLEAN:
            v.sqltype = short(type + 1);
            break;
        default:
            // Anything else arrives as text.
            v.sqltype = SQL_VARYING + 1;
            v.sqlsubtype = 0;
            v.sqllen = 64;
            break;
        }
        // The two extra bytes hold the length in front of a VARYING text. The buffers live only
        // for this call, so the pointers in the cached descriptor are set anew on every run.
        cells[size_t(i)].resize(v.sqllen + 2);
        v.sqldata = cells[size_t(i)].data();
        v.sqlind = &cellNulls[size_t(i)];
    }
    const ISC_STATUS fetched = isc_dsql_fetch(m_status, &p.statement, Dialect, out);
    if (fetched != 0 && fetched != 100) {
        // Closing the cursor overwrites m_status, so the fetch error is kept across it.
        ISC_STATUS_ARRAY kept;
        std::memcpy(kept, m_status, sizeof kept);
        isc_dsql_free_statement(m_status, &p.statement, DSQL_close);
        std::memcpy(m_status, kept, sizeof kept);
        fail();
    }
    // 100, no row found, skips this block but still reaches the close below.
    if (fetched == 0) {
        for (int i = 0; i < columns; ++i) {
            const XSQLVAR &v = out->sqlvar[i];
            if (cellNulls[size_t(i)] < 0) {
                row->append(QVariant());
                continue;
            }
            const char *cell = cells[size_t(i)].constData();
            switch (v.sqltype & ~1) {
            case SQL_INT64: {
                ISC_INT64 n;
                std::memcpy(&n, cell, sizeof n);
                // Numbers with decimals are handed over as text to stay exact; whole numbers go as
                // qint64.
                if (scales[size_t(i)] < 0)
                    row->append(scaledText(n, scales[size_t(i)]));
                else
                    row->append(qint64(n));
                break;
            }
            case SQL_DOUBLE: {
                double n;
                std::memcpy(&n, cell, sizeof n);
                row->append(n);
                break;
            }
            case SQL_VARYING: {
                quint16 length;
                std::memcpy(&length, cell, 2);
                row->append(QString::fromUtf8(cell + 2, length));
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE date;
                std::memcpy(&date, cell, sizeof date);
                row->append(QDate::fromJulianDay(qint64(date) + JulianDayOfDateZero));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP stamp;
                std::memcpy(&stamp, cell, sizeof stamp);
                // The time part counts ten-thousandths of a second, so dividing by 10 gives
                // milliseconds: 432000000 becomes 43200000, which is noon.
                row->append(QDateTime(
                    QDate::fromJulianDay(qint64(stamp.timestamp_date) + JulianDayOfDateZero),
                    QTime::fromMSecsSinceStartOfDay(int(stamp.timestamp_time / 10))));
                break;
            }
            case SQL_BOOLEAN:
                row->append(cell[0] != 0);
                break;
            }
        }
    }
    if (isc_dsql_free_statement(m_status, &p.statement, DSQL_close))
        fail();
}

// Asks for the counts of the statement's latest execution, so it has to follow run before the same
// statement is run again. It costs one more call, which s_sent counts.
int DirectTransaction::changedRows(Prepared &p)
{
    char item = isc_info_sql_records;
    char info[64];
    ++s_sent;
    if (isc_dsql_sql_info(m_status, &p.statement, 1, &item, sizeof info, info))
        fail();
    if (info[0] != isc_info_sql_records)
        return 0;
    int changed = 0;
    // Skips the item byte and the two-byte total length. Then come entries of a kind byte, a
    // two-byte length and a count, up to isc_info_end. Select counts are passed over: 3 rows
    // selected and 3 updated give 3.
    const char *at = info + 3;
    const char *end = info + sizeof info;
    while (at < end && *at != isc_info_end) {
        const char kind = *at++;
        const short length = short(isc_vax_integer(at, 2));
        at += 2;
        const int n = int(isc_vax_integer(at, length));
        at += length;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
            kind == isc_info_req_delete_count)
            changed += n;
    }
    return changed;
}

void DirectTransaction::execute(const QString &sql, const QVariantList &values)
{
    run(prepared(sql), values, nullptr);
}

int DirectTransaction::executeCount(const QString &sql, const QVariantList &values)
{
    Prepared &p = prepared(sql);
    run(p, values, nullptr);
    return changedRows(p);
}

QVariantList DirectTransaction::firstRow(const QString &sql, const QVariantList &values)
{
    // An empty list means that no row matched; a row of nulls still has one invalid QVariant per
    // column.
    QVariantList row;
    run(prepared(sql), values, &row);
    return row;
}

// Builds a block with 1 + rows * columns parameters. Two rows of two columns take N, P0_0, P0_1,
// P1_0 and P1_1, and insertRows must supply the values in exactly this order. Table and column
// names go into the text as they are, so they have to be valid identifiers.
QString DirectTransaction::insertBlock(const QString &table, const QStringList &columns, int rows)
{
    // Parameters take the types of their columns; N tells how many rows are used, the others
    // are left NULL and skipped.
    QString sql = QStringLiteral("EXECUTE BLOCK (N INTEGER = ?");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns.size(); ++c)
            sql += QStringLiteral(", P%1_%2 TYPE OF COLUMN %3.%4 = ?")
                       .arg(r)
                       .arg(c)
                       .arg(table, columns[c]);
    }
    sql += QStringLiteral(") AS BEGIN ");
    const QString names = columns.join(QStringLiteral(", "));
    for (int r = 0; r < rows; ++r) {
        QStringList params;
        for (int c = 0; c < columns.size(); ++c)
            params << QStringLiteral(":P%1_%2").arg(r).arg(c);
        sql += QStringLiteral("IF (N > %1) THEN INSERT INTO %2 (%3) VALUES (%4); ")
                   .arg(r)
                   .arg(table, names, params.join(QStringLiteral(", ")));
    }
    sql += QStringLiteral("END");
    return sql;
}

void DirectTransaction::insertRows(const QString &table, const QStringList &columns,
                                   const QList<QVariantList> &rows)
{
    qsizetype done = 0;
    while (done < rows.size()) {
        const qsizetype left = rows.size() - done;
        // Just two block sizes exist, so a table and column list needs at most two cached
        // statements. One row more than SmallBlockRows already takes the big block, with the
        // remaining rows left null.
        const int size = left > SmallBlockRows ? BigBlockRows : SmallBlockRows;
        const int used = int(qMin<qsizetype>(left, size));
        QVariantList values;
        values.reserve(1 + size * columns.size());
        values << used;
        for (int r = 0; r < size; ++r) {
            if (r < used) {
                const QVariantList &row = rows[done + r];
                // A row of another length would shift the values after it into the wrong
                // parameters. Blocks sent before the bad row stay in the transaction until it is
                // rolled back.
                if (row.size() != columns.size())
                    throw Failure(QStringLiteral("每行的值个数须与列数相同。"), 0, 0);
                values << row;
            } else {
                // Every parameter of the block needs a value, even for unused rows. With N = 3 the
                // test N > r holds for rows 0 to 2, so these nulls are never inserted.
                for (int c = 0; c < columns.size(); ++c)
                    values << QVariant();
            }
        }
        // Blocks are long texts: they are found by a short name and written only to prepare.
        const QString key = QStringLiteral("rows %1 x%2 %3")
                                .arg(table)
                                .arg(size)
                                .arg(columns.join(QLatin1Char(',')));
        run(prepared(key, [&] { return insertBlock(table, columns, size); }), values, nullptr);
        done += used;
    }
}
