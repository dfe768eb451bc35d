/*
 * Turns dates and times into zero-padded texts of fixed layout and reads the date form back. The
 * public functions build on two helpers, one padding a number to two digits and one joining hours,
 * minutes and seconds with a chosen separator.
 */
#include "DateFormats.h"

#include <QRegularExpression>

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString timeWith(const QTime &time, QChar separator)
{
    if (!time.isValid())
        return {};
    return twoDigits(time.hour()) + separator + twoDigits(time.minute()) + separator +
           twoDigits(time.second());
}

} // namespace

QString DateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()));
}

QString TimeText(const QTime &time)
{
    return timeWith(time, QLatin1Char(':'));
}

QString DateTimeText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    // The comparison includes milliseconds, so half a second past midnight still gives "00:00:00"
    // after the date.
    if (dateTime.time() == QTime(0, 0))
        return DateText(dateTime.date());
    return DateText(dateTime.date()) + QLatin1Char(' ') + TimeText(dateTime.time());
}

QString CompactDateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1%2%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()));
}

QDate ParseDateText(const QString &text)
{
    // The pattern fixes the digit counts, so "2024-3-5" is refused; the ranges of month and day
    // are left to QDate.
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    // QDate refuses day 30 of February and the like by being invalid.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QString BackupStampText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    // Unlike DateTimeText, midnight is written out here, as "00_00_00".
    return DateText(dateTime.date()) + QLatin1Char(' ') +
           timeWith(dateTime.time(), QLatin1Char('_'));
}
