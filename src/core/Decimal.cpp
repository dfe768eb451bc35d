/*
 * Implements a fixed-point number held as a 64-bit count of ten-thousandths, so 1.5 is stored as
 * 15000. Arithmetic widens to 128 bits, rounds half away from zero where digits are lost, and
 * narrows again through one range check that throws AppError. Reading from text or a variant
 * reports failure by an empty result instead of throwing. Writing works straight from the stored
 * count, without a detour through floating point.
 */
#include "Decimal.h"

#include <cmath>

#include "AppError.h"

#include <QRegularExpression>
#include <limits>

namespace {

// Products of two raw values need up to 126 bits; a 128-bit intermediate keeps them exact.
using Wide = __int128;

// The range is kept symmetric (the most negative 64-bit count is left out), so negating a result
// never overflows.
constexpr Wide MaxRaw = std::numeric_limits<qint64>::max();

qint64 checkedRaw(Wide value)
{
    if (value > MaxRaw || value < -MaxRaw)
        throw AppError(QStringLiteral("数值超出范围。"));
    return static_cast<qint64>(value);
}

Wide powerOfTen(int exponent)
{
    Wide result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

// numerator / denominator, rounded half away from zero; denominator is not zero.
Wide divideRounded(Wide numerator, Wide denominator)
{
    // Division truncates toward zero and the remainder takes the numerator's sign. For -25 / 10
    // that is -2 and -5; twice 5 reaches 10, so the result moves away from zero to -3. The
    // direction comes from the operands because the quotient may be 0, as in -5 / 10, which gives
    // -1.
    Wide quotient = numerator / denominator;
    Wide remainder = numerator % denominator;
    if (remainder < 0)
        remainder = -remainder;
    const Wide magnitude = denominator < 0 ? -denominator : denominator;
    if (2 * remainder >= magnitude)
        quotient += ((numerator < 0) != (denominator < 0)) ? -1 : 1;
    return quotient;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The value must fit into 64 unsigned bits, as the cast would cut off anything above.
QString wideToText(Wide nonNegative)
{
    return QString::number(static_cast<qulonglong>(nonNegative));
}

} // namespace

Decimal Decimal::fromInt(qint64 value)
{
    return Decimal(checkedRaw(Wide(value) * Scale));
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    const QString t = text.trimmed();
    const int n = static_cast<int>(t.size());
    int i = 0;
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }

    Wide integerPart = 0;
    int integerDigits = 0;
    int groupLength = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (isAsciiDigit(c)) {
            integerPart = integerPart * 10 + (c.unicode() - '0');
            // Checked at each digit so that a very long text cannot overflow even the 128-bit
            // value. The exact limit is tested at the end, once the fraction is added.
            if (integerPart > MaxRaw)
                return std::nullopt;
            ++integerDigits;
            ++groupLength;
        } else if (c == QLatin1Char(',')) {
            // "1,234" and "12,345,678" but not ",5", "1,,234" or "1,23".
            if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
                return std::nullopt;
            grouped = true;
            groupLength = 0;
        } else {
            break;
        }
    }
    // The loop checks a group when the next comma arrives, so the last group is checked here:
    // "1,23" and "1," fail.
    if (grouped && groupLength != 3)
        return std::nullopt;

    Wide fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < n && t[i] == QLatin1Char('.')) {
        for (++i; i < n && isAsciiDigit(t[i]); ++i) {
            const int digit = t[i].unicode() - '0';
            if (fractionDigits < Places)
                fraction = fraction * 10 + digit;
            else if (fractionDigits == Places)
                roundUp = digit >= 5; // the fifth decimal alone decides half away from zero
            ++fractionDigits;
        }
    }
    // Refuses leftover text such as "12a", and a lone sign or point. Digits on one side of the
    // point are enough: ".5" and "5." are both accepted.
    if (i != n || integerDigits + fractionDigits == 0)
        return std::nullopt;

    // Brings a short fraction up to four places: "1.5" reads 5, which becomes 5000.
    if (fractionDigits < Places)
        fraction *= powerOfTen(Places - fractionDigits);
    // The round-up is added to the whole count so that it carries: "0.99995" gives 9999 + 1 =
    // 10000, which is 1.
    const Wide magnitude = integerPart * Scale + fraction + (roundUp ? 1 : 0);
    if (magnitude > MaxRaw)
        return std::nullopt;
    return Decimal(static_cast<qint64>(negative ? -magnitude : magnitude));
}

bool Decimal::beyondRange(const QString &text)
{
    if (parse(text))
        return false;
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]*\\.?[0-9]*$"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    // The shape also matches an empty text, "+" or ".", so a digit is asked for separately.
    return shape.match(plain).hasMatch() && plain.contains(digit);
}

Decimal Decimal::fromText(const QString &text, Decimal fallback)
{
    return parse(text).value_or(fallback);
}

std::optional<Decimal> Decimal::fromVariant(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // A double holds 1.1 only approximately; rounding the scaled value to the nearest count
        // still gives 11000.
        const double scaled = std::round(value.toDouble() * Scale);
        if (!std::isfinite(scaled) || std::fabs(scaled) > double(MaxRaw))
            return std::nullopt;
        return fromRaw(static_cast<qint64>(scaled));
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers go through their text so that parse applies its range check: a 64-bit integer
        // can be far larger than a Decimal can hold.
        return parse(value.toString());
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    // parse knows no exponents, so "1.5e3" is read as a double and handled by the Double case
    // above. Other words containing an "e" fail the conversion and give no value.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? fromVariant(QVariant(d)) : std::nullopt;
    }
    return parse(text);
}

