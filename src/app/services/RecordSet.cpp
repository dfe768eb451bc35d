/*
 * Copies the result of an executed query into memory, then serves single values and pages from
 * that copy without going back to the query. Field names are stored in capitals, which is what
 * makes the lookup by name ignore letter case.
 */
#include "RecordSet.h"

#include "Decimal.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

RecordSet RecordSet::read(QSqlQuery &query)
{
    RecordSet set;
    const QSqlRecord record = query.record();
    QVector<bool> exact(record.count(), false);
    for (int i = 0; i < record.count(); ++i) {
        set.fields << record.fieldName(i).toUpper();
        // Exact numbers (NUMERIC) reach us through a double; keep them exact from here on.
        exact[i] = record.field(i).metaType().id() == QMetaType::Double;
    }
    while (query.next()) {
        QVector<QVariant> row(record.count());
        for (int i = 0; i < record.count(); ++i) {
            QVariant v = query.value(i);
            if (exact[i] && !v.isNull()) {
                // A value that does not convert stays in the row as the driver delivered it.
                if (const std::optional<Decimal> d = Decimal::fromVariant(v))
                    v = QVariant::fromValue(*d);
            }
            row[i] = v;
        }
        set.rows.append(row);
    }
    return set;
}

QVariant RecordSet::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    if (row < 0 || row >= rows.size() || column < 0)
        return QVariant();
    return rows[row].value(column);
}

RecordSet RecordSet::page(int pageIndex, int pageSize) const
{
    RecordSet part;
    part.fields = fields;
    // With 250 rows, page 2 of size 100 starts at 200 and ends at min(250, 300), giving 50 rows. A
    // negative index counts as page 0 and a size below 1 as 1.
    const qint64 first = qint64(qMax(0, pageIndex)) * qMax(1, pageSize);
    if (first >= rows.size())
        return part;
    const qint64 last = qMin<qint64>(rows.size(), first + qMax(1, pageSize));
    part.rows = rows.mid(int(first), int(last - first));
    return part;
}
