#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// An exact decimal number with four places: amounts, prices, quantities and discount rates.
// The value is a 64-bit integer counting ten-thousandths; nothing inside ever goes through a
// double, so sums of many small amounts stay exact. Every result of arithmetic is rounded to four
// places half away from zero, the way a cashier rounds. Results beyond the range of the 64-bit
// count throw AppError instead of wrapping around.
class Decimal
{
public:
    static constexpr int Places = 4;
    static constexpr qint64 Scale = 10000;

    constexpr Decimal() : m_raw(0) {}

    static constexpr Decimal fromRaw(qint64 raw) { return Decimal(raw); }
    constexpr qint64 raw() const { return m_raw; }
    static Decimal fromInt(qint64 value);

    // Text typed by a user or read from a file or the database: surrounding blanks, an optional
    // sign, digits with an optional point (".5" and "5." included) and optional thousands commas
    // in groups of three ("1,234.5"). More than four decimals are rounded half away from zero.
    // Empty text, anything else and values out of range give nullopt.
    static std::optional<Decimal> parse(const QString &text);
    static Decimal fromText(const QString &text, Decimal fallback = {});
    // True for text that is written as a number but whose value lies beyond the range
    // ("99999999999999999"); false for numbers in range and for text that is no number at all.
    static bool beyondRange(const QString &text);
    // A value as the database driver delivers it: text (possibly in exponent notation, because
    // the driver passes NUMERIC through a double), a double or an integer. Null or unreadable
    // values give nothing. Exact for every value below 900 billion, which holds every single
    // value the limits of entered numbers allow (NumberLimits); text is exact over the whole range.
    // Beyond it the QtSql driver has already lost digits before the value arrives here (it reads
    // NUMERIC through a double): where stored rows may be larger, select the column as text
    // ("CAST(YSMONEY AS VARCHAR(24))"), which the engine writes exactly, and pass that text.
    static std::optional<Decimal> fromVariant(const QVariant &value);

    // Display with a number pattern "0." followed by one "0" per decimal ("0.00", "0." for none).
    // The value is rounded half away from zero; a value that rounds to zero never shows a minus
    // sign, and no thousands separator is written.
    QString format(const QString &pattern) const;
    // The number of "0" right after the first point of a pattern; a pattern without a point has
    // no decimals.
    static int decimalsOfPattern(const QString &pattern);
    // The shortest plain text of the exact value: "12.5", "-3", "0.0001".
    QString toString() const;

    // Rounded half away from zero to 0..4 decimals (values outside that range are clamped).
    Decimal rounded(int decimals) const;
    // The exact quotient rounded once to `decimals` places (0..4), half away from zero; rounding
    // the 4-place quotient again could round twice (2.0099 / 2 is 1.00, not 1.01). Division by
    // zero throws AppError.
    Decimal dividedRounded(const Decimal &divisor, int decimals) const;

    bool isZero() const { return m_raw == 0; }

    Decimal operator+(Decimal other) const;
    Decimal operator-(Decimal other) const;
    Decimal operator-() const;
    Decimal operator+() const { return *this; }
    Decimal operator*(Decimal other) const;
    Decimal operator/(Decimal other) const;
    Decimal &operator+=(Decimal other) { return *this = *this + other; }
    Decimal &operator-=(Decimal other) { return *this = *this - other; }

    friend bool operator==(Decimal a, Decimal b) { return a.m_raw == b.m_raw; }
    friend bool operator!=(Decimal a, Decimal b) { return a.m_raw != b.m_raw; }
    friend bool operator<(Decimal a, Decimal b) { return a.m_raw < b.m_raw; }
    friend bool operator<=(Decimal a, Decimal b) { return a.m_raw <= b.m_raw; }
    friend bool operator>(Decimal a, Decimal b) { return a.m_raw > b.m_raw; }
    friend bool operator>=(Decimal a, Decimal b) { return a.m_raw >= b.m_raw; }

private:
    constexpr explicit Decimal(qint64 raw) : m_raw(raw) {}

    qint64 m_raw;
};

Q_DECLARE_METATYPE(Decimal)