// Counts the zeros directly after the first point: "0.00" gives 2, "0.0#" gives 1 and "#,##0"
// gives 0.
int Decimal::decimalsOfPattern(const QString &pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int zeros = 0;
    for (qsizetype i = point + 1; i < pattern.size() && pattern[i] == QLatin1Char('0'); ++i)
        ++zeros;
    return zeros;
}

// Only the number of decimals is taken from the pattern; with "#,##0.00" the value 1234.5 becomes
// "1234.50", without grouping.
QString Decimal::format(const QString &pattern) const
{
    const int decimals = decimalsOfPattern(pattern);
    const int kept = qMin(decimals, Places);
    // Rounded count of 10^-kept units; done in 128 bits so that formatting never throws.
    const Wide units = divideRounded(Wide(m_raw), powerOfTen(Places - kept));
    // The sign is taken after rounding, so -0.004 with two decimals gives "0.00" and not "-0.00".
    const bool negative = units < 0;
    const Wide magnitude = negative ? -units : units;
    const Wide unitsPerOne = powerOfTen(kept);

    QString result;
    if (negative)
        result += QLatin1Char('-');
    result += wideToText(magnitude / unitsPerOne);
    if (decimals > 0) {
        result += QLatin1Char('.');
        // The padding keeps the zeros after the point: 1.05 leaves 5 as its fraction, written as
        // "05".
        if (kept > 0)
            result += wideToText(magnitude % unitsPerOne).rightJustified(kept, QLatin1Char('0'));
        // A pattern asking for more places than the value has is padded with zeros.
        result += QString(decimals - kept, QLatin1Char('0'));
    }
    return result;
}

QString Decimal::toString() const
{
    // Written from the last digit backwards: at most 19 digits, a sign and a point. Notes are
    // saved with several amounts a line, so this stays clear of wide arithmetic.
    char buffer[32];
    char *const end = buffer + sizeof buffer;
    char *p = end;
    const bool negative = m_raw < 0;
    // Negated as an unsigned number, which is defined for every 64-bit value.
    const quint64 magnitude = negative ? 0 - quint64(m_raw) : quint64(m_raw);
    quint64 whole = magnitude / quint64(Scale);
    quint64 fraction = magnitude % quint64(Scale);
    if (fraction != 0) {
        int places = Places;
        // Drops trailing zeros and counts the places left: a fraction of 500 becomes 5 with two
        // places, so the next loop writes "05" and 1.05 keeps its inner zero.
        for (; fraction % 10 == 0; --places)
            fraction /= 10;
        for (; places > 0; --places, fraction /= 10)
            *--p = char('0' + fraction % 10);
        *--p = '.';
    }
    // Runs at least once, so zero gives "0" and a half gives "0.5".
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

Decimal Decimal::dividedRounded(const Decimal &divisor, int decimals) const
{
    if (divisor.m_raw == 0)
        throw AppError(QStringLiteral("除数不能为零。"));
    // The exact quotient is rounded once, straight to the wanted places. A quotient of 0.12496
    // gives 0.12 at two decimals, while rounding to 0.1250 first would lead to 0.13.
    const int kept = qBound(0, decimals, Places);
    // (a / b) in units of 10^-kept, from the raw values in units of 10^-4 each.
    const Wide units = divideRounded(Wide(m_raw) * powerOfTen(kept), Wide(divisor.m_raw));
    return Decimal(checkedRaw(units * powerOfTen(Places - kept)));
}

Decimal Decimal::rounded(int decimals) const
{
    decimals = qBound(0, decimals, Places);
    if (decimals == Places)
        return *this;
    // For 1.235 at two decimals the unit is 100: 12350 / 100 rounds to 124, and 124 * 100 = 12400
    // is 1.24. Rounding up can pass the end of the range, hence the check.
    const Wide unit = powerOfTen(Places - decimals);
    return Decimal(checkedRaw(divideRounded(Wide(m_raw), unit) * unit));
}

Decimal Decimal::operator+(Decimal other) const
{
    return Decimal(checkedRaw(Wide(m_raw) + Wide(other.m_raw)));
}

Decimal Decimal::operator-(Decimal other) const
{
    return Decimal(checkedRaw(Wide(m_raw) - Wide(other.m_raw)));
}

Decimal Decimal::operator-() const
{
    return Decimal(checkedRaw(-Wide(m_raw)));
}

Decimal Decimal::operator*(Decimal other) const
{
    // The product of two counts carries the scale twice, so one is divided out: 1.5 * 1.5 is
    // 225000000 / 10000 = 22500, or 2.25.
    return Decimal(checkedRaw(divideRounded(Wide(m_raw) * Wide(other.m_raw), Scale)));
}

Decimal Decimal::operator/(Decimal other) const
{
    if (other.m_raw == 0)
        throw AppError(QStringLiteral("除数不能为零。"));
    // The scale cancels out in a quotient of two counts, so the numerator is scaled first: 1 / 3
    // is 100000000 / 30000, rounded to 3333, or 0.3333.
    return Decimal(checkedRaw(divideRounded(Wide(m_raw) * Scale, Wide(other.m_raw))));
}
