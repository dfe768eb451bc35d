#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

// The rows of a query held in memory, apart from any grid: what a statistics service hands to a
// window, which then shows it a page at a time. Exact numbers are held as Decimal.
struct RecordSet
{
    QStringList fields; // upper case
    QVector<QVector<QVariant>> rows;

    // Reads every row of an executed query.
    static RecordSet read(QSqlQuery &query);
    int fieldIndex(const QString &field) const { return fields.indexOf(field.trimmed().toUpper()); }
    QVariant value(int row, const QString &field) const;
    // The rows of one page (page index from 0); an empty set past the end.
    RecordSet page(int pageIndex, int pageSize) const;
};
