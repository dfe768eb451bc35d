/*
 * Checks the spreadsheet writers and readers against each other and against the raw bytes of the
 * files. Tables are written as .xls and .xlsx and read back through WorkbookReader, often by way
 * of SheetReadBack; helpers here also decode the BIFF records or open the zip directly, so that a
 * mistake made alike by writer and reader still shows. Other tests feed damaged or very costly
 * files, or put shell scripts in place of the .xls reading program, and expect an AppError. Many
 * tests share one temporary folder, so file names and the order of the tests matter.
 */
#include "AppError.h"
#include "HostileWorkbook.h"
#include "SafeSheetName.h"
#include "SheetReadBack.h"
#include "SpreadsheetCell.h"
#include "SpreadsheetTable.h"
#include "WorkbookReader.h"
#include "XlsFrameReader.h"
#include "XlsSharedStrings.h"
#include "XlsWorkbookReader.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"
#include "XlsxXmlScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <sys/stat.h>
#include <zip.h>

namespace {

using Kind = SpreadsheetColumn::Kind;
using Writer = std::function<void(const QString &, const QString &, const SpreadsheetTable &)>;

// Both writers have to give exactly this text when the target file exists.
const QString ExistsMessage = QStringLiteral("该文件名已经存在了，请输入其它的文件名。");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one; callers notice it in their
    // later checks.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One part of an .xlsx package as it is stored.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t stat;
    // The stat gives the unpacked size, which sizes the buffer before the read.
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            data.resize(qsizetype(stat.size));
            // After a short read the data is dropped, so a caller gets the whole part or nothing.
            if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size))
                data.clear();
            zip_fclose(file);
        }
    }
    // Closes the archive without trying to write anything back.
    zip_discard(archive);
    return data;
}

// A text that fills several records of the shared string table on its own.
QString longText(const QString &unit, int length)
{
    // Appends whole units and then cuts: "goods " at length 8 grows to 12 characters and ends as
    // "goods go". The unit must not be empty, or the loop would not end.
    QString text;
    while (text.size() < length)
        text += unit;
    return text.left(length);
}

// Rows whose texts vary in length and width so that texts start and split at many different
// places of the record boundaries.
QString generatedText(int row)
{
    // Rows 0, 1 and 2 get lengths 1, 38 and 75. As 37 and 300 share no factor, the lengths run
    // through all values from 1 to 300 before they repeat.
    const int length = 1 + (row * 37) % 300;
    // Every third row uses wide characters and the others Latin ones, so both widths of stored
    // text meet the record boundaries.
    const QString unit = row % 3 == 0 ? QStringLiteral("栖川商品") : QStringLiteral("goods ");
    // The row number in front makes each text unique, so a shared string table cannot merge two of
    // them.
    return QString::number(row) + QLatin1Char(':') + longText(unit, length);
}

// The table of the round trips, with the cell that each reader is expected to give back.
struct Fixture
{
    SpreadsheetTable table;
    // Index 0 is the first data row, which is row 1 of the sheet because the header is not
    // included.
    QList<QList<QVariant>> expected; // freexl's view of the data rows
};

// Three hand-made rows cover the conversions and the long texts; the generated rows add volume and
// fill only the first four columns.
Fixture fixture(int generatedRows)
{
    Fixture f;
    f.table.addColumn(QStringLiteral("单号"));
    f.table.addColumn(QStringLiteral("客户名称"));
    f.table.addColumn(QStringLiteral("金额"), Kind::Number, 2);
    f.table.addColumn(QStringLiteral("数量"), Kind::Number, 0);
    f.table.addColumn(QStringLiteral("单价"), Kind::Number, 4);
    f.table.addColumn(QStringLiteral("日期"), Kind::Date);
    f.table.addColumn(QStringLiteral("审核"));
    f.table.addColumn(QStringLiteral("备注"));

    // At two bytes a character this takes 12,000 bytes, and the ASCII text below takes as many at
    // one byte each. A BIFF8 record holds at most 8,224 bytes, so either text has to be split.
    const QString chinese = longText(QStringLiteral("送货单备注长文本"), 6000);
    const QString ascii = longText(QStringLiteral("0123456789abcdef"), 12000);
    f.table.addRow({QStringLiteral("XS20240301-001"), QStringLiteral("上海栖川贸易有限公司"),
                    QStringLiteral("12.50"), 3, QStringLiteral("1,234.5678"), QDate(2024, 2, 29),
                    true, QString()});
    // Number texts are expected as numbers, "1,234.5678" as 1234.5678. The boolean is expected as
    // 1.0 because it comes back from an .xls file as a number; the .xlsx test compares with true
    // instead.
    f.expected.append({QStringLiteral("XS20240301-001"), QStringLiteral("上海栖川贸易有限公司"),
                       12.5, 3.0, 1234.5678, QDate(2024, 2, 29), 1.0, QVariant()});
    f.table.addRow({QStringLiteral("0012"), QString(), QStringLiteral("-0.5"), QStringLiteral("7"),
                    QVariant(), QStringLiteral("2024-03-05"), false, chinese});
    // "0012" stays text because its column is a text column, while the date text becomes a date in
    // a date column. An empty text and a null value are both expected as an empty cell.
    f.expected.append({QStringLiteral("0012"), QVariant(), -0.5, 7.0, QVariant(), QDate(2024, 3, 5),
                       0.0, chinese});
    f.table.addRow({QStringLiteral("Ab"), QStringLiteral("english"), QStringLiteral("abc"), 2.5,
                    QStringLiteral("0"), QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9)),
                    QStringLiteral("是"), ascii});
    // "abc" in a number column is kept as text. The 2.5 in the column with no decimals keeps its
    // value; only the format shown is rounded.
    f.expected.append({QStringLiteral("Ab"), QStringLiteral("english"), QStringLiteral("abc"), 2.5,
                       0.0, QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9)), QStringLiteral("是"),
                       ascii});
    for (int row = 0; row < generatedRows; ++row) {
        const QString money = QString::number(row) + QStringLiteral(".25");
        // The number is padded to six digits, so row 7 becomes "XS000007", with "7.25" as its
        // money text.
        f.table.addRow({QStringLiteral("XS%1").arg(row, 6, 10, QLatin1Char('0')),
                        generatedText(row), money, row});
        // The four columns that the generated rows leave out have to read as empty.
        f.expected.append({QStringLiteral("XS%1").arg(row, 6, 10, QLatin1Char('0')),
                           generatedText(row), money.toDouble(), double(row), QVariant(),
                           QVariant(), QVariant(), QVariant()});
    }
    return f;
}

bool sameCell(const QVariant &actual, const QVariant &expected)
{
    // An integer may stand for an expected double, but a text or a boolean may not.
    // qFuzzyCompare() works relative to the values and is of no use around zero, so 1 is added to
    // both sides.
    if (expected.typeId() == QMetaType::Double)
        return (actual.typeId() == QMetaType::Double || actual.typeId() == QMetaType::LongLong) &&
               qFuzzyCompare(actual.toDouble() + 1, expected.toDouble() + 1);
    // An empty cell has to come back as an invalid variant; an empty text does not count as equal.
    return actual == expected;
}

