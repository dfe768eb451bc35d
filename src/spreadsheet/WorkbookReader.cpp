/*
 * Turns number cells into exact decimal text and picks the reader that fits a workbook's first
 * bytes. fromXmlText() moves the decimal point within a string of digits, while fromBinary()
 * formats a double. open() registers the QVariant conversions before it creates a reader, so cells
 * can be converted as soon as rows arrive. ReadWholeWorkbook() drives the same path from opening
 * to the last row.
 */
#include "WorkbookReader.h"

#include "AppError.h"
#include "XlsWorkbookReader.h"
#include "XlsxWorkbookReader.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaType>
#include <cmath>

namespace {
// Beyond this the number is no double any program writes (they end near 1.8E+308 and 5E-324).
constexpr int ExponentLimit = 400;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the text is already the plain form: an optional minus, an integer without leading
// zeros, and a fraction without trailing ones. Nearly every number a program writes is.
bool isPlain(QByteArrayView text)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const qsizetype start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const qsizetype integer = i - start;
    if (integer == 0 || (integer > 1 && text[start] == '0'))
        return false;
    // "-0" is sent through the full conversion, which returns it as "0".
    if (i == text.size())
        return !(integer == 1 && text[start] == '0' && start == 1); // "-0"
    // Refuses "1.", "1.50" and "1E3" alike, since the character after the integer must be a point
    // with digits behind it and the last one not zero.
    if (text[i] != '.' || i + 1 == text.size() || text.back() == '0')
        return false;
    for (++i; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
    }
    return true;
}
} // namespace

QString SheetNumber::fromXmlText(QByteArrayView text)
{
    text = text.trimmed();
    if (isPlain(text))
        return QString::fromLatin1(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Integer and fraction digits are collected in one string and integerDigits remembers where
    // the point was. "12.5E1" gives "125" with the point after 2 digits, and the exponent moves it
    // to 3, so the result is "125".
    QByteArray digits;
    qsizetype integerDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        digits.append(text[i]);
    integerDigits = digits.size();
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            digits.append(text[i]);
    }
    if (digits.isEmpty())
        return {};
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        const qsizetype start = i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            // Checked at each digit, so a long exponent cannot overflow the sum.
            if (exponent > ExponentLimit)
                return {};
        }
        if (i == start)
            return {};
        if (negativeExponent)
            exponent = -exponent;
    }
    // Leftover characters make the whole text no number. The cap of 1600 digits bounds the work,
    // as does the exponent limit for the zeros added below.
    if (i != text.size() || digits.size() > 4 * ExponentLimit)
        return {};
    // The point moves by the exponent; then the zeros that carry no value go.
    qint64 point = integerDigits + exponent;
    // For "2.5E-3" the digits are "25" and the point is 1 - 3 = -2. Two zeros in front give "0025"
    // with the point at 0, which ends as "0.0025".
    if (point < 0) {
        digits.prepend(QByteArray(-point, '0'));
        point = 0;
    } else if (point > digits.size()) {
        digits.append(QByteArray(point - digits.size(), '0'));
    }
    QByteArray integer = digits.left(point);
    QByteArray fraction = digits.mid(point);
    qsizetype lead = 0;
    // The last digit is kept, so "000" becomes "0". An empty integer part skips the loop because
    // the size is signed.
    while (lead < integer.size() - 1 && integer[lead] == '0')
        ++lead;
    integer.remove(0, lead);
    if (integer.isEmpty())
        integer = "0";
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    QByteArray plain = integer;
    if (!fraction.isEmpty())
        plain += '.' + fraction;
    if (negative && plain != "0")
        plain.prepend('-');
    return QString::fromLatin1(plain);
}

QString SheetNumber::fromBinary(double value)
{
    if (!std::isfinite(value))
        return {};
    // Also true for negative zero, which would otherwise be written with its sign.
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

void SheetNumber::registerConversions()
{
    // A static initialised by a lambda runs once, even when several threads open workbooks, so the
    // converters are not registered twice.
    static const bool registered = [] {
        QMetaType::registerConverter<SheetNumber, double>(&SheetNumber::value);
        QMetaType::registerConverter<SheetNumber, QString>(
            [](const SheetNumber &number) { return number.text; });
        return true;
    }();
    Q_UNUSED(registered);
}

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString &path)
{
    SheetNumber::registerConversions();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开文件：") + path, file.errorString());
    // A file shorter than eight bytes gives a shorter array, matches neither signature and ends in
    // the error below.
    const QByteArray head = file.read(8);
    file.close();
    static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head == compoundFile)
        return std::make_unique<XlsWorkbookReader>(path);
    if (head.startsWith("PK\x03\x04"))
        return std::make_unique<XlsxWorkbookReader>(path);
    throw AppError(QStringLiteral("该文件不是Excel工作簿（可以读取.xls和.xlsx文件），无法导入。"));
}

int ReadWholeWorkbook(const QString &path) noexcept
{
    try {
        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
        int rows = 0;
        for (int sheet = 0; sheet < reader->sheetNames().size(); ++sheet) {
            reader->declaredRowCount(sheet);
            // Returning true keeps the reader going to the end of the sheet, so damage near its
            // end is met too.
            reader->readRows(sheet, [&rows](const SheetRow &) {
                ++rows;
                return true;
            });
        }
        return rows;
    } catch (const AppError &) {
        return -1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}
