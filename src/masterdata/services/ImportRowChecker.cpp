/*
 * Turns the cells of a worksheet row into values ready for an insert, or throws an ImportRefusal
 * at the first one that cannot be used. check() walks the fields in the target's order and value()
 * picks a rule by the field's type: text is trimmed and measured, a number goes through
 * readNumber() and comes out as decimal text, a date goes through cellDate(). The object remembers
 * the codes it has accepted, so a single instance has to see the whole sheet. checkMergedCells()
 * works on ranges instead of rows and needs the header row to be set first.
 */
#include "ImportRowChecker.h"

#include "DateFormats.h"
#include "NumberLimits.h"
#include "PinyinInitials.h"
#include "WorkbookReader.h"

#include <QDateTime>
#include <optional>

namespace {
using Reason = ImportRefusal::Reason;
using Type = ImportField::Type;

// How each kind of field is checked and what it gives.
struct Rule
{
    Type type;
    std::optional<Reason> whenBlank; // a required field is refused when blank
    enum class Value
    {
        Text,   // trimmed, within the column's width
        Number, // exact decimal text, 0 when blank
        Date    // today when blank
    } value;
    Decimal limit; // numbers
};
const Rule Rules[] = {
    {Type::Code, Reason::EmptyCode, Rule::Value::Text, {}},
    {Type::Name, Reason::EmptyName, Rule::Value::Text, {}},
    {Type::Text, std::nullopt, Rule::Value::Text, {}},
    // Both the prices kept as numbers and those kept as text are prices of the product.
    {Type::Price, std::nullopt, Rule::Value::Number, NumberLimits::MaxPrice},
    {Type::PriceText, std::nullopt, Rule::Value::Number, NumberLimits::MaxPrice},
    {Type::Date, std::nullopt, Rule::Value::Date, {}},
};

const Rule &ruleOf(Type type)
{
    for (const Rule &rule : Rules) {
        if (rule.type == type)
            return rule;
    }
    // Index 2 is the Text entry, so a type without an entry of its own is treated as optional
    // text. Reordering the first entries of Rules would change this fallback.
    return Rules[2];
}

QString rowSuffix(int row)
{
    return QStringLiteral("（第%1行）").arg(row);
}

// Returns an invalid QDate for whatever cannot be read as a date; value() turns that into a
// NotADate refusal.
QDate cellDate(const QVariant &cell)
{
    // The test is written as a negation so that NaN, for which both comparisons are false, is
    // turned away too.
    const auto fromSerial = [](double serial) {
        // A date in a column without a date format arrives as its serial day number.
        if (!(serial >= 1 && serial < 2958466))
            return QDate();
        // The fraction of a serial is the time of day and is dropped.
        const qint64 days = qint64(serial);
        // Spreadsheets count a 29 February 1900 that never existed, so later serials need a base
        // one day earlier. Serial 1 counted from 31 December 1899 gives 1 January 1900; serial 61
        // counted from 30 December 1899 gives 1 March 1900.
        return days >= 61 ? QDate(1899, 12, 30).addDays(days) : QDate(1899, 12, 31).addDays(days);
    };
    if (cell.metaType() == QMetaType::fromType<SheetNumber>())
        return fromSerial(cell.value<SheetNumber>().value());
    switch (cell.typeId()) {
    case QMetaType::QDate:
        return cell.toDate();
    case QMetaType::QDateTime:
        return cell.toDateTime().date();
    case QMetaType::Double:
        return fromSerial(cell.toDouble());
    default:
        break;
    }
    // The whole text has to match a format, so "2024-3-5 10:30" fails the plain date formats and
    // is taken by the one ending in H:m; its time is then dropped.
    const QString text = cell.toString().trimmed();
    for (const char *format :
         {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日", "yyyyMMdd", "yyyy-M-d H:m:s",
          "yyyy/M/d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m"}) {
        const QDateTime parsed = QDateTime::fromString(text, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed.date();
    }
    return {};
}

// The same text as Decimal::toString, without its detours: it is made for every price of every
// row.
QString decimalText(Decimal value)
{
    // The text is built backwards from the end of the buffer. A qint64 has at most 19 digits,
    // which leaves ample room for the sign, the point and a leading zero.
    char buffer[32];
    char *const end = buffer + sizeof buffer;
    char *p = end;
    const qint64 raw = value.raw();
    // Negating as unsigned also works for the smallest qint64, whose positive counterpart does not
    // fit in a qint64.
    quint64 magnitude = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    quint64 fraction = magnitude % quint64(Decimal::Scale);
    magnitude /= quint64(Decimal::Scale);
    if (fraction != 0) {
        int digits = Decimal::Places;
        // Drops trailing zeros while `digits` keeps count of the places left, so that the next
        // loop still writes the zeros right after the point. With four places, raw 10500 leaves
        // the fraction 500, cut to 5 with two digits, which gives "1.05".
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (; digits > 0; --digits) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    // Runs at least once, so that a value below one gets its leading zero, as in "0.5".
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (raw < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}
} // namespace

ImportRowChecker::ImportRowChecker(const ImportTarget &target, const QHash<QString, int> &columns,
                                   const ImportColumnLimits &limits, QSet<QString> storedCodes,
                                   QDate today)
    : m_target(target), m_storedCodes(std::move(storedCodes)), m_today(today)
{
    // m_fields keeps the order of target.fields, since check() appends its values in that order.
    // Both m_target and these entries refer to the caller's target, which has to outlive the
    // checker.
    for (const ImportField &field : target.fields) {
        // A column without a known scale gets all the places of a Decimal, and a larger declared
        // scale is cut to them. A column without a known width gets 0, which switches the length
        // check off.
        const int scale = limits.scales.value(field.column, Decimal::Places);
        m_fields.append({&field, columns.value(field.column, -1),
                         limits.widths.value(field.column, 0), qBound(0, scale, Decimal::Places)});
    }
}

QString ImportRowChecker::cellText(const QVariant &cell)
{
    // The type id of SheetNumber is assigned at run time, so it cannot be a case label and is
    // tested before the switch.
    if (cell.metaType() == QMetaType::fromType<SheetNumber>())
        return cell.value<SheetNumber>().text;
    switch (cell.typeId()) {
    case QMetaType::Double: {
        const QString text = SheetNumber::fromBinary(cell.toDouble());
        return text.isEmpty() ? cell.toString() : text;
    }
    case QMetaType::QDate:
        return DateText(cell.toDate());
    case QMetaType::QDateTime:
        return DateTimeText(cell.toDateTime());
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return cell.toString();
    }
}

bool ImportRowChecker::isBlank(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        // An invalid QVariant, which is also what check() passes for a field that is not mapped.
        return true;
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::LongLong:
        return false;
    case QMetaType::QString: {
        // Reads the string in place, without a copy for each cell; the case label guarantees that
        // the variant holds a QString.
        const QString &text = *static_cast<const QString *>(cell.constData());
        for (const QChar ch : text) {
            if (!ch.isSpace())
                return false;
        }
        return true;
    }
    default:
        // A SheetNumber counts as filled whatever its text is; other types are blank when their
        // displayed text is.
        return cell.metaType() != QMetaType::fromType<SheetNumber>() &&
               cellText(cell).trimmed().isEmpty();
    }
}

// `value` is written only when the result is None; on a fault the caller's variable keeps what it
// had.
ImportRowChecker::NumberFault ImportRowChecker::readNumber(const QString &text, int decimals,
                                                           Decimal limit, Decimal *value)
{
    const QString t = text.trimmed();
    const std::optional<Decimal> parsed = Decimal::parse(t);
    if (!parsed)
        return Decimal::beyondRange(t) ? NumberFault::OutOfRange : NumberFault::NotANumber;
    // Decimal::parse rounds what lies beyond its places: the digits are counted first.
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    // Trailing zeros do not count as decimals. With two allowed, "1.500" ends at the 5 and has one
    // place, "5.000" shrinks back to the point and has none, while "1.255" has three and is
    // refused.
    if (point >= 0) {
        qsizetype last = t.size() - 1;
        while (last > point && t.at(last) == QLatin1Char('0'))
            --last;
        if (last - point > decimals)
            return NumberFault::TooManyDecimals;
    }
    if (!NumberLimits::within(*parsed, limit))
        return NumberFault::OutOfRange;
    *value = *parsed;
    return NumberFault::None;
}

// Never returns, which is why the cases in value() that end in a refusal need no break.
void ImportRowChecker::refuse(Reason reason, const Field &f, int row, const QString &text) const
{
    throw ImportRefusal{reason, f.field->column, row, text};
}

QVariant ImportRowChecker::value(const Field &f, const QVariant &cell, int row) const
{
    const Rule &rule = ruleOf(f.field->type);
    const bool blank = isBlank(cell);
    // Only the code and the name have a reason here; a blank cell of another type goes on and gets
    // its default below.
    if (blank && rule.whenBlank) {
        refuse(*rule.whenBlank, f, row,
               (*rule.whenBlank == Reason::EmptyCode
                    ? QStringLiteral("编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。")
                    : m_target.nameMissing) +
                   rowSuffix(row));
    }
    const QString &caption = f.field->caption;
    const auto shown = [&cell] { return cellText(cell).trimmed().left(50); };
    switch (rule.value) {
    case Rule::Value::Number: {
        Decimal number;
        if (blank)
            return decimalText(number);
        switch (readNumber(cellText(cell), f.decimals, rule.limit, &number)) {
        case NumberFault::None:
            return decimalText(number);
        case NumberFault::NotANumber:
            refuse(Reason::NotANumber, f, row,
                   QStringLiteral("“%1”列的“%2”不是有效的数字。").arg(caption, shown()) +
                       rowSuffix(row));
        case NumberFault::OutOfRange:
            refuse(Reason::OutOfRange, f, row,
                   QStringLiteral("“%1”列的“%2”超出了允许的范围，最大为%3。")
                           .arg(caption, shown(), rule.limit.toString()) +
                       rowSuffix(row));
        case NumberFault::TooManyDecimals:
            refuse(Reason::TooManyDecimals, f, row,
                   QStringLiteral("“%1”列的“%2”的小数超过了%3位，请在EXCEL中改为最多%3位小数"
                                  "后再导入。")
                           .arg(caption, shown())
                           .arg(f.decimals) +
                       rowSuffix(row));
        }
        // Not reached: the switch above either returns the number or throws.
        return {};
    }
    case Rule::Value::Date: {
        if (blank)
            return m_today;
        const QDate date = cellDate(cell);
        if (!date.isValid())
            refuse(Reason::NotADate, f, row,
                   QStringLiteral("“%1”列的“%2”不是有效的日期。").arg(caption, shown()) +
                       rowSuffix(row));
        return date;
    }
    case Rule::Value::Text:
        break;
    }
    const QString text = blank ? QString() : cellText(cell).trimmed();
    // The length is taken after trimming, so surrounding spaces do not cause a refusal.
    if (f.width > 0 && text.size() > f.width)
        refuse(Reason::TooLong, f, row,
               QStringLiteral("“%1”的内容有%2个字符，超过了最多%3个字符的长度。")
                       .arg(caption)
                       .arg(text.size())
                       .arg(f.width) +
                   rowSuffix(row));
    return text;
}

CheckedRow ImportRowChecker::check(const SheetRow &row)
{
    CheckedRow checked;
    checked.number = row.number;
    checked.values.reserve(m_fields.size() + 1);
    for (const Field &f : m_fields) {
        // Formulas are looked for before the value is read, so the user is told about the formula
        // and not about what the cell happens to hold.
        if (f.column >= 0 && row.formulaColumns.contains(f.column))
            refuse(Reason::Formula, f, row.number,
                   QStringLiteral("“%1”列的单元格是公式，请先把公式转换为数值再导入。")
                           .arg(f.field->caption) +
                       rowSuffix(row.number));
        // A field that is not mapped is checked as a blank cell: optional ones get their default,
        // while an unmapped code or name refuses the row.
        checked.values.append(
            value(f, f.column >= 0 ? row.cell(f.column) : QVariant(), row.number));
    }
    // The name is expected at index 1. The initials go after the last field, where
    // ImportWriter::appendRow() finds them at index fields.size().
    checked.values.append(
        PinyinInitials(checked.values.at(1).toString(), PinyinUnknownAsQuestionMark, 255)
            .trimmed());

    const Field &code = m_fields.at(0);
    // The code is compared exactly, upper and lower case apart, and is already trimmed, so the
    // stored codes have to be supplied trimmed as well.
    const QString text = checked.values.at(0).toString();
    if (m_storedCodes.contains(text))
        refuse(Reason::CodeStored, code, row.number,
               QStringLiteral("%1“%2”在系统中已经存在，不能重复导入。")
                       .arg(code.field->caption, text) +
                   rowSuffix(row.number));
    // 0 stands for a code not met yet, which works because worksheet rows are numbered from 1.
    const int earlier = m_seen.value(text, 0);
    if (earlier > 0)
        refuse(Reason::CodeRepeated, code, row.number,
               QStringLiteral("%1“%2”在表格中重复出现（第%3行和第%4行），编码必须唯一。")
                   .arg(code.field->caption, text)
                   .arg(earlier)
                   .arg(row.number));
    // Recorded last, so a refused row leaves no trace among the codes seen.
    m_seen.insert(text, row.number);
    return checked;
}

void ImportRowChecker::checkMergedCells(const QList<MergedRange> &ranges) const
{
    // The ranges may come in any order, so the whole list is searched for the topmost data row
    // affected.
    int firstRow = 0;
    const Field *merged = nullptr;
    for (const MergedRange &range : ranges) {
        if (range.lastRow <= m_headerRow)
            continue;
        // A range that starts in or above the header counts from the first data row: with the
        // header in row 1, a merge of rows 1 to 3 is reported at row 2.
        const int row = qMax(range.firstRow, m_headerRow + 1);
        for (const Field &f : m_fields) {
            // An unmapped field has column -1 and falls in no range, as columns count from 0. The
            // strict comparison keeps the first field found when rows are equal.
            if (f.column >= range.firstColumn && f.column <= range.lastColumn &&
                (!merged || row < firstRow)) {
                firstRow = row;
                merged = &f;
            }
        }
    }
    if (merged)
        refuse(Reason::MergedCells, *merged, firstRow,
               QStringLiteral("“%1”列有合并的单元格，请取消合并并填好每一行后再导入。")
                       .arg(merged->field->caption) +
                   rowSuffix(firstRow));
}