// The number format of every NUMBER cell of the sheet, read from the records of a workbook this
// writer produced (its stream starts in the first sector and is contiguous).
QHash<QPair<int, int>, QString> numberFormats(const QString &path)
{
    // Drops the 512-byte header of the compound file, so that offset 0 is the first record of the
    // stream.
    const QByteArray data = readAll(path).mid(512);
    const auto u16 = [&](qsizetype at) {
        return qFromLittleEndian<quint16>(data.constData() + at);
    };
    // These built-in formats are known by number and need no record in the file; the formats found
    // in the stream are added under their own numbers.
    QHash<int, QString> formats{
        {0, QStringLiteral("General")}, {1, QStringLiteral("0")}, {2, QStringLiteral("0.00")}};
    // Cells name their format by position in this list, so the XF records have to be collected in
    // stream order.
    QList<int> xfFormats;
    // Keyed by row and column, both 0-based. Dates are stored as numbers too, so they appear here.
    QHash<QPair<int, int>, QString> result;
    // The first substream holds the workbook's globals, the second the first sheet.
    int substreams = 0;
    for (qsizetype at = 0; at + 4 <= data.size();) {
        const quint16 type = u16(at);
        const qsizetype body = at + 4;
        // A record is a 2-byte type, a 2-byte length and the body. A record at 0 with 16 bytes of
        // body has its body at 4, and the next record starts at 20.
        at = body + u16(at + 2);
        // The end record of the globals does not stop the walk; only the one in the second
        // substream does. By then the formats and XF records have been read, which a cell needs to
        // find its format text. Format texts are taken only when stored with one byte a character.
        if (type == 0x0809)
            ++substreams;
        else if (type == 0x000A && substreams == 2)
            break;
        else if (type == 0x041E && !(data.at(body + 4) & 1))
            formats.insert(u16(body), QString::fromLatin1(data.mid(body + 5, u16(body + 2))));
        else if (type == 0x00E0)
            xfFormats.append(u16(body + 2));
        else if (type == 0x0203)
            result.insert({u16(body), u16(body + 2)},
                          formats.value(xfFormats.value(u16(body + 4))));
    }
    return result;
}

// The shared string table of a workbook this writer produced, reassembled from its SST and
// CONTINUE records as the format lays them out: each record that carries on a string starts
// with the string's flags byte.
QStringList sharedStrings(const QString &path)
{
    const QByteArray data = readAll(path).mid(512);
    const auto u16 = [](const QByteArray &bytes, qsizetype at) {
        return qFromLittleEndian<quint16>(bytes.constData() + at);
    };
    // Collects the SST body and the CONTINUE bodies that follow it directly. A CONTINUE before the
    // SST is ignored, and the first other record after it ends the collection.
    QList<QByteArray> records;
    for (qsizetype at = 0; at + 4 <= data.size();) {
        const quint16 type = u16(data, at);
        const QByteArray body = data.mid(at + 4, u16(data, at + 2));
        at += 4 + body.size();
        if (type == 0x00FC || (type == 0x003C && !records.isEmpty()))
            records.append(body);
        else if (!records.isEmpty())
            break;
    }
    QStringList strings;
    if (records.isEmpty())
        return strings;
    int record = 0;
    // The table starts with two 32-bit counts; the second, at offset 4, is the number of different
    // strings, and the strings follow at 8.
    qsizetype at = 8;
    const quint32 count = qFromLittleEndian<quint32>(records.at(0).constData() + 4);
    while (quint32(strings.size()) < count && record < records.size()) {
        // The previous string ended exactly at the record's end, so the next header opens the
        // following record. No flags byte comes before it there.
        if (at >= records.at(record).size()) {
            ++record;
            at = 0;
            continue;
        }
        const QByteArray &body = records.at(record);
        // A string header is three bytes: the character count and a flags byte whose lowest bit
        // selects 16-bit characters. Nothing else in the flags is looked at, so this serves only
        // strings without formatting runs.
        int remaining = u16(body, at);
        bool wide = body.at(at + 2) & 1;
        at += 3;
        QString text;
        while (remaining > 0 && record < records.size()) {
            const QByteArray &segment = records.at(record);
            // Characters that still fit in this record. For 5,000 wide characters starting at 8 in
            // a full record of 8,224 bytes, the text begins at 11 and (8224 - 11) / 2 = 4106 fit;
            // the other 894 follow in the next record.
            const qsizetype room = (segment.size() - at) / (wide ? 2 : 1);
            for (qsizetype i = 0; i < qMin<qsizetype>(room, remaining); ++i)
                text += QChar(wide ? u16(segment, at + 2 * i) : quint8(segment.at(at + i)));
            const int taken = int(qMin<qsizetype>(room, remaining));
            at += taken * (wide ? 2 : 1);
            remaining -= taken;
            if (remaining > 0 && ++record < records.size()) {
                // The flags byte of the new record can change the width in the middle of a string,
                // and the text goes on behind it at 1.
                wide = records.at(record).at(0) & 1;
                at = 1;
            }
        }
        strings.append(text);
    }
    return strings;
}

} // namespace

// Qt Test runs the slots in the order of their declaration and repeats a test for each row that
// its _data slot adds.
class TestSpreadsheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellRules_data();
    void cellRules();
    void sheetNames_data();
    void sheetNames();

    // Has to come before the other tests that write into m_dir, because it lists that folder and
    // expects to find nothing but its own file.
    void xlsRoundTrip();
    void xlsRowLimit();
    void longTexts_data();
    void longTexts();
    void xlsxRoundTrip();
    void existingFileIsKept_data();
    void existingFileIsKept();
    void exportsAreOwnerOnly_data();
    void exportsAreOwnerOnly();
    void missingFolder_data();
    void missingFolder();
    void readers();
    void xlsReadsInAProgramOfItsOwn();
    void xlsReaderProgramFailures_data();
    void xlsReaderProgramFailures();
    void workbookThatTripsLibfreexl();
    void xmlScanner_data();
    void xmlScanner();
    void sharedStringTable_data();
    void sharedStringTable();
    void damagedSharedStringsInAFile();
    void exactNumberTexts_data();
    void exactNumberTexts();
    void numbersReadExactly();
    void hostileWorkbooks_data();
    void hostileWorkbooks();

private:
    // Gives the path of a small workbook shared by several tests. They must not change the file; a
    // test that needs a damaged one works on a copy.
    QString smallXls();

    // Lives as long as the test object, so files stay there from one test to the next unless a
    // test removes them.
    QTemporaryDir m_dir;
};

// The rows show that the column's kind decides only how a text is read. A typed value such as an
// int, a date or a boolean keeps its own type in any column.
void TestSpreadsheet::cellRules_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    // The enum values travel as int; cellRules() casts the kind back and compares the type as a
    // number.
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    using T = SpreadsheetCell::Type;
    const int text = int(Kind::Text);
    const int num = int(Kind::Number);
    const int date = int(Kind::Date);
    const auto row = [](const char *name, const QVariant &value, int kind, T type, double number,
                        const QString &txt = QString()) {
        QTest::newRow(name) << value << kind << int(type) << number << txt;
    };
    row("money text in a number column", QStringLiteral("12.50"), num, T::Number, 12.5);
    row("thousands separators", QStringLiteral("1,234.50"), num, T::Number, 1234.5);
    row("blanks and sign", QStringLiteral(" -0.5 "), num, T::Number, -0.5);
    // Codes with leading zeros must not turn into numbers.
    row("number text in a text column", QStringLiteral("0012"), text, T::Text, 0,
        QStringLiteral("0012"));
    // A text becomes a number only when all of it is one; the digits in front of a unit are not
    // picked out.
    row("unit after a number", QStringLiteral("12.5元"), num, T::Text, 0, QStringLiteral("12.5元"));
    row("exponent is not a plain number", QStringLiteral("1e5"), num, T::Text, 0,
        QStringLiteral("1e5"));
    row("empty text", QString(), num, T::Empty, 0);
    row("null", QVariant(), text, T::Empty, 0);
    row("typed integer in a text column", 42, text, T::Number, 42);
    row("typed double", 2.25, num, T::Number, 2.25);
    // A double that is not finite has to become text instead of a number cell.
    row("not finite", qQNaN(), num, T::Text, 0, QStringLiteral("nan"));
    row("boolean", true, text, T::Boolean, 1);
    // Dates are serial day numbers, and 2024-02-29 is 45351. The time of day is the fraction, so
    // noon below adds 0.5 and six o'clock 0.25.
    row("date", QDate(2024, 2, 29), text, T::Date, 45351);
    row("date text in a date column", QStringLiteral("2024-02-29"), date, T::Date, 45351);
    row("date text in a text column", QStringLiteral("2024-02-29"), text, T::Text, 0,
        QStringLiteral("2024-02-29"));
    row("impossible date text", QStringLiteral("2023-02-29"), date, T::Text, 0,
        QStringLiteral("2023-02-29"));
    row("date and time", QDateTime(QDate(2024, 2, 29), QTime(12, 0)), text, T::DateTime, 45351.5);
    // A time of exactly zero turns the value into a plain date, so no empty time of day is shown.
    row("midnight is a plain date", QDateTime(QDate(2024, 2, 29), QTime(0, 0)), text, T::Date,
        45351);
    row("date and time text", QStringLiteral("2024-02-29 06:00:00"), date, T::DateTime, 45351.25);
    // The 1900 system counts a 1900-02-29 that never was: serials jump by two over it.
    row("first day of the system", QDate(1900, 1, 1), date, T::Date, 1);
    row("day before the fake leap day", QDate(1900, 2, 28), date, T::Date, 59);
    row("day after the fake leap day", QDate(1900, 3, 1), date, T::Date, 61);
    // Serial 1 is 1900-01-01, so this date has no positive serial and is kept as text.
    row("before the system", QDate(1899, 12, 31), date, T::Text, 0, QStringLiteral("1899-12-31"));
}

