/*
 * Drives Firebird's C API inside one transaction, started by the constructor and ended by commit()
 * or the destructor. Each public call that runs SQL gets its statement from prepared(), which
 * prepares it on a cache miss, and hands it to run(), which binds, executes and, for a query,
 * fetches one row. Prepared statements outlive the transaction in a process-wide map keyed by
 * connection name, and are forgotten once that connection shows a new attachment handle. The API
 * calls report into the one m_status, so fail() has to read it before another call overwrites it.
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

// Expects the type with its lowest bit cleared: in an XSQLVAR that bit only says whether the value
// may be NULL.
bool isText(short type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

// Turns a scaled integer into exact decimal text without going through a double: 1234 with scale
// -2 gives "12.34".
QString scaledText(qint64 value, int scale)
{
    const bool negative = value < 0;
    // The magnitude as unsigned text; the most negative value has no positive counterpart.
    QString digits = QString::number(negative ? 0 - quint64(value) : quint64(value));
    const int decimals = -scale;
    if (decimals > 0) {
        // Pads so that one digit is left before the point: for -5 with scale -2, "5" becomes
        // "005", then "0.05", and the sign makes it "-0.05".
        if (digits.size() <= decimals)
            digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}
// The number written as text (digits with an optional sign and decimal point) as an integer
// scaled by 10^-scale; false when the text is no such number, has more decimals than the scale
// keeps, or is too large.
bool scaledValue(const QString &text, int scale, ISC_INT64 &result)
{
    const int decimals = -scale;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    quint64 value = 0;
    int digits = 0;
    // -1 means no point seen yet; from the point on it counts the decimals. A second point
    // therefore fails the digit test below and the text is refused.
    int fraction = -1;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (fraction >= 0 && ++fraction > decimals)
            return false;
        // Up to 2^59, multiplying by ten and adding a digit still fits a signed 64-bit integer, so
        // neither the sum nor the later negation can overflow. The limit is a little stricter than
        // the type itself.
        if (value > (quint64(1) << 59))
            return false;
        value = value * 10 + quint64(c.unicode() - '0');
        ++digits;
    }
    if (digits == 0)
        return false;
    // Fills up the decimals that were not written: "12.5" with scale -2 arrives here as 125 with
    // one decimal and leaves as 1250. "12" is multiplied twice and gives 1200.
    for (int k = qMax(fraction, 0); k < decimals; ++k) {
        if (value > (quint64(1) << 59))
            return false;
        value *= 10;
    }
    result = negative ? -ISC_INT64(value) : ISC_INT64(value);
    return true;
}
} // namespace

// One statement prepared on an attachment, with the types the engine described for it; binding
// changes the types of the parameters, so the described ones are kept apart.
struct DirectTransaction::Prepared
{
    isc_stmt_handle statement = 0;
    int type = 0;
    Sqlda in;
    Sqlda out;
    // Copy of the input descriptors as first described; run() starts from it each time because it
    // overwrites the ones in `in`.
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

// Guards attachments(). It is held for lookups and insertions, not while a statement is being
// prepared.
std::mutex cacheMutex;

std::map<QString, Attachment> &attachments()
{
    static std::map<QString, Attachment> all;
    return all;
}
} // namespace

DirectTransaction::DirectTransaction(const QSqlDatabase &db) : m_connectionName(db.connectionName())
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands out its attachment handle, whose type is the client library's integer.
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        throw Failure(QStringLiteral("没有连接到账套。"), 0, 0);
    // Copied out at once, since the pointer leads into the local QVariant.
    m_db = *static_cast<const isc_db_handle *>(handle.constData());
    isc_tr_handle transaction = 0;
    isc_db_handle database = m_db;
    // Zero length and a null parameter buffer ask for the engine's default transaction. If this
    // fails, m_transaction is still 0 and there is nothing to roll back.
    if (isc_start_transaction(m_status, &transaction, 1, &database, 0, nullptr))
        fail();
    m_transaction = transaction;
}

DirectTransaction::~DirectTransaction()
{
    // Zero after a successful commit, so only an unfinished transaction is rolled back. The result
    // is ignored because a destructor should not throw.
    if (m_transaction) {
        isc_tr_handle transaction = m_transaction;
        isc_rollback_transaction(m_status, &transaction);
    }
}

void DirectTransaction::commit()
{
    isc_tr_handle transaction = m_transaction;
    // A failed commit leaves m_transaction set, and the destructor then rolls the transaction
    // back.
    if (isc_commit_transaction(m_status, &transaction))
        fail();
    m_transaction = 0;
}

void DirectTransaction::fail()
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *vector = m_status;
    // fb_interpret moves `vector` on by one message per call and returns 0 at the end. It works on
    // a separate pointer, so m_status itself is intact for the codes read below.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        const QString line = QString::fromUtf8(buffer).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    throw Failure(lines.join(QStringLiteral(" - ")), int(isc_sqlcode(m_status)), long(m_status[1]));
}

DirectTransaction::Prepared &DirectTransaction::prepared(const QString &sql)
{
    // An ordinary statement is its own key, so the text has to match to the letter for the
    // prepared one to be found again.
    return prepared(sql, [&] { return sql; });
}

DirectTransaction::Prepared &DirectTransaction::prepared(const QString &key,
                                                         const std::function<QString()> &sqlOf)
{
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        Attachment &a = attachments()[m_connectionName];
        if (a.handle != m_db) {
            // Statements of a closed attachment are gone with it; nothing to free.
            a.statements.clear();
            a.handle = m_db;
        }
        const auto found = a.statements.find(key);
        // The reference outlives the lock because the map owns the statement through a pointer:
        // adding others does not move it. It ends when the entry is cleared for a new attachment.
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
    // Room for eight columns is a first guess that spares most small statements a second describe
    // call.
    p->out = newSqlda(8);
    if (isc_dsql_prepare(m_status, &transaction, &p->statement, 0, text.constData(), Dialect,
                         p->out.get())) {
        // Dropping the statement writes its own outcome into m_status, so the error of the prepare
        // is put aside and restored for fail() to report.
        ISC_STATUS_ARRAY kept;
        std::memcpy(kept, m_status, sizeof kept);
        drop();
        std::memcpy(m_status, kept, sizeof kept);
        fail();
    }
    try {
        // sqld is the number of columns the statement has, sqln the number there is room for. When
        // the room was too small the descriptors are incomplete, so a larger area is made and
        // described again.
        if (p->out->sqld > p->out->sqln) {
            p->out = newSqlda(p->out->sqld);
            if (isc_dsql_describe(m_status, &p->statement, Dialect, p->out.get()))
                fail();
        }
        p->in = newSqlda(8);
        if (isc_dsql_describe_bind(m_status, &p->statement, Dialect, p->in.get()))
            fail();
        // Insert blocks regularly come this way: even the small one has 1 + 10 parameters for a
        // single column.
        if (p->in->sqld > p->in->sqln) {
            p->in = newSqlda(p->in->sqld);
            if (isc_dsql_describe_bind(m_status, &p->statement, Dialect, p->in.get()))
                fail();
        }
        p->described.assign(p->in->sqlvar, p->in->sqlvar + p->in->sqld);
        char item = isc_info_sql_stmt_type;
        char info[16];
        if (isc_dsql_sql_info(m_status, &p->statement, 1, &item, sizeof info, info))
            fail();
        // The reply is one byte naming the item, two bytes of length with the low byte first, then
        // the value; hence the offsets 1 and 3.
        if (info[0] == isc_info_sql_stmt_type) {
            const short length = short(isc_vax_integer(info + 1, 2));
            p->type = int(isc_vax_integer(info + 3, length));
        }
    } catch (...) {
        // The Failure already carries its message here, so m_status may be overwritten.
        drop();
        throw;
    }

    // The lock was released while preparing, so the slot is looked up afresh and may have been
    // filled in between. The first statement stored wins, and this one is dropped.
    std::lock_guard<std::mutex> lock(cacheMutex);
    Attachment &a = attachments()[m_connectionName];
    auto &slot = a.statements[key];
    if (slot) // prepared meanwhile by another transaction of the same connection
        drop();
    else
        slot = std::move(p);
    return *slot;
}

// Binds the values, executes and leaves the statement closed but still prepared. `row` may be null
// when the result is not wanted; otherwise the first row is appended to it, and nothing is
// appended when there is none.
void DirectTransaction::run(Prepared &p, const QVariantList &values, QVariantList *row)
{
    const int count = p.in->sqld;
    if (values.size() != count)
        throw Failure(
            QStringLiteral("参数个数不符：需要 %1 个，给出 %2 个。").arg(count).arg(values.size()),
            0, 0);
    // Every value gets its own buffer; the engine converts a value to the parameter's type.
    std::vector<QByteArray> data(static_cast<size_t>(count));
    // Sized in full before the loop, because the descriptors keep pointers into both vectors until
    // the execute. Those pointers mean nothing after run() returns; the next run sets each of them
    // anew.
    std::vector<short> nulls(static_cast<size_t>(count), 0);
    // NULLs go in with the type the engine described, so that the message keeps one layout
    // from execute to execute.
    static const char noData[32768 + 8] = {};
    for (int i = 0; i < count; ++i) {
        XSQLVAR &v = p.in->sqlvar[i];
        const XSQLVAR &d = p.described[size_t(i)];
        // Undoes what an earlier run left: a parameter last bound as a three-byte text gets back
        // its column's type, length and scale.
        v = d;
        v.sqlind = &nulls[size_t(i)];
        const QVariant &value = values[i];
        const int typeId = value.typeId();
        // In Qt 6 isNull() does not ask the object held, so invalid dates are tested separately.
        // For the same reason a null QString goes in as an empty text and not as NULL.
        const bool isNull = !value.isValid() || value.isNull() ||
                            (typeId == QMetaType::QDate && !value.toDate().isValid()) ||
                            (typeId == QMetaType::QDateTime && !value.toDateTime().isValid());
        QByteArray &buffer = data[size_t(i)];
        if (isNull) {
            nulls[size_t(i)] = -1;
            v.sqltype = short(d.sqltype | 1);
            // One block of zeros serves as data for any NULL. It is longer than the largest length
            // sqllen can hold, and the cast is acceptable because input data is only read.
            v.sqldata = const_cast<char *>(noData);
            continue;
        }
        switch (typeId) {
        case QMetaType::Bool:
            // Only a BOOLEAN parameter takes the one-byte form; for any other type the value falls
            // through and goes in as the integer 0 or 1.
            if ((d.sqltype & ~1) == SQL_BOOLEAN) {
                buffer = QByteArray(1, value.toBool() ? 1 : 0);
                v.sqltype = SQL_BOOLEAN + 1;
                v.sqllen = 1;
                break;
            }
            [[fallthrough]];
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong: {
            // Integers of each listed width go in as 64 bits with scale 0, and the engine fits
            // them to the column. An unsigned 64-bit value is not listed, as it may exceed the
            // signed range, and is sent as text.
            const ISC_INT64 n = value.toLongLong();
            buffer = QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
            v.sqltype = SQL_INT64 + 1;
            v.sqlscale = 0;
            v.sqllen = sizeof n;
            break;
        }
        case QMetaType::QDate: {
            // Firebird counts days from its own day zero, so the Julian day is shifted by a
            // constant; reading a date adds it back.
            const ISC_DATE date = ISC_DATE(value.toDate().toJulianDay() - JulianDayOfDateZero);
            buffer = QByteArray(reinterpret_cast<const char *>(&date), sizeof date);
            v.sqltype = SQL_TYPE_DATE + 1;
            v.sqllen = sizeof date;
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime t = value.toDateTime();
            ISC_TIMESTAMP stamp;
            stamp.timestamp_date = ISC_DATE(t.date().toJulianDay() - JulianDayOfDateZero);
            // ISC_TIME counts ten-thousandths of a second: half past one second after midnight is
            // 1500 ms and becomes 15000.
            stamp.timestamp_time = ISC_TIME(t.time().msecsSinceStartOfDay() * 10);
            buffer = QByteArray(reinterpret_cast<const char *>(&stamp), sizeof stamp);
            v.sqltype = SQL_TIMESTAMP + 1;
            v.sqllen = sizeof stamp;
            break;
        }
        // Takes whatever has no case above. Doubles are written with 17 significant digits, enough
        // to give the same double back when read.
        default: {
            // A scaled number given as its exact text goes in as the scaled integer the column
            // stores; reading it is then left to nobody.
            const short described = short(d.sqltype & ~1);
            ISC_INT64 scaled = 0;
            // "12.5" for a column with scale -2 is sent as 1250; sqlscale keeps the described -2
            // copied from d, which tells the engine how to read it. Text that scaledValue()
            // refuses, such as "12.345" here, takes the text path below.
            if ((described == SQL_INT64 || described == SQL_LONG || described == SQL_SHORT) &&
                typeId == QMetaType::QString && scaledValue(value.toString(), d.sqlscale, scaled)) {
                buffer = QByteArray(reinterpret_cast<const char *>(&scaled), sizeof scaled);
                v.sqltype = SQL_INT64 + 1;
                v.sqllen = sizeof scaled;
                break;
            }
            // Texts, and other numbers given as text: the engine reads them into the
            // parameter's type. A text longer than its column is refused by the engine.
            const QByteArray utf8 = typeId == QMetaType::Double
                                        ? QByteArray::number(value.toDouble(), 'g', 17)
                                        : value.toString().toUtf8();
            // 32765 bytes is Firebird's limit for a VARCHAR. The test counts UTF-8 bytes, not
            // characters, and also keeps the length within the short sqllen.
            if (utf8.size() > 32765)
                throw Failure(QStringLiteral("文字太长。"), 0, 0);
            const quint16 length = quint16(utf8.size());
            // Each text goes in at its own length, for the engine to check against its column:
            // passing it at the column's full length instead makes messages of hundreds of
            // kilobytes for a block of lines, and copying those costs more than the checks.
            buffer = QByteArray(2 + utf8.size(), Qt::Uninitialized);
            // A VARYING value is a two-byte length followed by the bytes, without a terminating
            // zero; sqllen counts the bytes alone.
            std::memcpy(buffer.data(), &length, 2);
            std::memcpy(buffer.data() + 2, utf8.constData(), size_t(utf8.size()));
            v.sqltype = SQL_VARYING + 1;
            v.sqlscale = 0;
            // On a text descriptor sqlsubtype names the character set and must stay as described.
            // On a numeric one it means something else and would be misread as a character set.
            if (!isText(short(d.sqltype & ~1)))
                v.sqlsubtype = 0;
            v.sqllen = short(utf8.size());
            break;
        }
        }
        v.sqldata = buffer.data();
    }

    isc_tr_handle transaction = m_transaction;
    // Counted before the call, so a statement that fails is included.
    ++s_sent;
    if (isc_dsql_execute(m_status, &transaction, &p.statement, Dialect, p.in.get()))
        fail();
    // Only a select opens a cursor; for any other kind `row` stays as it was.
    if (p.type != isc_info_sql_stmt_select)
        return;
    if (!row) {
        // An open cursor would make the next execute of this cached statement fail. DSQL_close
        // ends the cursor and keeps the statement prepared, unlike DSQL_drop.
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
    // Widens the result types to the few that the reading loop below knows. The descriptors are
    // cached with the statement, so a later run meets the types set here, and the mapping leaves
    // those unchanged.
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
        // The two extra bytes hold the length in front of a VARYING value; the other types simply
        // do not use them.
        cells[size_t(i)].resize(v.sqllen + 2);
        v.sqldata = cells[size_t(i)].data();
        v.sqlind = &cellNulls[size_t(i)];
    }
    const ISC_STATUS fetched = isc_dsql_fetch(m_status, &p.statement, Dialect, out);
    // 100 means that there is no row, which is not an error.
    if (fetched != 0 && fetched != 100) {
        ISC_STATUS_ARRAY kept;
        std::memcpy(kept, m_status, sizeof kept);
        // The cursor has to be closed even after a failed fetch, and the close would overwrite the
        // error that fail() is to report.
        isc_dsql_free_statement(m_status, &p.statement, DSQL_close);
        std::memcpy(m_status, kept, sizeof kept);
        fail();
    }
    if (fetched == 0) {
        for (int i = 0; i < columns; ++i) {
            const XSQLVAR &v = out->sqlvar[i];
            if (cellNulls[size_t(i)] < 0) {
                // An invalid QVariant holds the place, so positions in the row still match the
                // columns of the query.
                row->append(QVariant());
                continue;
            }
            const char *cell = cells[size_t(i)].constData();
            switch (v.sqltype & ~1) {
            case SQL_INT64: {
                ISC_INT64 n;
                std::memcpy(&n, cell, sizeof n);
                // A column with decimals is given as text to stay exact: 1250 with scale -2
                // arrives as "12.50". The same text can be bound again through scaledValue().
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
    // Reached with or without a row, so the statement is ready to be executed again.
    if (isc_dsql_free_statement(m_status, &p.statement, DSQL_close))
        fail();
}

// Asks the engine for the counts of the statement's latest execution, so it has to follow run()
// directly. The question is a call of its own and is counted in s_sent.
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
    // Skips the item byte and the two-byte length of the whole reply. What follows is a series of
    // entries, each a kind byte, a two-byte length and a number, closed by isc_info_end.
    const char *at = info + 3;
    const char *end = info + sizeof info;
    while (at < end && *at != isc_info_end) {
        const char kind = *at++;
        const short length = short(isc_vax_integer(at, 2));
        at += 2;
        const int n = int(isc_vax_integer(at, length));
        at += length;
        // The engine also reports the rows it read, which are left out: an update that reads 3
        // rows and changes 3 counts as 3, not 6.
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
    QVariantList row;
    run(prepared(sql), values, &row);
    return row;
}

// With two rows and columns A and B the text has 1 + 2×2 = 5 parameters: N, P0_0, P0_1, P1_0 and
// P1_1. insertRows() must pass the values in exactly this order. Table and column names go in as
// written, without quotes.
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
        // Rows count from 0, so N = 1 runs only the insert guarded by N > 0.
        sql += QStringLiteral("IF (N > %1) THEN INSERT INTO %2 (%3) VALUES (%4); ")
                   .arg(r)
                   .arg(table, names, params.join(QStringLiteral(", ")));
    }
    sql += QStringLiteral("END");
    return sql;
}

// Sends nothing for an empty list. A row of the wrong width is noticed only when its block is put
// together, by which time earlier blocks may have run; they are undone only if the transaction is
// rolled back.
void DirectTransaction::insertRows(const QString &table, const QStringList &columns,
                                   const QList<QVariantList> &rows)
{
    qsizetype done = 0;
    while (done < rows.size()) {
        const qsizetype left = rows.size() - done;
        // With 57 rows the first round sends 50 and the second puts the other 7 in a block of 10;
        // with 23 a single block of 50 carries 27 unused rows. Having just two sizes keeps it to
        // two prepared statements for each table and column list.
        const int size = left > SmallBlockRows ? BigBlockRows : SmallBlockRows;
        const int used = int(qMin<qsizetype>(left, size));
        QVariantList values;
        values.reserve(1 + size * columns.size());
        values << used;
        for (int r = 0; r < size; ++r) {
            if (r < used) {
                const QVariantList &row = rows[done + r];
                if (row.size() != columns.size())
                    throw Failure(QStringLiteral("每行的值个数须与列数相同。"), 0, 0);
                values << row;
            } else {
                // Unused rows still need their parameters, as run() insists on the exact count of
                // 1 + size × columns.
                for (int c = 0; c < columns.size(); ++c)
                    values << QVariant();
            }
        }
        // Blocks are long texts: they are found by a short name and written only to prepare.
        const QString key = QStringLiteral("rows %1 x%2 %3")
                                .arg(table)
                                .arg(size)
                                .arg(columns.join(QLatin1Char(',')));
        // The text is built only on a cache miss. The key holds table, size and the columns in
        // order, since a change in any of them gives another statement.
        run(prepared(key, [&] { return insertBlock(table, columns, size); }), values, nullptr);
        done += used;
    }
}
