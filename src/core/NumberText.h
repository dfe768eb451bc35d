#pragma once

#include "Decimal.h"

#include <QString>

// The one way a number typed into a cell or a field is read. Full-width digits and signs, and the
// "。" or "．" a Chinese input method types for the point, count as what they stand for; nothing
// else is taken away or added. Text that cannot be read exactly (a letter, an exponent, a fifth
// decimal, a value beyond the field's limit) is refused as a whole, never cut or rounded.
class NumberText
{
public:
    enum class Status
    {
        Empty,           // blank text
        Number,          // read exactly, within the limit
        NotNumber,       // "1e5", "1..5", "abc", "-"
        TooManyDecimals, // more than four decimals: they would be rounded away
        OutOfRange       // a number beyond the limit
    };
    struct Reading
    {
        Status status = Status::Empty;
        Decimal value; // the number when status is Number, else 0

        bool ok() const { return status == Status::Number; }
        // A number, or blank text (a cell or field may be left empty).
        bool acceptable() const { return status == Status::Number || status == Status::Empty; }
    };

    // Half-width form of the text: full-width digits, signs, point and comma, and "。", become
    // their ASCII characters; blanks at either end are removed. Other characters stay.
    static QString normalized(const QString &text);
    // Reads the text; |value| must not exceed the limit.
    static Reading read(const QString &text, const Decimal &limit);
    // The message that refuses the reading of `text` in the field named `caption` (a caption may
    // be empty, or carry its position: "第2行数量"); empty for an acceptable reading.
    static QString refusal(const Reading &reading, const QString &caption, const QString &text);

    static const QString OutOfRangeMessage; // "数值超出范围。"
};