void TestSpreadsheet::cellRules()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(double, number);
    QFETCH(QString, text);

    const SpreadsheetCell cell = SpreadsheetCell::resolve(value, Kind(kind));
    QCOMPARE(int(cell.type()), type);
    // Empty cells have the number 0 and booleans 1, so each type other than text can be compared
    // by its number.
    if (cell.type() == SpreadsheetCell::Type::Text)
        QCOMPARE(cell.text(), text);
    else
        QCOMPARE(cell.number(), number);
}

void TestSpreadsheet::sheetNames_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");

    QTest::newRow("chinese") << QStringLiteral("商品资料") << QStringLiteral("商品资料");
    QTest::newRow("forbidden characters and quotes")
        << QStringLiteral(" '客户/供应商[1]:*?\\' ") << QStringLiteral("客户_供应商_1_____");
    QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("Sheet1");
    // Names are cut to 31 characters. In the next row 30 letters are followed by a character of
    // two UTF-16 units; a cut at 31 would leave half of it, so the whole character goes and 30
    // letters remain.
    QTest::newRow("too long") << QString(40, QChar(0x9500)) << QString(31, QChar(0x9500));
    // A character outside the basic plane is never cut in half.
    QTest::newRow("surrogate pair at the cut")
        << QString(30, QLatin1Char('a')) + QString::fromUtf8("\xF0\xA0\x80\x80")
        << QString(30, QLatin1Char('a'));
}

void TestSpreadsheet::sheetNames()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(SafeSheetName(caption), name);
}

void TestSpreadsheet::xlsRoundTrip()
{
    const Fixture f = fixture(3000);
    const QString path = m_dir.filePath(QStringLiteral("销售单.xls"));
    XlsWriter::write(path, QStringLiteral("销售出货单/2024"), f.table);

    SheetReadBack reader(path);
    QCOMPARE(reader.error(), QString());
    QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("销售出货单_2024")});
    // One more than the table, for the header row.
    QCOMPARE(reader.rowCount(), f.table.rowCount() + 1);
    QCOMPARE(reader.columnCount(), f.table.columnCount());
    for (int column = 0; column < f.table.columnCount(); ++column)
        QCOMPARE(reader.cell(0, column), QVariant(f.table.column(column).title));
    // Row 0 of the expected data is row 1 of the sheet. Only the first 40 characters go into a
    // failure message, as some cells hold thousands.
    for (int row = 0; row < f.expected.size(); ++row) {
        for (int column = 0; column < f.table.columnCount(); ++column) {
            const QVariant actual = reader.cell(row + 1, column);
            const QVariant expected = f.expected.at(row).at(column);
            if (!sameCell(actual, expected))
                QFAIL(
                    qPrintable(QStringLiteral("row %1 column %2: %3 instead of %4")
                                   .arg(row + 1)
                                   .arg(column)
                                   .arg(actual.toString().left(40), expected.toString().left(40))));
        }
    }

    // The value alone is not enough: money must show its two decimals, dates as dates.
    const auto formats = numberFormats(path);
    // The keys are sheet positions: row 1 is the first data row, and column 2 the amount with two
    // decimals.
    QCOMPARE(formats.value({1, 2}), QStringLiteral("0.00"));
    QCOMPARE(formats.value({1, 3}), QStringLiteral("0"));
    QCOMPARE(formats.value({1, 4}), QStringLiteral("0.0000"));
    QCOMPARE(formats.value({1, 5}), QStringLiteral("yyyy-mm-dd"));
    // The same column as the line before, but this row's value has a time of day, so the format is
    // chosen by cell and not by column alone.
    QCOMPARE(formats.value({3, 5}), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // This cell holds 2.5, and the column's format without decimals still applies to it.
    QCOMPARE(formats.value({3, 3}), QStringLiteral("0"));
    // A compound file consists of whole sectors of 512 bytes, its header included.
    QVERIFY(QFileInfo(path).size() % 512 == 0);
    // Hidden files are listed as well, so a temporary file left beside the export would be
    // noticed.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("销售单.xls")});
}

void TestSpreadsheet::xlsRowLimit()
{
    // Every row holds its own text so that the workbook grows beyond what the header of the
    // compound file can map on its own (about 7 MB).
    SpreadsheetTable table;
    table.addColumn(QStringLiteral("序号"), Kind::Number, 0);
    table.addColumn(QStringLiteral("商品名称"));
    // Room for the largest table and for the one extra row that is refused below.
    table.reserveRows(XlsWriter::MaximumDataRows + 1);
    const auto name = [](int row) {
        return QString::number(row) + longText(QStringLiteral("栖川五金配件"), 60);
    };
    for (int row = 0; row < XlsWriter::MaximumDataRows; ++row)
        table.addRow({row, name(row)});

    const QString path = m_dir.filePath(QStringLiteral("full.xls"));
    XlsWriter::write(path, QStringLiteral("商品"), table);
    // The header lists 109 allocation sectors, each mapping 128 sectors of 512 bytes, which covers
    // 7,143,424 bytes. More than 8 MB proves that the file needs the additional lists.
    QVERIFY(QFileInfo(path).size() > 8 * 1024 * 1024);
    SheetReadBack reader(path);
    QCOMPARE(reader.error(), QString());
    // 65,535 data rows and the header fill the format's 65,536 rows exactly.
    QCOMPARE(reader.rowCount(), 65536);
    // Samples 66 rows across the file; the last row is checked on its own below, since the steps
    // do not land on it.
    for (int row = 0; row < XlsWriter::MaximumDataRows; row += 997) {
        QCOMPARE(reader.cell(row + 1, 0).toDouble(), double(row));
        QCOMPARE(reader.cell(row + 1, 1), QVariant(name(row)));
    }
    QCOMPARE(reader.cell(65535, 1), QVariant(name(65534)));

    // This is data row 65,536, one too many for the sheet.
    table.addRow({65535, name(65535)});
    const QString tooLong = m_dir.filePath(QStringLiteral("too-long.xls"));
    try {
        XlsWriter::write(tooLong, QStringLiteral("商品"), table);
        QFAIL("65,536 rows were written");
    } catch (const AppError &error) {
        QCOMPARE(
            error.message(),
            QStringLiteral("数据行数超过Excel 97-2003格式的上限（65535行），请导出为.xlsx文件。"));
    }
    // The refusal must not leave a partly written file behind.
    QVERIFY(!QFileInfo::exists(tooLong));
}

