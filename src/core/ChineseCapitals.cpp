#include "ChineseCapitals.h"

#include <QStringList>
#include <cmath>
#include <cstdint>

namespace {

const QString Digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// The unit of a place, p = 0 being yuan. Places past the table keep the last unit, which is why
// very large amounts repeat "仟".
QString placeUnit(int p)
{
    static const QStringList units = {
        QStringLiteral("厘"), QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"),
        QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万"),
        QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("亿"),
        QStringLiteral("十"), QStringLiteral("佰"), QStringLiteral("仟")};
    const int index = qBound(0, p + 3, int(units.size()) - 1);
    return units[index];
}

// The digits of an integral, non-negative double, exactly.
QString integerDigits(double whole)
{
    if (whole < 18446744073709551616.0)
        return QString::number(static_cast<quint64>(whole));
    return QString::number(whole, 'f', 0);
}

// |value| as "0.00" without the point: at least one integer digit and two decimals, rounded
// half away from zero on the exact binary value, so the double nearest to 1.005 (which lies just
// below it) gives "100".
QString roundedDigits(double value)
{
    const double x = std::fabs(value);
    double whole = std::floor(x);
    const double fraction = x - whole; // exact
    // fraction * 100 = hi + lo exactly; the fused multiply-add recovers the rounding error.
    const double hi = fraction * 100.0;
    const double lo = std::fma(fraction, 100.0, -hi);
    double cents = std::floor(hi);
    const double aboveHalf = (hi - cents) - 0.5;
    if (aboveHalf >= -lo)
        cents += 1.0;
    if (cents >= 100.0) {
        cents -= 100.0;
        whole += 1.0;
    }
    const int c = static_cast<int>(cents);
    return integerDigits(whole) + QLatin1Char(char('0' + c / 10)) + QLatin1Char(char('0' + c % 10));
}

} // namespace

QString SmallToBig(double dSmall)
{
    if (!std::isfinite(dSmall))
        return QString();
    const QString digits = roundedDigits(dSmall);
    QString result;
    int place = -2;
    for (int i = digits.size() - 1; i >= 0; --i, ++place)
        result.prepend(Digits[digits[i].digitValue()] + placeUnit(place));
    if (!(dSmall >= 0))
        result.prepend(QStringLiteral("负"));
    return result;
}

QString SmallToBig2(double dSmall, int strBlankCount)
{
    if (!std::isfinite(dSmall))
        return QString();
    const QString digits = roundedDigits(dSmall);
    const QString blanks(qMax(0, strBlankCount), QLatin1Char(' '));
    QString result;
    for (int i = digits.size() - 1; i >= 0; --i)
        result.prepend(Digits[digits[i].digitValue()] + blanks);
    if (!(dSmall >= 0))
        result.prepend(QStringLiteral("负"));
    return result;
}
