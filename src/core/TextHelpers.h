#pragma once

#include <QDate>
#include <QString>

// True when the trimmed text is a real calendar date written exactly as yyyy-MM-dd
// ("2024-02-29" yes; "2023-02-29", "2024-2-3" and "2024/02/03" no).
bool IsValidDate(const QString &text);

// The last day of the date's month (an invalid date for an invalid date).
QDate LastDayOfMonth(const QDate &date);

// The part of a list query that a window keeps when it puts its own condition and ordering behind
// it: when the text contains "WHERE" in any letter case, the text before the first one, upper-cased
// as a whole (string literals included); otherwise the text unchanged.
QString StripWhereClause(const QString &sql);

// Reference texts are "code)name": TextBefore gives the key, TextAfter the name. Each gives an
// empty text when the separator does not occur.
QString TextBefore(const QString &text, const QString &separator);
QString TextAfter(const QString &text, QChar separator);