void TestSpreadsheet::longTexts_data()
{
    QTest::addColumn<QString>("text");
    // A wide text of 4,110 characters fills a record of the shared string table of an .xls file
    // when it starts one; one more character crosses into the next record. 10,000 characters
    // cross two record boundaries, the longest cell seven.
    const QString records = longText(QStringLiteral("送货单"), 4110);
    const QList<QPair<const char *, QString>> texts{
        {"10,000 characters", longText(QStringLiteral("栖川送货单ABC备注说明12345长文本"), 10000)},
        {"one record", records},
        {"one past a record", records + QStringLiteral("尾")},
        {"10,000 ASCII characters", longText(QStringLiteral("0123456789abcdef"), 10000)},
        {"longest cell", longText(QStringLiteral("货物A"), XlsWriter::MaximumTextLength)},
    };
    // Each text runs once for each format. The tag begins with the format's name, and longTexts()
    // relies on that.
    for (const char *format : {"xls", "xlsx"}) {
        for (const auto &text : texts)
            QTest::addRow("%s %s", format, text.first) << text.second;
    }
}

// Long texts come back whole, whatever record boundaries they cross in the file, and the cells
// after them are not disturbed.
void TestSpreadsheet::longTexts()
{
    QFETCH(QString, text);
    // The format is taken from the tag: "xls one record" does not start with "xlsx", while "xlsx
    // one record" does.
    const bool xlsx = QByteArray(QTest::currentDataTag()).startsWith("xlsx");
    SpreadsheetTable table;
    table.addColumn(QStringLiteral("序号"), Kind::Number, 0);
    table.addColumn(QStringLiteral("备注"));
    table.addRow({1, text});
    table.addRow({2, QStringLiteral("其后的文字")});
    QTemporaryDir dir;
    // The tag becomes the file name, so a tag must not contain a slash.
    const QString path = dir.filePath(QString::fromUtf8(QTest::currentDataTag()) +
                                      (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls")));
    if (xlsx)
        XlsxWriter::write(path, QStringLiteral("备注"), table);
    else
        XlsWriter::write(path, QStringLiteral("备注"), table);

    // The file is sound: its records hold the text whole (as xlrd reads it too).
    if (!xlsx)
        QVERIFY(sharedStrings(path).contains(text));
    SheetReadBack reader(path);
    const QString actual = reader.cell(1, 1).toString();
    // On failure the message gives the position of the first wrong character, which shows the
    // boundary where the text went astray.
    QVERIFY2(
        reader.error().isEmpty() && actual == text,
        qPrintable(
            QStringLiteral("%1%2 of %3 characters, the first %4 of them right")
                .arg(reader.error())
                .arg(actual.size())
                .arg(text.size())
                .arg(std::mismatch(actual.begin(), actual.end(), text.begin(), text.end()).first -
                     actual.begin())));
    QCOMPARE(reader.cell(2, 1), QVariant(QStringLiteral("其后的文字")));
    QCOMPARE(reader.cell(2, 0).toDouble(), 2.0);
}

void TestSpreadsheet::xlsxRoundTrip()
{
    // The sheet has the header in row 1, the hand-made rows in 2 to 4 and the generated rows in 5
    // to 204, so row 204 below is generated row 199.
    const Fixture f = fixture(200);
    const QString path = m_dir.filePath(QStringLiteral("销售单.xlsx"));
    XlsxWriter::write(path, QStringLiteral("销售出货单"), f.table);

    SheetReadBack reader(path);
    QCOMPARE(reader.error(), QString());
    QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("销售出货单")});
    QCOMPARE(reader.cell(QStringLiteral("B1")), QVariant(QStringLiteral("客户名称")));
    QCOMPARE(reader.cell(QStringLiteral("B2")), QVariant(QStringLiteral("上海栖川贸易有限公司")));
    QCOMPARE(reader.cell(QStringLiteral("C2")), QVariant(12.5));
    QCOMPARE(reader.cell(QStringLiteral("E2")), QVariant(1234.5678));
    QCOMPARE(reader.cell(QStringLiteral("F2")), QVariant(QDate(2024, 2, 29)));
    QCOMPARE(reader.cell(QStringLiteral("G2")), QVariant(true));
    QVERIFY(reader.cell(QStringLiteral("H2")).isNull());
    QCOMPARE(reader.cell(QStringLiteral("A3")), QVariant(QStringLiteral("0012")));
    QCOMPARE(reader.cell(QStringLiteral("H3")), f.expected.at(1).at(7));
    QCOMPARE(reader.cell(QStringLiteral("F4")),
             QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9))));
    QCOMPARE(reader.cell(QStringLiteral("C4")), QVariant(QStringLiteral("abc")));
    QCOMPARE(reader.cell(QStringLiteral("B204")), QVariant(generatedText(199)));
    QCOMPARE(reader.cell(QStringLiteral("C204")), QVariant(199.25));
    // Reads the stored style sheet itself, because the values read back do not tell how many
    // decimals are shown.
    const QByteArray styles = zipEntry(path, "xl/styles.xml");
    QVERIFY(styles.contains("formatCode=\"0.00\""));
    QVERIFY(styles.contains("formatCode=\"yyyy-mm-dd\""));
    // The pattern also matches names with something added after .xlsx, but not the .xls files that
    // earlier tests left in the folder.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.xlsx*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("销售单.xlsx")});
}

void TestSpreadsheet::existingFileIsKept_data()
{
    // Both write functions have the same signature, so one test body serves both formats. Two more
    // _data slots reuse these rows.
    QTest::addColumn<Writer>("writer");
    QTest::newRow("xls") << Writer(&XlsWriter::write);
    QTest::newRow("xlsx") << Writer(&XlsxWriter::write);
}

void TestSpreadsheet::existingFileIsKept()
{
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.xls"));
    {
        // The inner scope closes the file, so its text is on disk before the writer looks at the
        // path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier export");
    }
    const Fixture f = fixture(10);
    try {
        writer(path, QStringLiteral("客户"), f.table);
        QFAIL("an existing file was overwritten");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), ExistsMessage);
    }
    QCOMPARE(readAll(path), QByteArray("earlier export"));
    // The refused export must not leave a temporary file next to the kept one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("客户.xls")});
}

void TestSpreadsheet::exportsAreOwnerOnly_data()
{
    existingFileIsKept_data();
}

