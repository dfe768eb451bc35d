/*
 * Formats a decimal by a text pattern. The pattern is split into prefix, numeric core and suffix,
 * the core is reduced to digit counts and a grouping flag, and the rounded digits are then
 * trimmed, padded and grouped as text.
 */
#include "ReportNumberFormat.h"

namespace {

bool isPatternChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') ||
           c == QLatin1Char('.');
}

} // namespace

// A date pattern such as "yyyy-MM-dd" has neither character; "." and "," alone do not count, as
// dates may contain them.
bool ReportNumberFormat::isNumberPattern(const QString &pattern)
{
    return pattern.contains(QLatin1Char('0')) || pattern.contains(QLatin1Char('#'));
}

QString ReportNumberFormat::format(Decimal value, const QString &pattern)
{
    qsizetype first = 0;
    while (first < pattern.size() && !isPatternChar(pattern.at(first)))
        ++first;
    qsizetype last = pattern.size() - 1;
    while (last >= first && !isPatternChar(pattern.at(last)))
        --last;
    // Without a pattern character, first runs past last (an empty pattern gives 0 and -1), and the
    // plain value is returned without the pattern's text.
    if (first > last)
        return value.toString();
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString core = pattern.mid(first, last - first + 1);

    const qsizetype point = core.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? core : core.left(point);
    const QString decPart = point < 0 ? QString() : core.mid(point + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = qMin(int(decPart.count(QLatin1Char('0'))), Decimal::Places);
    const int maxDec = qMin(int(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#'))),
                            Decimal::Places);

    const Decimal rounded = value.rounded(maxDec);
    // Asks for all maxDec decimals, so optional zeros can be cut below: 1.5 with "0.##" becomes
    // "1.50", then "1.5".
    QString digits = rounded.format(maxDec > 0 ? QStringLiteral("0.") + QString(maxDec, '0')
                                               : QStringLiteral("0"));
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    QString intDigits = digits.section(QLatin1Char('.'), 0, 0);
    QString decDigits = digits.section(QLatin1Char('.'), 1);
    while (decDigits.size() > minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    // "#.##" shows 0.5 as ".5"; "0.##" as "0.5".
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    // Grouping follows the padding, so padded zeros are grouped too: 7 with "0,000" gives "0,007".
    // Working from the right keeps earlier positions valid, and i > 0 avoids a leading comma on
    // "123".
    if (grouping) {
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, QLatin1Char(','));
    }
    QString result = intDigits;
    if (!decDigits.isEmpty())
        result += QLatin1Char('.') + decDigits;
    // Zero with "#.##" has lost all its digits by now; one "0" is put back.
    if (result.isEmpty())
        result = QStringLiteral("0");
    // The sign goes inside the prefix: -5 with "¥0.00" gives "¥-5.00".
    if (negative)
        result.prepend(QLatin1Char('-'));
    return prefix + result + suffix;
}
