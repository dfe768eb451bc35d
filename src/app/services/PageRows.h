#pragma once

#include <QString>
#include <QtGlobal>

// The statement limited to one page of pageSize rows (page 0 first), as every paged list and
// picker reads it: Firebird's "ROWS m TO n" after the statement, a trailing ";" dropped.
inline QString PageRows(const QString &sql, int pageIndex, int pageSize)
{
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    const qint64 size = qMax(1, pageSize);
    const qint64 first = qint64(pageIndex) * size + 1;
    return text + QStringLiteral(" ROWS %1 TO %2").arg(first).arg(first + size - 1);
}