// An export holds customers, amounts and prices: nobody but its owner reads it, whatever the
// umask (libxlsxwriter writes its file by name, into the file made here).
void TestSpreadsheet::exportsAreOwnerOnly()
{
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.xls"));
    // With a mask of 0 the system removes no permission bits, so the mode found below is entirely
    // the writer's doing.
    const mode_t savedMask = ::umask(0);
    QString failure;
    // The error is only remembered here, because a failed check returns from the function and the
    // mask has to be restored first.
    try {
        writer(path, QStringLiteral("客户"), fixture(3).table);
    } catch (const AppError &error) {
        failure = error.fullText();
    }
    ::umask(savedMask);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Reading and writing for the owner, nothing for the group or others.
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

void TestSpreadsheet::missingFolder_data()
{
    existingFileIsKept_data();
}

void TestSpreadsheet::missingFolder()
{
    QFETCH(Writer, writer);
    // The folder in this path is never created.
    const QString path = m_dir.filePath(QStringLiteral("没有的文件夹/客户.xls"));
    try {
        writer(path, QStringLiteral("客户"), fixture(1).table);
        QFAIL("a file was written into a missing folder");
    } catch (const AppError &error) {
        QVERIFY(error.message().startsWith(QStringLiteral("无法创建文件")));
        QVERIFY(!error.detail().isEmpty());
    }
}

// Both formats give the same rows, numbered as the spreadsheet shows them; blank rows are
// skipped; anything that is not a workbook is refused with a message, never a crash.
void TestSpreadsheet::readers()
{
    SpreadsheetTable table;
    for (const char *title : {"编码", "数量", "日期"})
        table.addColumn(QString::fromUtf8(title));
    table.addRow({QStringLiteral("A1"), 3, QDate(2024, 2, 29)});
    // Three empty texts make sheet row 3 blank: it has to be skipped, yet the row after it keeps
    // its number 4.
    table.addRow({QString(), QString(), QString()});
    table.addRow({QStringLiteral("A2"), 1.25, QString()});
    int written = 0;
    // The counter gives every file a new name, since the writers refuse to overwrite.
    const auto write = [&](bool xlsx) {
        const QString path =
            m_dir.filePath(QStringLiteral("读回%1.%2").arg(++written).arg(xlsx ? "xlsx" : "xls"));
        if (xlsx)
            XlsxWriter::write(path, QStringLiteral("导入"), table);
        else
            XlsWriter::write(path, QStringLiteral("导入"), table);
        return path;
    };
    for (bool xlsx : {false, true}) {
        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(write(xlsx));
        QCOMPARE(reader->sheetNames(), QStringList{QStringLiteral("导入")});
        QList<SheetRow> read;
        reader->readRows(0, [&](const SheetRow &r) {
            read << r;
            return true;
        });
        // The header and two data rows, numbered 1, 2 and 4.
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(1).number, 2);
        QCOMPARE(read.at(1).cell(1).toDouble(), 3.0);
        QCOMPARE(read.at(1).cell(2).toDate(), QDate(2024, 2, 29));
        QCOMPARE(read.at(2).number, 4);
        QCOMPARE(read.at(2).cell(0).toString(), QStringLiteral("A2"));
        QCOMPARE(read.at(2).cell(1).toDouble(), 1.25);
    }

    const QByteArray xls = [&] {
        QFile f(write(false));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QByteArray xlsx = [&] {
        QFile f(write(true));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QList<QPair<const char *, QByteArray>> bad{
        {"text", "编码,名称\nA1,甲\n"},
        {"empty", QByteArray()},
        {"truncated xls", xls.left(xls.size() / 2)},
        {"truncated xlsx", xlsx.left(xlsx.size() / 2)},
        {"xlsx with its data overwritten",
         [&] {
             QByteArray damaged = xlsx;
             // Inverts the middle of the file but leaves the first 40 bytes and the last 1,500,
             // near which a zip keeps its directory. The damage therefore lies mainly in the
             // packed data.
             for (qsizetype i = 40; i < damaged.size() - 1500; ++i)
                 damaged[i] = char(~damaged[i]);
             return damaged;
         }()},
    };
    for (const auto &b : bad) {
        const QString path = m_dir.filePath(QStringLiteral("bad.bin"));
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b.second);
        f.close();
        // ReadWholeWorkbook() reports a refusal as -1, which differs from a workbook that has 0
        // rows.
        QVERIFY2(ReadWholeWorkbook(path) == -1, b.first);
    }
}

QString TestSpreadsheet::smallXls()
{
    const QString path = m_dir.filePath(QStringLiteral("三行.xls"));
    // Written on first use only, as the writer refuses an existing file. The sheet has four rows:
    // the header and SP1 to SP3 with 1.5, 3 and 4.5.
    if (!QFile::exists(path)) {
        SpreadsheetTable table;
        table.addColumn(QStringLiteral("编码"));
        table.addColumn(QStringLiteral("数量"), SpreadsheetColumn::Kind::Number, 2);
        for (int i = 1; i <= 3; ++i)
            table.addRow({QStringLiteral("SP%1").arg(i), i * 1.5});
        XlsWriter::write(path, QStringLiteral("商品"), table);
    }
    return path;
}

// A read broken off by its caller, a failing callback and the rows after them: the reading
// program is started again as needed and gives the same rows.
void TestSpreadsheet::xlsReadsInAProgramOfItsOwn()
{
    XlsWorkbookReader reader(smallXls());
    QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("商品")});
    QCOMPARE(reader.declaredRowCount(0), 4);
    // Collects rows as "number:code" and returns false from the callback once enough are read,
    // which breaks the reading off.
    const auto codes = [&reader](int wanted) {
        QStringList read;
        reader.readRows(0, [&](const SheetRow &row) {
            read << QStringLiteral("%1:%2").arg(row.number).arg(row.cell(0).toString());
            return read.size() < wanted;
        });
        return read;
    };
    const QStringList all{QStringLiteral("1:编码"), QStringLiteral("2:SP1"),
                          QStringLiteral("3:SP2"), QStringLiteral("4:SP3")};
    // Stops after two of the four rows; the next call on the same reader has to start at row 1
    // again and not go on at row 3.
    QCOMPARE(codes(2), all.mid(0, 2));
    QCOMPARE(codes(100), all);
    // An exception thrown by the callback has to reach the caller of readRows().
    QVERIFY_THROWS_EXCEPTION(AppError, reader.readRows(0, [](const SheetRow &) -> bool {
        throw AppError(QStringLiteral("调用方出错"));
    }));
    QCOMPARE(reader.declaredRowCount(0), 4);
    QCOMPARE(codes(100), all);
    // The workbook has one sheet, so index 1 does not exist.
    QVERIFY_THROWS_EXCEPTION(AppError, reader.declaredRowCount(1));
}

// Whatever the reading program does (crashes, says nothing, prints garbage, stops halfway,
// exits with an error), the import gets the message for an unreadable workbook, quickly, and
// the program goes on reading other workbooks.
void TestSpreadsheet::xlsReaderProgramFailures_data()
{
    QTest::addColumn<QByteArray>("script");
    // A part of the error's detail text; the message itself is the same for all rows.
    QTest::addColumn<QString>("detail");
    QTest::newRow("crash at start") << QByteArray("kill -SEGV $$") << "异常结束";
    QTest::newRow("error exit") << QByteArray("exit 3") << "退出码 3";
    // exec lets sleep take the place of the shell, so ending the started process ends the sleep
    // too and no child is left waiting.
    QTest::newRow("silent") << QByteArray("exec sleep 30") << "没有回应";
    QTest::newRow("garbage") << QByteArray("printf 'Hello, world'") << "未知的帧";
    // A frame is a letter and a 32-bit little-endian length, here 4,294,967,295. It has to be
    // refused on the length alone, without waiting for the bytes.
    QTest::newRow("frame too long") << QByteArray("printf 'S\\377\\377\\377\\377'") << "帧过长";
    // The frame announces 8 bytes, and its first field counts 65,535 sheets, far more than the
    // remaining 4 bytes could describe.
    QTest::newRow("count beyond the frame")
        << QByteArray("printf 'S\\010\\0\\0\\0\\377\\377\\0\\0\\0\\0\\0\\0'") << "工作表个数";
    // One sheet, whose name claims 255 bytes although the frame ends right after the length.
    QTest::newRow("text beyond the frame")
        << QByteArray("printf 'S\\010\\0\\0\\0\\001\\0\\0\\0\\377\\0\\0\\0'") << "不完整";
    // The real program's output cut short while the rows come, then a crash.
    QTest::newRow("cut in the rows")
        << QByteArray("printf 'R 0\\n' | \"$REAL\" \"$1\" | head -c 80; kill -SEGV $$")
        << "异常结束";
}

void TestSpreadsheet::xlsReaderProgramFailures()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, detail);
    const QString program = m_dir.filePath(QStringLiteral("xlsread.sh"));
    QFile file(program);
    // Each data row rewrites the same script, so the old text has to be cut off.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + script + "\n");
    // Closing writes the text out, and Linux does not execute a file that is still open for
    // writing. The execute permission below lets it start through its first line.
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));

    // Asked for before the variable below points to the script, so that REAL names the real
    // program for the script that calls it.
    const QByteArray real = QFile::encodeName(XlsWorkbookReader::readerProgram());
    qputenv("REAL", real);
    qputenv("QCSALE_XLSREAD", QFile::encodeName(program));
    // Half a second keeps the silent case short.
    qputenv("QCSALE_XLSREAD_TIMEOUT_MS", "500");
    QElapsedTimer clock;
    clock.start();
    QString message;
    QString why;
    // The failure may show on opening or only while rows are read, so both are inside the block.
    try {
        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(smallXls());
        reader->readRows(0, [](const SheetRow &) { return true; });
    } catch (const AppError &e) {
        message = e.message();
        why = e.detail();
    }
    // Cleared before the first check: a failed check returns at once, and later tests would
    // otherwise start the script.
    qunsetenv("QCSALE_XLSREAD");
    qunsetenv("QCSALE_XLSREAD_TIMEOUT_MS");
    QCOMPARE(message, XlsFrameReader::unreadableMessage());
    QVERIFY2(why.contains(detail), qPrintable(why));
    // The silent script sleeps for 30 seconds, so staying under 10 proves that its end was not
    // waited for.
    QVERIFY2(clock.elapsed() < 10000, "the reading program was waited for too long");
    // With the variables gone the real program is used again and gives the header and three rows.
    QCOMPARE(ReadWholeWorkbook(smallXls()), 4);
}

