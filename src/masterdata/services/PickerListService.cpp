/*
 * Turns a picker's choice (all records, some categories or a keyword) into one SQL statement with
 * its bound values, then reads that statement page by page. kindSql supplies the base statement
 * and in-use condition of each kind; the list methods add their own condition and hand the result
 * to listStatement, which keeps it for readPage. The constructor already lists all records, so a
 * page can be read straight away.
 */
#include "PickerListService.h"

#include "CustomerService.h"
#include "EmployeeService.h"
#include "PageRows.h"
#include "ProductService.h"
#include "RecordSetModel.h"
#include "Tdm.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace {
struct KindSql
{
    QString base;               // the records of the kind
    QString inUse;              // the condition every list starts with
    QStringList keywordColumns; // "UPPER:" before a column compares without case
};

KindSql kindSql(PickerListService::Kind kind)
{
    switch (kind) {
    case PickerListService::Kind::Product:
        return {ProductService::listBaseSql(),
                QStringLiteral(" WHERE SpState=TRUE "),
                {}}; // searched by ProductService::keywordSearch
    case PickerListService::Kind::Customer:
        return {CustomerService::baseSql(),
                QStringLiteral(" WHERE CUSSTATE=TRUE "),
                {QStringLiteral("CusCode"), QStringLiteral("CusName"), QStringLiteral("CusMan"),
                 QStringLiteral("CusPhone"), QStringLiteral("CusAddr"),
                 QStringLiteral("UPPER:IMCode")}};
    // Leaves the switch for the return below it, so the function returns a value on every path.
    case PickerListService::Kind::Employee:
        break;
    }
    return {EmployeeService::baseSql(),
            QStringLiteral(" WHERE EMPSTATE=TRUE "),
            {QStringLiteral("EmpCode"), QStringLiteral("EmpName"), QStringLiteral("EmpPhone"),
             QStringLiteral("EmpAddr"), QStringLiteral("UPPER:IMCode")}};
}

} // namespace

PickerListService::PickerListService(Tdm &dm, Kind kind) : m_dm(dm), m_kind(kind)
{
    listAll();
}

void PickerListService::listAll()
{
    const KindSql k = kindSql(m_kind);
    listStatement(k.base + k.inUse, {});
}

void PickerListService::listCategories(const QList<int> &classIds)
{
    const KindSql k = kindSql(m_kind);
    QStringList ids;
    for (int id : classIds)
        ids << QString::number(id);
    // Ids 3 and 7 give "CLASSID IN (3,7)"; with no ids the list would be "IN ()", which is not
    // valid SQL.
    if (ids.isEmpty())
        ids << QStringLiteral("NULL"); // matches nothing
    listStatement(k.base + k.inUse + QStringLiteral(" AND CLASSID IN (") +
                      ids.join(QLatin1Char(',')) + QLatin1Char(')'),
                  {});
}

bool PickerListService::listKeyword(const QString &keyword)
{
    const QString key = keyword.trimmed();
    // The earlier statement and values stay chosen, so readPage goes on with them.
    if (key.isEmpty())
        return false;
    const KindSql k = kindSql(m_kind);
    if (m_kind == Kind::Product) {
        // Products are searched the way the note grid's keyword entry searches them.
        const ProductService::KeywordTerm search = ProductService::keywordSearch(m_dm, key);
        // This statement brings its own in-use condition, so nothing from k is added.
        listStatement(search.sql, search.values);
        return true;
    }
    QStringList tests;
    QVariantList values;
    const QString pattern = QLatin1Char('%') + key + QLatin1Char('%');
    for (const QString &column : k.keywordColumns) {
        // The prefix is six characters long: "UPPER:IMCode" becomes "UPPER(IMCode) LIKE UPPER(?)".
        if (column.startsWith(QStringLiteral("UPPER:")))
            tests << QStringLiteral("UPPER(%1) LIKE UPPER(?)").arg(column.mid(6));
        else
            tests << column + QStringLiteral(" LIKE ?");
        // Placeholders are bound by position, so each test needs its own copy of the pattern: six
        // for customers, five for employees.
        values << pattern;
    }
    // The parentheses are needed because AND binds tighter than OR: without them a disabled record
    // matching any column after the first would be listed.
    listStatement(k.base + k.inUse + QStringLiteral(" AND (") + tests.join(QStringLiteral(" OR ")) +
                      QLatin1Char(')'),
                  values);
    return true;
}

void PickerListService::listStatement(const QString &sql, const QVariantList &values)
{
    m_sql = sql;
    m_values = values;
}

void PickerListService::readPage(RecordSetModel &model, int pageIndex, int pageSize) const
{
    QSqlQuery q = m_dm.exec(PageRows(m_sql, pageIndex, pageSize), m_values);
    // The columns are looked up by the statement without its page, so every page of one list uses
    // the same key.
    model.load(q, RecordSetModel::Columns::cachedOf(m_dm.database().databaseName(), m_sql, q));
}
