/*
 * Searches product texts held in memory, one Copy per database name, refreshed from ZLSPSEARCH at
 * the start of every find(). The first refresh reads the whole table, later ones the rows whose
 * TXN is at or above the copy's horizon. Both public methods hold copiesMutex throughout, so
 * searches from several threads run one after another.
 */
#include "ProductKeywordIndex.h"

#include "AppError.h"
#include "EngineError.h"
#include "SqlStatement.h"
#include "Tdm.h"

#include <QByteArrayMatcher>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace {

// One row of ZLSPSEARCH; pos gives the order of the results, and text holds TXT or, where that is
// NULL, LONGTXT.
struct Entry
{
    QString code;
    qint64 pos = 0;
    bool inUse = false;
    QByteArray text;
};

// byCode maps a code to its index in entries. Entries are replaced or appended but never erased
// singly, which keeps these indexes valid.
struct Copy
{
    std::vector<Entry> entries;
    QHash<QString, int> byCode;
    qint64 horizon = -1; // nothing read yet
};

QMutex copiesMutex;
QHash<QString, Copy> copies;

qint64 oldestActive(Tdm &dm)
{
    QSqlQuery q = dm.exec(QStringLiteral("SELECT MON$OLDEST_ACTIVE FROM MON$DATABASE"));
    if (!q.next())
        throw AppError(QStringLiteral("读取数据库状态失败。"));
    return q.value(0).toLongLong();
}

QByteArray bytes(const QVariant &value)
{
    // Byte columns arrive as QByteArray; text would be UTF-8 again, which keeps every match.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                   : value.toString().toUtf8();
}

// Reads the rows written from the copy's horizon on (all of them the first time).
void bringUpToDate(Tdm &dm, Copy &copy)
{
    // Must be read before the rows: taken afterwards, it could pass over a transaction that
    // committed in between, and its rows would never be read.
    const qint64 horizon = oldestActive(dm);
    const QString sql =
        QStringLiteral("SELECT SPCODE, POS, SPSTATE, TXT, LONGTXT FROM ZLSPSEARCH") +
        (copy.horizon < 0 ? QString() : QStringLiteral(" WHERE TXN >= ?"));
    // Read forward only: the driver keeps no rows behind the current one.
    QSqlQuery q = SqlStatement::runReconnecting([&dm] { return dm.database(); }, sql,
                                                copy.horizon < 0 ? QVariantList()
                                                                 : QVariantList{copy.horizon},
                                                SqlStatement::Rows::ForwardOnly);
    while (q.next()) {
        Entry e;
        e.code = q.value(0).toString();
        e.pos = q.value(1).toLongLong();
        e.inUse = q.value(2).toBool();
        e.text = q.value(3).isNull() ? bytes(q.value(4)) : bytes(q.value(3));
        const auto found = copy.byCode.constFind(e.code);
        if (found != copy.byCode.constEnd()) {
            // Rows at or above the horizon are read again on later refreshes, so a known code is
            // overwritten in place rather than added twice.
            copy.entries[size_t(*found)] = std::move(e);
        } else {
            copy.byCode.insert(e.code, int(copy.entries.size()));
            copy.entries.push_back(std::move(e));
        }
    }
    // Moved on only after the last row has been read.
    copy.horizon = horizon;
}

} // namespace

std::optional<ProductKeywordIndex::Candidates>
ProductKeywordIndex::find(Tdm &dm, const QByteArray &upperKey, int limit)
{
    QMutexLocker lock(&copiesMutex);
    Copy &copy = copies[dm.database().databaseName()];
    try {
        bringUpToDate(dm, copy);
    } catch (...) {
        // A refresh that broke off may have replaced some entries; the empty copy has horizon -1,
        // so the next search reads the full table.
        copy = Copy(); // read afresh next time
        throw;
    }
    const QByteArrayMatcher matcher(upperKey);
    std::vector<const Entry *> matches;
    for (const Entry &e : copy.entries) {
        if (!e.inUse || matcher.indexIn(e.text) < 0)
            continue;
        // Tested before adding: with a limit of 500, exactly 500 matches are returned and the
        // 501st gives nothing.
        if (int(matches.size()) == limit)
            return std::nullopt;
        // Pointers into entries stay valid because the vector does not change again while the lock
        // is held.
        matches.push_back(&e);
    }
    std::sort(matches.begin(), matches.end(),
              [](const Entry *a, const Entry *b) { return a->pos < b->pos; });
    Candidates result;
    result.horizon = copy.horizon;
    for (const Entry *e : matches)
        result.codes << e->code;
    return result;
}

void ProductKeywordIndex::forget()
{
    QMutexLocker lock(&copiesMutex);
    copies.clear();
}