// A damaged workbook (found by fuzzing) on which libfreexl reads before a buffer of its own
// inside iconv: a build with the address sanitizer ends the reading program there, a plain build
// gets libfreexl's refusal. Either way the import says the file cannot be read and goes on.
void TestSpreadsheet::workbookThatTripsLibfreexl()
{
    // The macro is a string literal that joins with the file name at compile time.
    const QString damaged = QStringLiteral(QCSALE_SPREADSHEET_DATA "/freexl-overread.xls");
    QVERIFY(QFile::exists(damaged));
    try {
        WorkbookReader::open(damaged)->readRows(0, [](const SheetRow &) { return true; });
        QFAIL("the damaged workbook was read");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), XlsFrameReader::unreadableMessage());
    }
    QCOMPARE(ReadWholeWorkbook(smallXls()), 4);
}

void TestSpreadsheet::xmlScanner_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("tokens"); // what the scanner gives, or "error"
    // The expected tokens show a start tag with its attributes a and r only, and joined text in
    // brackets. In the first row the prefix x:, the comment and the declaration vanish, a ">"
    // inside quotes does not end the tag, and an element closed in itself gives a start and an
    // end.
    QTest::newRow("sheet") << QByteArray("<?xml version=\"1.0\"?>\r\n<x:sheetData a='1' "
                                         "b=\"x>y\"><x:c r=\"A1\" t='s'/><!-- note --><v>1</v>"
                                         "</x:sheetData>")
                           << QStringLiteral("<sheetData a=1><c r=A1></c><v>[1]</v></sheetData>");
    // Named, decimal and hexadecimal references are resolved (20013 is 0x4E2D, 中), and a carriage
    // return with line feed becomes one line feed.
    QTest::newRow("references")
        << QByteArray("<t>&lt;a&amp;b&gt; &quot;&apos; &#20013;&#x56FD;&#x1F600;\r\nz</t>")
        << QStringLiteral("<t>[<a&b> \"' 中国😀\nz]</t>");
    // Inside CDATA nothing is resolved, so "&amp;" stays as it is and joins the text after the
    // section.
    QTest::newRow("cdata") << QByteArray("<t><![CDATA[a<b>&amp;]]>c</t>")
                           << QStringLiteral("<t>[a<b>&amp;c]</t>");
    QTest::newRow("chinese text") << QByteArray("<t>栖川送货单</t>")
                                  << QStringLiteral("<t>[栖川送货单]</t>");
    QTest::newRow("truncated") << QByteArray("<a><b>text</b>") << QStringLiteral("error");
    QTest::newRow("crossed") << QByteArray("<a><b></a></b>") << QStringLiteral("error");
    QTest::newRow("unknown entity") << QByteArray("<a>&nbsp;</a>") << QStringLiteral("error");
    // 0xD800 is half of a surrogate pair and not a character of its own.
    QTest::newRow("bad reference") << QByteArray("<a>&#xD800;</a>") << QStringLiteral("error");
    // A document type is refused as such, so no entity that it declares is ever expanded.
    QTest::newRow("document type")
        << QByteArray("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>") << QStringLiteral("error");
    QTest::newRow("text outside") << QByteArray("<a/>b") << QStringLiteral("error");
    QTest::newRow("two roots") << QByteArray("<a/><b/>") << QStringLiteral("error");
    QTest::newRow("attribute") << QByteArray("<a b=c/>") << QStringLiteral("error");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("error");
}

// The scanner gives the same tokens whichever way the document is cut into pieces: the zip hands
// a worksheet over in pieces that may end inside a tag, a reference or a character.
void TestSpreadsheet::xmlScanner()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, tokens);
    // Runs the whole document through a new scanner in pieces of the given number of bytes and
    // writes the tokens down in the notation of the data rows.
    const auto scan = [&](qsizetype piece) {
        XlsxXmlScanner scanner;
        QString out;
        // Kept as bytes and decoded only when complete, because a piece may end inside a UTF-8
        // character.
        QByteArray text;
        qsizetype fed = 0;
        for (;;) {
            const XlsxXmlScanner::Token token = scanner.next();
            // Text is written out only when a tag or the end follows. A request for more data does
            // not close it, since the text may go on in the next piece.
            if (token != XlsxXmlScanner::Token::Text && token != XlsxXmlScanner::Token::NeedData &&
                !text.isEmpty()) {
                out += QLatin1Char('[') + QString::fromUtf8(text) + QLatin1Char(']');
                text.clear();
            }
            switch (token) {
            case XlsxXmlScanner::Token::NeedData:
                if (fed < xml.size()) {
                    scanner.addData(xml.constData() + fed, qMin(piece, xml.size() - fed));
                    // May run past the end of the document; the copy above is limited to what is
                    // left, and the comparison then leads to finish().
                    fed += piece;
                } else {
                    // Tells the scanner that nothing more comes, so that it can tell a complete
                    // document from a truncated one.
                    scanner.finish();
                }
                break;
            case XlsxXmlScanner::Token::Start: {
                out += QLatin1Char('<') + QString::fromUtf8(scanner.name());
                for (const char *attribute : {"a", "r"}) {
                    if (!scanner.attribute(attribute).isEmpty())
                        out += QStringLiteral(" %1=%2").arg(QLatin1String(attribute),
                                                            scanner.attributeText(attribute));
                }
                out += QLatin1Char('>');
                break;
            }
            case XlsxXmlScanner::Token::End:
                out += QStringLiteral("</") + QString::fromUtf8(scanner.name()) + QLatin1Char('>');
                break;
            case XlsxXmlScanner::Token::Text: {
                // A text may come in several tokens; they are joined as a reader joins them.
                if (!scanner.appendText(text, 1 << 20))
                    return QStringLiteral("error");
                break;
            }
            case XlsxXmlScanner::Token::Done:
                return out;
            case XlsxXmlScanner::Token::Error:
                return QStringLiteral("error");
            }
        }
    };
    // Goes from single bytes to a piece larger than the document, which also gives the empty
    // document one run.
    for (qsizetype piece = 1; piece <= xml.size() + 1; ++piece)
        QCOMPARE(scan(piece), tokens);
}

// Supplies main() with a QCoreApplication, so no display is needed. The remaining test functions
// are defined below, which is allowed because the class declares them above.
QTEST_GUILESS_MAIN(TestSpreadsheet)
namespace {

// A BIFF8 workbook stream for the shared-string reader: BOF, one BOUNDSHEET, the given table
// records (the first an SST, the rest CONTINUE), EXTSST, EOF, then a sheet's BOF and EOF.
struct BiffStream
{
    QByteArray bytes;

    // Appends the 2-byte type, the 2-byte length and the body, and returns the stream so that
    // calls can be chained. The length field has 16 bits, so a body must stay below 65,536 bytes.
    BiffStream &record(quint16 type, const QByteArray &body)
    {
        char header[4];
        qToLittleEndian(type, header);
        qToLittleEndian(quint16(body.size()), header + 2);
        bytes.append(header, 4).append(body);
        return *this;
    }

