/*
 * Turns a loosely typed value into one typed spreadsheet cell. resolve() goes first by the
 * variant's own type and, for what is left, by the kind of the column. It hands the value to
 * text(), number(), date() or dateTime(), which fall back to text when the value does not fit.
 * Numbers, date serials and booleans share m_number, so m_type must be read before it.
 */
#include "SpreadsheetCell.h"

#include "DateFormats.h"
#include "Decimal.h"

#include <QTime>
#include <cmath>

namespace {

// Serial 1 of the 1900 date system. Serials from 61 on (1900-03-01) count from 1899-12-30
// because the system keeps a 1900-02-29 that never was.
const QDate SerialOne(1900, 1, 1);
const QDate FirstAfterFakeLeapDay(1900, 3, 1);
const QDate LastSerialDate(9999, 12, 31);

// 1900-02-28 is 58 days after serial 1 and gives 59; 1900-03-01 is 59 days after it and gives 61,
// so 60 is never produced. The date must not lie before 1900-01-01.
double serialOf(const QDate &date)
{
    const qint64 days = SerialOne.daysTo(date) + 1;
    return double(date < FirstAfterFakeLeapDay ? days : days + 1);
}

// A surrogate pair is counted once, by its high half, which lies above 0x2E80 and so counts two.
// "A中" gives 1 + 2 = 3.
int textWidth(const QString &text)
{
    int width = 0;
    for (const QChar ch : text) {
        if (ch.isLowSurrogate())
            continue;
        width += ch.unicode() >= 0x2E80 ? 2 : 1;
    }
    return width;
}

} // namespace

SpreadsheetCell SpreadsheetCell::text(const QString &value)
{
    SpreadsheetCell cell;
    if (!value.isEmpty()) {
        cell.m_type = Type::Text;
        cell.m_text = value;
    }
    return cell;
}

SpreadsheetCell SpreadsheetCell::number(double value)
{
    // Infinity and NaN have no numeric cell, so they are kept as readable text.
    if (!std::isfinite(value))
        return text(QString::number(value));
    SpreadsheetCell cell;
    cell.m_type = Type::Number;
    cell.m_number = value;
    return cell;
}

SpreadsheetCell SpreadsheetCell::date(const QDate &value)
{
    if (!value.isValid() || value < SerialOne || value > LastSerialDate)
        return text(DateText(value));
    SpreadsheetCell cell;
    cell.m_type = Type::Date;
    cell.m_number = serialOf(value);
    return cell;
}

SpreadsheetCell SpreadsheetCell::dateTime(const QDateTime &value)
{
    const QTime time = value.time();
    // A moment at midnight becomes a plain date cell; date() then does the range check.
    if (time == QTime(0, 0))
        return date(value.date());
    if (!value.isValid() || value.date() < SerialOne || value.date() > LastSerialDate)
        return text(DateTimeText(value));
    SpreadsheetCell cell;
    cell.m_type = Type::DateTime;
    // The time is the elapsed part of 86,400,000 milliseconds: 1900-01-01 12:00 is 1 + 0.5 = 1.5.
    cell.m_number = serialOf(value.date()) + time.msecsSinceStartOfDay() / 86400000.0;
    return cell;
}

SpreadsheetCell SpreadsheetCell::resolve(const QVariant &value, SpreadsheetColumn::Kind kind)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool: {
        SpreadsheetCell cell;
        cell.m_type = Type::Boolean;
        cell.m_number = value.toBool() ? 1 : 0;
        return cell;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return number(value.toDouble());
    case QMetaType::QDate:
        return date(value.toDate());
    case QMetaType::QDateTime:
        return dateTime(value.toDateTime());
    case QMetaType::QTime:
        return text(TimeText(value.toTime()));
    default:
        break;
    }

    const QString source = value.toString();
    if (kind == SpreadsheetColumn::Kind::Number && Decimal::parse(source)) {
        // The decimal parser only decides that the text is a plain number; the value itself is
        // read again so that a double nearest to the written digits is stored.
        bool ok = false;
        const double parsed = QString(source).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
        if (ok)
            return number(parsed);
    }
    if (kind == SpreadsheetColumn::Kind::Date) {
        const QString trimmed = source.trimmed();
        const QDate day = ParseDateText(trimmed);
        if (day.isValid())
            return date(day);
        // Tried only after the plain date has failed, since the pattern requires a time.
        const QDateTime moment =
            QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (moment.isValid())
            return dateTime(moment);
    }
    return text(source);
}

// A number is measured without group separators; 10 and 19 are the lengths of "yyyy-MM-dd" and
// "yyyy-MM-dd HH:mm:ss".
int SpreadsheetCell::displayWidth(int decimals) const
{
    switch (m_type) {
    case Type::Empty:
        return 0;
    case Type::Text:
        return textWidth(m_text);
    case Type::Number:
        return int(QString::number(m_number, 'f', decimals).size());
    case Type::Date:
        return 10;
    case Type::DateTime:
        return 19;
    case Type::Boolean:
        return 5;
    }
    return 0;
}
