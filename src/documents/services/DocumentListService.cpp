#include "DocumentListService.h"

#include "DeliveryBillService.h"
#include "PageRows.h"
#include "RecordSetModel.h"
#include "Tdm.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// A day given as yyyy-MM-dd is bound as a date; anything else as the text, for the database to
// read or refuse.
QVariant dayValue(const QString &day)
{
    // A day that is not on the calendar, such as 2024-02-30, does not parse and goes on as the
    // text that was given.
    const QDate date = QDate::fromString(day.trimmed(), Qt::ISODate);
    return date.isValid() ? QVariant(date) : QVariant(day);
}

// The text as a LIKE pattern that matches exactly that text, with "\\" as the escape character.
QString likeLiteral(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return text;
}

// The period, the searched field and the audit state, as the lists of notes and receipts share
// them.
void addSearch(ListStatement &s, const DocumentListService::Search &search)
{
    s.sql += QStringLiteral(" AND DDATE BETWEEN ? AND ?");
    s.values << dayValue(search.beginDate) << dayValue(search.endDate);
    // A column name cannot be bound: only a plain name is taken, and the callers give their own.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    const QString field = search.fieldName.trimmed();
    const QString value = search.fieldValue.trimmed();
    if (plainName.match(field).hasMatch() && !value.isEmpty()) {
        // "模糊" finds the typed text anywhere in the field: a "%" or "_" the user typed is a
        // character to find, not a wildcard.
        s.sql += QStringLiteral(" AND ") + field +
                 (search.like ? QStringLiteral(" LIKE ? ESCAPE '\\'") : QStringLiteral("=?"));
        s.values << (search.like ? QLatin1Char('%') + likeLiteral(value) + QLatin1Char('%')
                                 : value);
    }
    if (search.audited == 1)
        s.sql += QStringLiteral(" AND ISSH=TRUE");
    else if (search.audited == 0)
        s.sql += QStringLiteral(" AND ISSH=FALSE");
}

} // namespace

ListStatement DocumentListService::deliveryNotes(const Search &search)
{
    // BILLTYPE is the first placeholder, so its value must open the list before addSearch appends
    // the dates. NOGET is NULL when either amount is NULL.
    ListStatement s{QStringLiteral("SELECT BUSBILL.*, BUSBILL.YSMONEY - BUSBILL.GETEDMONEY AS "
                                   "NOGET FROM BUSBILL WHERE BILLTYPE=?"),
                    {DeliveryBillService::BillType}};
    addSearch(s, search);
    if (search.settled == 1)
        s.sql += QStringLiteral(" AND ISOVER=TRUE");
    else if (search.settled == 0)
        s.sql += QStringLiteral(" AND ISOVER=FALSE");
    s.sql += QStringLiteral(" ORDER BY BILLCODE DESC");
    return s;
}

ListStatement DocumentListService::receipts(const Search &search)
{
    // The condition 1=1 only opens the WHERE clause, because addSearch begins with AND.
    ListStatement s{QStringLiteral("SELECT * FROM SKFKBILL WHERE 1=1"), {}};
    addSearch(s, search);
    s.sql += QStringLiteral(" ORDER BY BILLCODE DESC");
    return s;
}

ListStatement DocumentListService::notesToSettle(const QString &customerName)
{
    return {QStringLiteral("SELECT BILLCODE, DDATE, CUSNAME, BILLMAN, BILLMONEY, YHMONEY, "
                           "YSMONEY, GETEDMONEY, (YSMONEY-GETEDMONEY) AS NOGET FROM BUSBILL "
                           "WHERE ISSH=TRUE AND ISOVER=FALSE AND CUSNAME=? ORDER BY BILLCODE"),
            {customerName}};
}

ListStatement DocumentListService::productsWithBarcode(const QString &barcode)
{
    return {QStringLiteral("SELECT * FROM ZLSPINFO WHERE (SPSTATE=TRUE) and (SPSN=?)"), {barcode}};
}

void DocumentListService::readPage(Tdm &dm, RecordSetModel &model, const ListStatement &statement,
                                   int pageIndex, int pageSize)
{
    // PageRows takes the page out of the statement, while cachedOf gets the unpaged text, which
    // stays the same from page to page.
    QSqlQuery q = dm.exec(PageRows(statement.sql, pageIndex, pageSize), statement.values);
    model.load(q,
               RecordSetModel::Columns::cachedOf(dm.database().databaseName(), statement.sql, q));
}