    static std::string build(const QList<QByteArray> &table, bool encrypted = false)
    {
        BiffStream s;
        s.record(0x0809, QByteArray::fromHex("00060500000000000000000000000000"));
        // Marks the workbook as password protected; it stands ahead of the table, so a reader
        // meets it first.
        if (encrypted)
            s.record(0x002F, QByteArray(6, '\1'));
        // The sheet's position is not known yet, so the place of this field is remembered: 4 bytes
        // into the record, behind its header. Without the encryption record that is 20 + 4 = 24,
        // the offset used in sharedStringTable().
        const qsizetype sheetOffset = s.bytes.size() + 4;
        s.record(0x0085, QByteArray::fromHex("00000000000001") + "S");
        for (qsizetype i = 0; i < table.size(); ++i)
            s.record(i == 0 ? 0x00FC : 0x003C, table.at(i));
        s.record(0x00FF, QByteArray::fromHex("0800"));
        s.record(0x000A, QByteArray());
        // The globals are complete, so the sheet's BOF comes next and its position can be filled
        // in.
        qToLittleEndian(quint32(s.bytes.size()), s.bytes.data() + sheetOffset);
        s.record(0x0809, QByteArray::fromHex("00061000000000000000000000000000"));
        s.record(0x000A, QByteArray());
        return s.bytes.toStdString();
    }
};

QByteArray le16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// Two bytes for each UTF-16 unit, low byte first; a character outside the basic plane takes four.
QByteArray wide(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        out += le16(c.unicode());
    return out;
}

} // namespace

void TestSpreadsheet::sharedStringTable_data()
{
    // Each element is the body of one record, so the list fixes where the table is split.
    QTest::addColumn<QList<QByteArray>>("table");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("strings");

    using R = XlsSharedStrings::Result;
    // The total count and the count of different strings, both 2.
    const QByteArray counts2 = le32(2) + le32(2);
    // A plain string placed behind the difficult one. It reads correctly only if the reader
    // stopped at exactly the right byte.
    const QByteArray next = le16(4) + '\0' + "next";
    // Compressed characters in the SST record, 16-bit ones after the CONTINUE's option byte.
    QTest::newRow("width switch at a record boundary")
        << QList<QByteArray>{counts2 + le16(4) + '\0' + "ab",
                             '\1' + wide(QStringLiteral("中文")) + next}
        << false << int(R::Read) << QStringList{QStringLiteral("ab中文"), QStringLiteral("next")};
    // Rich text (two runs) and a phonetic block: characters over four records, the runs and
    // the phonetic block split over the last two, a header that ends a record exactly.
    QTest::newRow("text, runs and phonetic block over four CONTINUEs")
        << QList<QByteArray>{counts2 + le16(5) + '\x0D' + le16(2) + le32(6) +
                                 wide(QStringLiteral("栖")),
                             '\0' + QByteArray("ab"),
                             '\1' + wide(QStringLiteral("川")),
                             '\0' + QByteArray("c") + le32(0x00010000),
                             le32(0x00020003) + QByteArray(6, 'p'),
                             next}
        << false << int(R::Read) << QStringList{QStringLiteral("栖ab川c"), QStringLiteral("next")};
    // An empty string is only its three-byte header. The emoji counts as two characters because
    // the count is in UTF-16 units.
    QTest::newRow("empty and surrogate pair")
        << QList<QByteArray>{counts2 + le16(0) + '\0' + le16(2) + '\1' + le16(0xD83D) +
                             le16(0xDE00)}
        << false << int(R::Read) << QStringList{QString(), QStringLiteral("😀")};
    // The table claims three strings and holds two.
    QTest::newRow("fewer strings than counted")
        << QList<QByteArray>{le32(3) + le32(3) + le16(1) + '\0' + "a" + le16(1) + '\0' + "b"}
        << false << int(R::Damaged) << QStringList();
    // Nine characters are claimed; the two records hold three and two.
    QTest::newRow("characters beyond the last record")
        << QList<QByteArray>{le32(1) + le32(1) + le16(9) + '\0' + "abc", '\0' + QByteArray("de")}
        << false << int(R::Damaged) << QStringList();
    // The option byte of a record that carries on a text is expected to be 0 or 1, and 7 is
    // neither.
    QTest::newRow("bad option byte")
        << QList<QByteArray>{le32(1) + le32(1) + le16(4) + '\0' + "ab", '\7' + QByteArray("cd")}
        << false << int(R::Damaged) << QStringList();
    // Two wide characters need four bytes and the record ends after three. A character is not
    // split between records.
    QTest::newRow("half a wide character at a record end")
        << QList<QByteArray>{le32(1) + le32(1) + le16(2) + '\1' + le16(0x4E2D) + 'x',
                             '\1' + le16(0x4E2D)}
        << false << int(R::Damaged) << QStringList();
    // The flag 0x08 announces formatting runs of 4 bytes each, so 100 runs would need 400 bytes
    // behind the one character.
    QTest::newRow("runs beyond the table")
        << QList<QByteArray>{le32(1) + le32(1) + le16(1) + '\x08' + le16(100) + "a"} << false
        << int(R::Damaged) << QStringList();
    // 4,294,967,295 strings in a table with no bytes left. The count has to be checked against the
    // data before it is used to reserve memory.
    QTest::newRow("count beyond any table")
        << QList<QByteArray>{le32(0xFFFFFFFF) + le32(0xFFFFFFFF)} << false << int(R::Damaged)
        << QStringList();
    QTest::newRow("password protected")
        << QList<QByteArray>{le32(1) + le32(1) + le16(1) + '\0' + "a"} << true << int(R::Encrypted)
        << QStringList();
}

// The shared strings are read whole over any records, damaged tables are refused, and the
// copy handed to libfreexl numbers the strings and still finds its sheet.
void TestSpreadsheet::sharedStringTable()
{
    QFETCH(QList<QByteArray>, table);
    QFETCH(bool, encrypted);
    QFETCH(int, result);
    QFETCH(QStringList, strings);

    const std::string stream = BiffStream::build(table, encrypted);
    XlsSharedStrings shared;
    QCOMPARE(int(shared.read(stream)), result);
    // Damaged and encrypted tables give no strings, so the result is all there is to check.
    if (result != int(XlsSharedStrings::Result::Read))
        return;
    QStringList actual;
    for (const std::string &text : shared.strings())
        actual << QString::fromStdString(text);
    QCOMPARE(actual, strings);

    // In this copy each string is replaced by its own index as text, "0", "1" and so on. Reading
    // the copy with a second object checks that it is a proper table again.
    const std::string indexed = shared.indexedStream(stream);
    XlsSharedStrings numbers;
    QCOMPARE(numbers.read(indexed), XlsSharedStrings::Result::Read);
    QCOMPARE(numbers.strings().size(), std::size_t(strings.size()));
    for (int i = 0; i < strings.size(); ++i) {
        QCOMPARE(numbers.strings()[std::size_t(i)], std::to_string(i));
        // The way back: the index text that a cell gives leads to the original string.
        QCOMPARE(QString::fromStdString(*shared.text(std::to_string(i).c_str())), strings.at(i));
    }
    // An index beyond the table, a number with something behind it and an empty text all have to
    // give no string.
    QVERIFY(!shared.text("99") && !shared.text("1x") && !shared.text(""));
    // The BOUNDSHEET record (the second) points at the sheet's BOF in the copy.
    const quint32 sheet = qFromLittleEndian<quint32>(indexed.data() + 24);
    QVERIFY(sheet + 2 <= indexed.size());
    // The new table differs in length from the old one, so the stored position is right only if it
    // was adjusted.
    QCOMPARE(qFromLittleEndian<quint16>(indexed.data() + sheet), quint16(0x0809));
    // The substream's type lies behind the 4-byte header and the 2-byte version. 0x0010 marks a
    // sheet, so this is not the BOF of the globals.
    QCOMPARE(qFromLittleEndian<quint16>(indexed.data() + sheet + 6), quint16(0x0010));
}

