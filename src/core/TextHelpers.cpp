/*
 * Checks dates and cuts text at the first match of a keyword or separator; nothing is kept between
 * calls.
 */
#include "TextHelpers.h"

#include "DateFormats.h"

bool IsValidDate(const QString &text)
{
    return ParseDateText(text).isValid();
}

QDate LastDayOfMonth(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QDate(date.year(), date.month(), date.daysInMonth());
}

QString StripWhereClause(const QString &sql)
{
    const QString upper = sql.toUpper();
    const qsizetype where = upper.indexOf(QLatin1String("WHERE"));
    if (where < 0)
        return sql;
    // The index belongs to upper, whose length can differ from sql's (ß becomes SS).
    return upper.left(where);
}

QString TextBefore(const QString &text, const QString &separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {};
    return text.left(at);
}

QString TextAfter(const QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {};
    // For "01)A)B" and ')' this gives "A)B".
    return text.mid(at + 1);
}
