/*
 * Turns typed text into a Decimal or a status that says why it was refused. read() normalises the
 * text, looks for surplus decimals, parses, and applies the field's limit last; refusal() then
 * words the status for the user.
 */
#include "NumberText.h"

#include "NumberLimits.h"

const QString NumberText::OutOfRangeMessage = QStringLiteral("数值超出范围。");

QString NumberText::normalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The full-width digits are contiguous, so the offset from '０' is the digit's value: '７'
        // gives 7 and becomes '7'.
        if (u >= u'０' && u <= u'９')
            result += QChar(u'0' + (u - u'０'));
        else if (u == u'。' || u == u'．')
            result += QLatin1Char('.');
        else if (u == u'－')
            result += QLatin1Char('-');
        else if (u == u'＋')
            result += QLatin1Char('+');
        else if (u == u'，')
            result += QLatin1Char(',');
        else if (u == u'\u3000') // the full-width blank
            result += QLatin1Char(' ');
        else
            result += c;
    }
    return result.trimmed();
}

NumberText::Reading NumberText::read(const QString &text, const Decimal &limit)
{
    const QString plain = normalized(text);
    if (plain.isEmpty())
        return {Status::Empty, Decimal()};
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // Decimal::parse rounds a fifth decimal away; here that would change what was typed.
        // Zeros after the fourth decimal change nothing and are read.
        qsizetype end = point + 1;
        while (end < plain.size() && plain[end].isDigit())
            ++end;
        // "1.23450" has five decimals and leaves "0" beyond the fourth, so it is read; "1.23456"
        // leaves "6" and is refused.
        const qsizetype decimals = end - point - 1;
        const QString beyond = decimals > Decimal::Places ? plain.mid(point + 1 + Decimal::Places,
                                                                      decimals - Decimal::Places)
                                                          : QString();
        // The text without its surplus digits must itself be a number. "1.23456x" shortens to
        // "1.2345x", which does not parse, so it falls through and is reported as NotNumber
        // instead.
        if (beyond.count(QLatin1Char('0')) != beyond.size() &&
            Decimal::parse(plain.left(point + 1 + Decimal::Places) + plain.mid(end)))
            return {Status::TooManyDecimals, Decimal()};
    }
    const std::optional<Decimal> value = Decimal::parse(plain);
    // parse() gives nullopt both for malformed text and for values too large to hold;
    // beyondRange() tells the two apart.
    if (!value)
        return {Decimal::beyondRange(plain) ? Status::OutOfRange : Status::NotNumber, Decimal()};
    if (!NumberLimits::within(*value, limit))
        return {Status::OutOfRange, Decimal()};
    return {Status::Number, *value};
}

QString NumberText::refusal(const Reading &reading, const QString &caption, const QString &text)
{
    const QString typed = text.trimmed();
    switch (reading.status) {
    case Status::Empty:
    case Status::Number:
        return QString();
    case Status::NotNumber:
        // The two-argument arg() fills both places in one pass, so a "%2" inside the caption is
        // not replaced.
        return QStringLiteral("%1“%2”不是有效的数字。").arg(caption, typed);
    case Status::TooManyDecimals:
        return QStringLiteral("%1“%2”的小数超过4位，请改正。").arg(caption, typed);
    case Status::OutOfRange:
        break;
    }
    return OutOfRangeMessage;
}
