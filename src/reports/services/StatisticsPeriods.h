#pragma once

#include <QDate>
#include <QStringList>
#include <optional>
#include <utility>

using DateRange = std::pair<QDate, QDate>;

// The period shortcuts of the statistics windows.
class StatisticsPeriods
{
public:
    static DateRange currentMonth(const QDate &today);
    static DateRange currentYear(const QDate &today);

    // "本月", "上月", "下月", "近2月", "近6月", "今年", "上半年", "下半年".
    static QStringList monthEntries();
    // "上月" and "下月" step from the month of the current end date; the others count from today.
    static std::optional<DateRange> monthPreset(const QString &entry, const QDate &today,
                                                const QDate &currentEnd);

    // "今年", "去年", "近2年" ... "近10年".
    static QStringList yearEntries();
    static std::optional<DateRange> yearPreset(const QString &entry, const QDate &today);
};