// A workbook whose table is damaged is refused by the reading program with the reason.
void TestSpreadsheet::damagedSharedStringsInAFile()
{
    QByteArray bytes = readAll(smallXls());
    // The SST record in the stream after the 512-byte header: claim more strings than it holds.
    qsizetype at = 512;
    // Steps from record to record by their lengths, so that the same two bytes inside a body are
    // not taken for the table.
    while (at + 4 <= bytes.size() && qFromLittleEndian<quint16>(bytes.constData() + at) != 0x00FC)
        at += 4 + qFromLittleEndian<quint16>(bytes.constData() + at + 2);
    QVERIFY(at + 12 <= bytes.size());
    // The header takes 4 bytes and the total count 4, so this is the count of different strings.
    // The workbook holds five texts: two titles and three codes.
    qToLittleEndian(quint32(100000), bytes.data() + at + 8);
    const QString path = m_dir.filePath(QStringLiteral("坏的共享字符串.xls"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    try {
        WorkbookReader::open(path)->readRows(0, [](const SheetRow &) { return true; });
        QFAIL("a damaged table was read");
    } catch (const AppError &error) {
        // The user's message is the general one; only the detail names the shared string table.
        QCOMPARE(error.message(), XlsFrameReader::unreadableMessage());
        QVERIFY2(error.detail().contains(QStringLiteral("共享字符串表")),
                 qPrintable(error.detail()));
    }
}

// A number is kept as the decimal text of its exact value: the XML's text with its exponent worked
// out, a binary double as the shortest text that reads back as it.
void TestSpreadsheet::exactNumberTexts_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("plain"); // empty: no number
    QTest::newRow("integer") << QByteArray("123456789012345") << "123456789012345";
    // Blanks around the number and zeros at the end of the fraction are dropped.
    QTest::newRow("decimals") << QByteArray(" 12.50 ") << "12.5";
    // The point moves 15 places over 13 decimals, so two zeros are added.
    QTest::newRow("exponent") << QByteArray("1.2345678901234E+15") << "1234567890123400";
    QTest::newRow("small exponent") << QByteArray("5E-5") << "0.00005";
    // All seventeen digits stay; rounding to fifteen would give 0.3.
    QTest::newRow("seventeen digits") << QByteArray("0.30000000000000004") << "0.30000000000000004";
    // Zero loses its sign, with or without decimals.
    QTest::newRow("negative zero") << QByteArray("-0.000") << "0";
    QTest::newRow("plain negative zero") << QByteArray("-0") << "0";
    QTest::newRow("plain") << QByteArray("-12.05") << "-12.05";
    QTest::newRow("plain fraction") << QByteArray("0.5") << "0.5";
    QTest::newRow("plain ten") << QByteArray("10") << "10";
    QTest::newRow("sign and point") << QByteArray("+.5e1") << "5";
    QTest::newRow("leading zeros") << QByteArray("007.0100") << "7.01";
    QTest::newRow("not a number") << QByteArray("12a") << QString();
    QTest::newRow("no digits") << QByteArray("-.E5") << QString();
    QTest::newRow("infinity") << QByteArray("INF") << QString();
    // Worked out in full this would be a text of a billion digits, so it counts as no number.
    QTest::newRow("absurd exponent") << QByteArray("1E999999999") << QString();
}

void TestSpreadsheet::exactNumberTexts()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, plain);
    // For an input that is no number the result has to be empty.
    QCOMPARE(SheetNumber::fromXmlText(xml), plain);
    if (!plain.isEmpty())
        QCOMPARE(SheetNumber::fromBinary(plain.toDouble()),
                 QString::number(plain.toDouble(), 'f', QLocale::FloatingPointShortest));
}

// Both readers give numbers as SheetNumber with the exact text; the double of an .xls file is
// the shortest text that reads back as it, never rounded to fifteen digits.
void TestSpreadsheet::numbersReadExactly()
{
    SpreadsheetTable table;
    table.addColumn(QStringLiteral("数"), Kind::Number, 4);
    // 0.1 + 0.2 needs seventeen digits to read back as the same double. 6901234567890123 has
    // sixteen and lies below 2 to the power of 53, so a double holds it exactly.
    for (const double value : {123456789012345.0, 0.1 + 0.2, 6901234567890123.0, -7.25})
        table.addRow({value});
    const QStringList binary{"123456789012345", "0.30000000000000004", "6901234567890123", "-7.25"};
    for (const bool xlsx : {false, true}) {
        const QString path = m_dir.filePath(xlsx ? QStringLiteral("数.xlsx") : "数.xls");
        QFile::remove(path);
        if (xlsx)
            XlsxWriter::write(path, QStringLiteral("数"), table);
        else
            XlsWriter::write(path, QStringLiteral("数"), table);
        QStringList read;
        QList<double> values;
        WorkbookReader::open(path)->readRows(0, [&](const SheetRow &row) {
            // Row 1 is the title.
            if (row.number > 1) {
                const QVariant cell = row.cell(0);
                // A cell of another type puts a telling text into the list, so the comparison
                // below fails with a clear reason.
                read << (cell.metaType() == QMetaType::fromType<SheetNumber>()
                             ? cell.value<SheetNumber>().text
                             : QStringLiteral("not a number"));
                values << cell.toDouble();
            }
            return true;
        });
        if (!xlsx)
            QCOMPARE(values,
                     (QList<double>{123456789012345.0, 0.1 + 0.2, 6901234567890123.0, -7.25}));
        // libxlsxwriter writes 17 significant digits at most; each text is the one in the file.
        QCOMPARE(read.size(), 4);
        QCOMPARE(read.at(0), binary.at(0));
        QCOMPARE(read.at(2), binary.at(2));
        QCOMPARE(read.at(3), binary.at(3));
        if (!xlsx)
            QCOMPARE(read.at(1), binary.at(1));
    }
}

// Files made to cost as much memory or time as possible are refused as unreadable, each for its
// own reason, before they cost much (their figures: xlsx-hostile).
void TestSpreadsheet::hostileWorkbooks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    // The part names complete the case names of HostileWorkbook::cases(). With the rows below, all
    // ten cases are covered.
    for (const char *part : {"workbook", "rels", "styles", "strings", "sheet"})
        QTest::addRow("nested in %s", part)
            << QStringLiteral("nesting-") + QLatin1String(part) << "XML元素嵌套过深";
    // The document type itself is refused, so the billion words are never produced.
    for (const char *part : {"workbook", "strings", "sheet"})
        QTest::addRow("billion laughs in %s", part)
            << QStringLiteral("laughs-") + QLatin1String(part) << "不支持的XML声明";
    QTest::newRow("zip bomb") << "bomb-bzip2"
                              << "过大";
    QTest::newRow("60 M empty strings") << "empty-strings"
                                        << "共享文字过多";
}

void TestSpreadsheet::hostileWorkbooks()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    const QString path = m_dir.filePath(name + QStringLiteral(".xlsx"));
    // False here means that a packing method is missing, as can happen with bzip2, so the case is
    // skipped and not failed.
    if (!HostileWorkbook::write(name, path))
        QSKIP("this libzip cannot write the case");
    try {
        // Some parts may be read on opening and others only for the row count or the rows, so all
        // steps are taken and the refusal may come from any of them.
        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
        for (int sheet = 0; sheet < reader->sheetNames().size(); ++sheet) {
            reader->declaredRowCount(sheet);
            reader->readRows(sheet, [](const SheetRow &) { return true; });
        }
        QFAIL("the file was read");
    } catch (const AppError &error) {
        // The message is the same for each case; the detail has to name the limit or rule that
        // stopped it, which shows that the file was not refused by chance.
        QCOMPARE(error.message(), QStringLiteral("无法读取该Excel文件，文件可能已损坏。"));
        QVERIFY2(error.detail().contains(why), qPrintable(error.detail()));
    }
    // Gives the disk space back before the next case; after a failed check the file stays until
    // the folder is removed.
    QFile::remove(path);
}

#include "tst_spreadsheet.moc"
