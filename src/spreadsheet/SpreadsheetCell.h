#pragma once

#include "SpreadsheetTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// One cell the way a spreadsheet file stores it, decided once for both file formats from the
// value and the kind of its column.
class SpreadsheetCell
{
public:
    enum class Type
    {
        Empty,
        Text,
        Number,
        Date,
        DateTime,
        Boolean
    };

    // Null values and empty texts are empty cells. Text in a Number column that reads as a plain
    // number ("12.50", "-3", "1,234.5") is a number, text in a Date column written as
    // "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" is a date; any other text stays text. Typed numbers,
    // dates and booleans keep their type in every column. A date the 1900 date system cannot
    // hold (before 1900-01-01) and a number that is not finite are written as text.
    static SpreadsheetCell resolve(const QVariant &value, SpreadsheetColumn::Kind kind);

    Type type() const { return m_type; }
    const QString &text() const { return m_text; }
    // Numbers; for dates the serial day number of the 1900 date system (1900-01-01 is 1, with the
    // fictitious 1900-02-29 that every spreadsheet program keeps), the time as the fraction.
    double number() const { return m_number; }
    bool boolean() const { return m_number != 0; }

    // The width in characters the cell needs on screen (a Chinese character counts two).
    int displayWidth(int decimals) const;

private:
    static SpreadsheetCell text(const QString &value);
    static SpreadsheetCell number(double value);
    static SpreadsheetCell date(const QDate &value);
    static SpreadsheetCell dateTime(const QDateTime &value);

    Type m_type = Type::Empty;
    QString m_text;
    double m_number = 0;
};
