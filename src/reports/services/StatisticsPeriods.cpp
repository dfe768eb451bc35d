/*
 * Turns a shortcut text and a reference day into the first and last day of a range of whole
 * calendar months or years, which may end after today. The entry lists and the preset methods
 * spell the same texts separately and match them exactly, so a change to one must be made in the
 * other. No state is kept; the caller passes in today's date.
 */
#include "StatisticsPeriods.h"

#include "TextHelpers.h"

namespace {
DateRange wholeMonth(const QDate &anyDay)
{
    const QDate first(anyDay.year(), anyDay.month(), 1);
    return {first, LastDayOfMonth(first)};
}
} // namespace

DateRange StatisticsPeriods::currentMonth(const QDate &today)
{
    return wholeMonth(today);
}

DateRange StatisticsPeriods::currentYear(const QDate &today)
{
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

QStringList StatisticsPeriods::monthEntries()
{
    return {QStringLiteral("本月"),   QStringLiteral("上月"),  QStringLiteral("下月"),
            QStringLiteral("近2月"),  QStringLiteral("近6月"), QStringLiteral("今年"),
            QStringLiteral("上半年"), QStringLiteral("下半年")};
}

std::optional<DateRange> StatisticsPeriods::monthPreset(const QString &entry, const QDate &today,
                                                        const QDate &currentEnd)
{
    // Without a valid end date, the stepping entries count from today.
    const QDate end = currentEnd.isValid() ? currentEnd : today;
    const int y = today.year();
    if (entry == QStringLiteral("本月"))
        return wholeMonth(today);
    // An end of 2024-01-15 gives 2023-12-01 to 2023-12-31; passing that end back in steps one
    // month further.
    if (entry == QStringLiteral("上月"))
        return wholeMonth(QDate(end.year(), end.month(), 1).addMonths(-1));
    if (entry == QStringLiteral("下月"))
        return wholeMonth(QDate(end.year(), end.month(), 1).addMonths(1));
    if (entry == QStringLiteral("近2月"))
        return DateRange{wholeMonth(today).first.addMonths(-1), wholeMonth(today).second};
    // The current month counts as one of the six, hence -5: in March 2024 the range starts on
    // 2023-10-01.
    if (entry == QStringLiteral("近6月"))
        return DateRange{wholeMonth(today).first.addMonths(-5), wholeMonth(today).second};
    if (entry == QStringLiteral("今年"))
        return currentYear(today);
    if (entry == QStringLiteral("上半年"))
        return DateRange{QDate(y, 1, 1), QDate(y, 6, 30)};
    // The halves do not overlap: together they are the year.
    if (entry == QStringLiteral("下半年"))
        return DateRange{QDate(y, 7, 1), QDate(y, 12, 31)};
    return std::nullopt;
}

QStringList StatisticsPeriods::yearEntries()
{
    QStringList entries{QStringLiteral("今年"), QStringLiteral("去年")};
    // The bounds must match the loop in yearPreset(), or an offered entry would yield no range.
    for (int n = 2; n <= 10; ++n)
        entries << QStringLiteral("近%1年").arg(n);
    return entries;
}

std::optional<DateRange> StatisticsPeriods::yearPreset(const QString &entry, const QDate &today)
{
    const int y = today.year();
    if (entry == QStringLiteral("今年"))
        return currentYear(today);
    if (entry == QStringLiteral("去年"))
        return DateRange{QDate(y - 1, 1, 1), QDate(y - 1, 12, 31)};
    for (int n = 2; n <= 10; ++n) {
        // The current year is included: for n = 3 in 2024 the range is 2022-01-01 to 2024-12-31.
        if (entry == QStringLiteral("近%1年").arg(n))
            return DateRange{QDate(y - (n - 1), 1, 1), QDate(y, 12, 31)};
    }
    return std::nullopt;
}
