/*
 * Opens a read-only snapshot transaction on a Qt connection's Firebird attachment and streams
 * query results to a callback. run prepares, binds, executes and fetches one statement, reusing a
 * single set of buffers for the whole result; a Row is a thin view of those buffers whose
 * accessors decode a cell on request. The transaction starts in the constructor and ends with the
 * object, so queries that must agree have to share one DirectQuery.
 */
#include "DirectQuery.h"

#include "EngineError.h"
#include "FirebirdSqlda.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
using FirebirdSqlda::Dialect;
using FirebirdSqlda::JulianDayOfDateZero;
using FirebirdSqlda::newSqlda;
using FirebirdSqlda::Sqlda;

// Row holds the descriptor as an untyped pointer, which keeps the client library's types out of
// the header. The index must lie below the column count; it is not checked.
const XSQLVAR &column(const void *columns, int i)
{
    return static_cast<const XSQLDA *>(columns)->sqlvar[i];
}
} // namespace

DirectQuery::DirectQuery(const QSqlDatabase &db) : m_mark(db.connectionName())
{
    // The handle's type is compared before the cast, so a connection of another driver ends in the
    // error below instead of being read as a Firebird handle.
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        throw AppError(QStringLiteral("没有连接到账套。"));
    m_db = *static_cast<const isc_db_handle *>(handle.constData());
    // A read-only snapshot: the queries agree with each other and hold up no writer.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
    isc_tr_handle transaction = 0;
    isc_db_handle database = m_db;
    if (isc_start_transaction(m_status, &transaction, 1, &database, short(sizeof tpb), tpb))
        fail();
    m_transaction = transaction;
}

DirectQuery::~DirectQuery()
{
    // Nothing was written, so the commit merely ends the snapshot.
    isc_tr_handle transaction = m_transaction;
    if (transaction)
        isc_commit_transaction(m_status, &transaction);
}

void DirectQuery::fail()
{
    throw DatabaseError::fromStatus(m_status);
}

void DirectQuery::run(const QString &sql, const QVariantList &values,
                      const std::function<void(const Row &)> &onRow)
{
    isc_db_handle database = m_db;
    isc_tr_handle transaction = m_transaction;
    isc_stmt_handle statement = 0;
    if (isc_dsql_allocate_statement(m_status, &database, &statement))
        fail();
    // Frees the statement on every way out, including an exception from the callback. Its own
    // status array leaves m_status untouched.
    struct Drop
    {
        isc_stmt_handle &statement;
        ~Drop()
        {
            ISC_STATUS_ARRAY ignored;
            isc_dsql_free_statement(ignored, &statement, DSQL_drop);
        }
    } drop{statement};

    const QByteArray text = sql.toUtf8();
    Sqlda out = newSqlda(16);
    if (isc_dsql_prepare(m_status, &transaction, &statement, 0, text.constData(), Dialect,
                         out.get()))
        fail();
    // sqld is the number of columns, sqln the room for them: 20 columns do not fit the 16 slots,
    // so a descriptor of 20 is made and described again.
    if (out->sqld > out->sqln) {
        out = newSqlda(out->sqld);
        if (isc_dsql_describe(m_status, &statement, Dialect, out.get()))
            fail();
    }

    Sqlda in = newSqlda(qMax(1, int(values.size())));
    if (isc_dsql_describe_bind(m_status, &statement, Dialect, in.get()))
        fail();
    if (in->sqld > in->sqln) {
        in = newSqlda(in->sqld);
        if (isc_dsql_describe_bind(m_status, &statement, Dialect, in.get()))
            fail();
    }
    const std::vector<XSQLVAR> described(in->sqlvar, in->sqlvar + in->sqld);
    FirebirdSqlda::Parameters parameters;
    parameters.bind(in.get(), described, values);

    // Output buffers in the types the engine described.
    const int count = out->sqld;
    std::vector<std::vector<char>> buffers(static_cast<size_t>(count));
    std::vector<short> outNulls(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        const int type = v.sqltype & ~1;
        size_t size = size_t(v.sqllen);
        // A VARCHAR cell is a two-byte length followed by the text, so 30 bytes of text need 32.
        if (type == SQL_VARYING)
            size += sizeof(short);
        buffers[size_t(i)].assign(qMax<size_t>(size, 8), 0);
        v.sqldata = buffers[size_t(i)].data();
        v.sqlind = &outNulls[size_t(i)];
    }

    if (isc_dsql_execute(m_status, &transaction, &statement, Dialect,
                         in->sqld == 0 ? nullptr : in.get()))
        fail();
    Row row;
    row.m_columns = out.get();
    for (;;) {
        // 100 means the end of the rows, not an error. The next fetch overwrites the same buffers,
        // so text kept beyond the callback must be copied.
        const ISC_STATUS fetched = isc_dsql_fetch(m_status, &statement, Dialect, out.get());
        if (fetched == 100)
            break;
        if (fetched != 0)
            fail();
        onRow(row);
    }
}

bool DirectQuery::Row::isNull(int i) const
{
    const XSQLVAR &v = column(m_columns, i);
    // The lowest bit of sqltype marks a nullable column; the indicator is consulted only then.
    return (v.sqltype & 1) && *v.sqlind < 0;
}

std::string_view DirectQuery::Row::text(int i) const
{
    const XSQLVAR &v = column(m_columns, i);
    if (isNull(i))
        return {};
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        short length = 0;
        std::memcpy(&length, v.sqldata, sizeof length);
        return std::string_view(v.sqldata + sizeof(short), size_t(length));
    }
    case SQL_TEXT:
        // CHAR values are padded with blanks to the full column length, and the padding stays in
        // the result.
        return std::string_view(v.sqldata, size_t(v.sqllen));
    default:
        throw AppError(QString(), QStringLiteral("第 %1 列不是文字。").arg(i + 1));
    }
}

qint64 DirectQuery::Row::scaled(int i) const
{
    // A NUMERIC(9,2) of 12.34 gives 1234, with scale returning -2. Null gives 0 as well, so ask
    // isNull where the two differ.
    const XSQLVAR &v = column(m_columns, i);
    if (isNull(i))
        return 0;
    switch (v.sqltype & ~1) {
    case SQL_INT64: {
        ISC_INT64 n = 0;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    case SQL_LONG: {
        ISC_LONG n = 0;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    case SQL_SHORT: {
        short n = 0;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    default:
        throw AppError(QString(), QStringLiteral("第 %1 列不是定点数。").arg(i + 1));
    }
}

int DirectQuery::Row::scale(int i) const
{
    return column(m_columns, i).sqlscale;
}

QDate DirectQuery::Row::date(int i) const
{
    const XSQLVAR &v = column(m_columns, i);
    if (isNull(i))
        return QDate();
    if ((v.sqltype & ~1) != SQL_TYPE_DATE)
        throw AppError(QString(), QStringLiteral("第 %1 列不是日期。").arg(i + 1));
    ISC_DATE d = 0;
    std::memcpy(&d, v.sqldata, sizeof d);
    // Firebird counts days from 17 November 1858; its day 51544 becomes 1 January 2000.
    return QDate::fromJulianDay(qint64(d) + JulianDayOfDateZero);
}
