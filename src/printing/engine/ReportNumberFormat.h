#pragma once

#include "Decimal.h"

#include <QString>

// Number patterns of templates, independent of the system locale (zh_CN conventions: "." as the
// decimal point, "," between groups of three): "#,##0.00", "0.##", "0.00", "0", "¥#,##0.00元".
// "0" after the point is a decimal always shown, "#" one shown when not zero; "0" before the
// point sets the least count of integer digits; a "," in the integer part groups thousands.
// Text before the first and after the last pattern character is kept as it is. At most four
// decimals (the precision of Decimal); the value is rounded half away from zero.
class ReportNumberFormat
{
public:
    static QString format(Decimal value, const QString &pattern);
    // Whether a format text is a number pattern (rather than a date pattern).
    static bool isNumberPattern(const QString &pattern);
};
