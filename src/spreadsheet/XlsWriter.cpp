/*
 * Writes one table as a BIFF8 workbook with a single sheet. The cells are turned into finished
 * records first, in a buffer of their own, which also collects the distinct texts and the column
 * widths. After that the stream is put together in file order: the globals with fonts, formats and
 * shared strings, then the sheet with its columns, size and the buffered cells. Fonts and cell
 * formats are referred to by position, so the order in which their records are written must agree
 * with the index constants. The finished stream goes into a compound file as "Workbook".
 */
#include "XlsWriter.h"

#include "AppError.h"
#include "CompoundFile.h"
#include "ExportFile.h"
#include "SafeSheetName.h"
#include "SpreadsheetCell.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// BIFF8 record types.
const quint16 RecordBof = 0x0809;
const quint16 RecordEof = 0x000A;
const quint16 RecordCodepage = 0x0042;
const quint16 RecordWindow1 = 0x003D;
const quint16 RecordDateMode = 0x0022;
const quint16 RecordFont = 0x0031;
const quint16 RecordFormat = 0x041E;
const quint16 RecordXf = 0x00E0;
const quint16 RecordStyle = 0x0293;
const quint16 RecordBoundSheet = 0x0085;
const quint16 RecordSst = 0x00FC;
const quint16 RecordContinue = 0x003C;
const quint16 RecordExtSst = 0x00FF;
const quint16 RecordColInfo = 0x007D;
const quint16 RecordDimensions = 0x0200;
const quint16 RecordLabelSst = 0x00FD;
const quint16 RecordNumber = 0x0203;
const quint16 RecordBoolErr = 0x0205;
const quint16 RecordWindow2 = 0x023E;

// The longest body a record may have. Only `sharedStrings` splits its data to keep to it.
const int MaximumRecordData = 8224;

// Cell formats (XF indexes): 0-14 are the style formats every workbook carries, 15 the default
// cell format; ours follow.
const quint16 XfDefault = 15;
const quint16 XfTitle = 16;
const quint16 XfDate = 17;
const quint16 XfDateTime = 18;
// A number column with d decimals uses XF 19 + d: three decimals give XF 22. `write` must
// therefore put out one format for every count from 0 to the largest in use, gaps included.
const quint16 XfFirstNumber = 19;

// Number formats: 1 and 2 are built in ("0", "0.00"); ours start at 164.
const quint16 FormatDate = 164;
const quint16 FormatDateTime = 165;
// Indexed by the number of decimals as well, so 166 and 168 stay unused: 0 and 2 decimals have
// built-in formats.
const quint16 FormatFirstDecimals = 166;

const quint16 FontTitle = 5; // font index 4 does not exist in BIFF

// Appends little-endian values to a byte array it does not own; the array must outlive it. Every
// call returns the object, so that the fields of a record can be chained in file order.
class Bytes
{
public:
    explicit Bytes(QByteArray &data) : m_data(data) {}
    Bytes &u8(quint8 value)
    {
        m_data.append(char(value));
        return *this;
    }
    Bytes &u16(quint16 value)
    {
        char raw[2];
        qToLittleEndian(value, raw);
        m_data.append(raw, 2);
        return *this;
    }
    Bytes &u32(quint32 value)
    {
        char raw[4];
        qToLittleEndian(value, raw);
        m_data.append(raw, 4);
        return *this;
    }
    Bytes &f64(double value)
    {
        quint64 bits;
        // Copies the bit pattern of the double, so that it can be put into little-endian order
        // like an integer.
        std::memcpy(&bits, &value, sizeof bits);
        char raw[8];
        qToLittleEndian(bits, raw);
        m_data.append(raw, 8);
        return *this;
    }
    // Characters as 8-bit (all below U+0100) or UTF-16.
    Bytes &chars(const QString &text, qsizetype from, qsizetype count, bool wide)
    {
        for (qsizetype i = from; i < from + count; ++i) {
            const quint16 code = text.at(i).unicode();
            if (wide)
                u16(code);
            else
                u8(quint8(code));
        }
        return *this;
    }
    // A string with an 8-bit length (font and sheet names) or a 16-bit one (formats).
    Bytes &shortString(const QString &text)
    {
        const bool wide = isWide(text);
        // The length field has 8 bits, so the text may have 255 characters at most.
        return u8(quint8(text.size())).u8(wide ? 1 : 0).chars(text, 0, text.size(), wide);
    }
    Bytes &longString(const QString &text)
    {
        const bool wide = isWide(text);
        return u16(quint16(text.size())).u8(wide ? 1 : 0).chars(text, 0, text.size(), wide);
    }

    // One character above 0xFF makes the whole string 16-bit, as a single flag covers all of its
    // characters.
    static bool isWide(const QString &text)
    {
        return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
    }

private:
    QByteArray &m_data;
};

// Collects the workbook stream in memory. As the stream begins with the buffer, the buffer's size
// is at any time the stream offset of the next record, which the sheet offset and the string index
// rely on.
class WorkbookStream
{
public:
    // The length goes into 16 bits and nothing is split here: the caller must keep `data` within
    // the record size.
    void record(quint16 type, const QByteArray &data)
    {
        Bytes(m_data).u16(type).u16(quint16(data.size()));
        m_data.append(data);
    }
    QByteArray &data() { return m_data; }

    // The shared string table, split into CONTINUE records where it grows beyond the record
    // size. A string split across records repeats its flags byte at the start of each CONTINUE
    // record that carries the rest of its characters.
    void sharedStrings(const QStringList &strings, quint32 references)
    {
        // Grows with the table so that at most 128 buckets arise, which keeps EXTSST well inside
        // one record: 1,000 strings make 125 buckets of 8, and 10,000 make 127 of 79.
        const int bucketSize = std::max(8, int(strings.size()) / 128 + 1);
        QList<QPair<quint32, quint16>> buckets;

        qsizetype recordStart = m_data.size();
        Bytes out(m_data);
        out.u16(RecordSst).u16(0);
        // Fills in the length that was written as 0 when the record began. The place is kept as an
        // offset, since appending may move the buffer.
        const auto closeRecord = [&] {
            qToLittleEndian(quint16(m_data.size() - recordStart - 4),
                            m_data.data() + recordStart + 2);
        };
        const auto freeBytes = [&] {
            return MaximumRecordData - int(m_data.size() - recordStart - 4);
        };
        const auto startContinue = [&] {
            closeRecord();
            recordStart = m_data.size();
            out.u16(RecordContinue).u16(0);
        };

        out.u32(references).u32(quint32(strings.size()));
        for (int index = 0; index < strings.size(); ++index) {
            const QString &text = strings.at(index);
            const bool wide = Bytes::isWide(text);
            const int charSize = wide ? 2 : 1;
            // A text that does not fit into the rest of the record starts the next one: texts
            // up to a record's size are then never split and longer ones are split as few times
            // as possible (libfreexl misreads a text that is split more than once).
            if (freeBytes() < 3 + int(text.size()) * charSize && freeBytes() < MaximumRecordData)
                startContinue();
            // Taken only after a new record may have been started, so that it points at the
            // string's real place: its offset in the stream, and its distance from the start of
            // its record with the header included.
            if (index % bucketSize == 0)
                buckets.append({quint32(m_data.size()), quint16(m_data.size() - recordStart)});
            // The test above leaves room for these three bytes in every case, so a string's header
            // is never cut by a record border.
            out.u16(quint16(text.size())).u8(wide ? 1 : 0);
            qsizetype written = 0;
            while (written < text.size()) {
                // Whole characters only: with 5 bytes free, two wide characters are written and
                // the last byte stays unused, as a record may not end in half a character.
                int room = freeBytes() / charSize;
                if (room == 0) {
                    // A record begun here loses one byte to the flags, leaving 4,111 wide
                    // characters. A wide text of 32,767 characters puts 4,110 behind its header
                    // and the rest into seven CONTINUE records.
                    startContinue();
                    out.u8(wide ? 1 : 0);
                    room = freeBytes() / charSize;
                }
                const qsizetype count = std::min<qsizetype>(room, text.size() - written);
                out.chars(text, written, count, wide);
                written += count;
            }
        }
        closeRecord();

        QByteArray extSst;
        Bytes ext(extSst);
        // The index begins with the bucket size; an entry of eight bytes for every bucket follows.
        ext.u16(quint16(bucketSize));
        for (const auto &bucket : buckets)
            ext.u32(bucket.first).u16(bucket.second).u16(0);
        record(RecordExtSst, extSst);
    }

private:
    QByteArray m_data;
};

// Both substreams open with the same body; only the type differs, 0x0005 for the globals and
// 0x0010 for a worksheet.
QByteArray bof(quint16 substreamType)
{
    QByteArray data;
    Bytes(data).u16(0x0600).u16(substreamType).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006);
    return data;
}

QByteArray font(bool bold)
{
    QByteArray data;
    Bytes(data)
        .u16(220)    // height in twips: 11 points
        .u16(0)      // no italic, strike-out
        .u16(0x7FFF) // automatic colour
        .u16(bold ? 700 : 400)
        .u16(0)   // no super- or subscript
        .u8(0)    // no underline
        .u8(0)    // family
        .u8(0x86) // GB2312 character set
        .u8(0)
        .shortString(QStringLiteral("宋体"));
    return data;
}

QByteArray format(quint16 index, const QString &code)
{
    QByteArray data;
    Bytes(data).u16(index).longString(code);
    return data;
}

QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, quint8 usedAttributes)
{
    QByteArray data;
    Bytes(data)
        .u16(fontIndex)
        .u16(formatIndex)
        .u16(style ? 0xFFF5 : 0x0001) // locked; a style has no parent, a cell format has style 0
        .u8(0x20)                     // general alignment, bottom
        .u8(0)
        .u8(0)
        .u8(usedAttributes)
        .u32(0) // no borders
        .u32(0)
        .u16(0x20C0); // automatic pattern colours
    return data;
}

// Gives built-in formats for 0 and 2 decimals and our own for the others: 1 gives 167, 3 gives
// 169. The FORMAT records in `write` leave out the same two cases.
quint16 numberFormatFor(int decimals)
{
    if (decimals == 0)
        return 1;
    if (decimals == 2)
        return 2;
    return quint16(FormatFirstDecimals + decimals);
}

// Three decimals give "0.000"; zero is a case of its own, to avoid a trailing point.
QString numberFormatCode(int decimals)
{
    return decimals == 0 ? QStringLiteral("0")
                         : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

// The fields that LABELSST, NUMBER and BOOLERR records have in common, ahead of the value. Row and
// column are cut to 16 bits, which the limits checked at the start of `write` have to allow for.
void cellHeader(QByteArray &data, int row, int column, quint16 xfIndex)
{
    Bytes(data).u16(quint16(row)).u16(quint16(column)).u16(xfIndex);
}

} // namespace

void XlsWriter::write(const QString &path, const QString &sheetName, const SpreadsheetTable &table)
{
    // Both limits are checked before the ExportFile is created, so a table that is too large is
    // refused before the export begins.
    if (table.rowCount() > MaximumDataRows)
        throw AppError(QStringLiteral("数据行数超过Excel 97-2003格式的上限（65535行），请导出为"
                                      ".xlsx文件。"));
    if (table.columnCount() > MaximumColumns)
        throw AppError(QStringLiteral("数据列数超过Excel 97-2003格式的上限（256列），请导出为"
                                      ".xlsx文件。"));
    ExportFile file(path);

    const int columns = table.columnCount();
    // Decides how many number formats and XF records are written further down; every number cell's
    // XF index depends on it.
    int maximumDecimals = 0;
    for (const SpreadsheetColumn &column : table.columns()) {
        if (column.kind == SpreadsheetColumn::Kind::Number)
            maximumDecimals = std::max(maximumDecimals, column.decimals);
    }

    // Cells are resolved first: the shared string table precedes the sheet in the stream.
    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 stringReferences = 0;
    // Returns the table index of a text, adding it on first use. The text is taken by value
    // because it may be shortened, and shortened before the lookup, so that texts differing only
    // beyond the limit share one entry.
    const auto sharedIndex = [&](QString text) {
        // When the cut would fall between the halves of a surrogate pair, the text is made one
        // unit shorter rather than left with half a character.
        if (text.size() > MaximumTextLength)
            text.truncate(text.at(MaximumTextLength - 1).isHighSurrogate() ? MaximumTextLength - 1
                                                                           : MaximumTextLength);
        // Counts every use, repeated texts included: three cells with the same text add 3 here but
        // a single string.
        ++stringReferences;
        const auto found = stringIndex.constFind(text);
        if (found != stringIndex.constEnd())
            return found.value();
        const quint32 index = quint32(strings.size());
        strings.append(text);
        stringIndex.insert(text, index);
        return index;
    };

    QList<int> widths(columns, 0);
    QByteArray cells;
    // The titles form row 0, which is why data rows are written at `row + 1`. An empty title gets
    // no cell, but its width is still set.
    for (int column = 0; column < columns; ++column) {
        const QString &title = table.column(column).title;
        widths[column] =
            SpreadsheetCell::resolve(title, SpreadsheetColumn::Kind::Text).displayWidth(0);
        if (title.isEmpty())
            continue;
        QByteArray data;
        cellHeader(data, 0, column, XfTitle);
        Bytes(data).u32(sharedIndex(title));
        // The record header is added here, as `cells` is later appended to the stream as it
        // stands.
        Bytes(cells).u16(RecordLabelSst).u16(quint16(data.size()));
        cells.append(data);
    }
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const SpreadsheetColumn &declared = table.column(column);
            const SpreadsheetCell cell =
                SpreadsheetCell::resolve(table.cell(row, column), declared.kind);
            const bool numberColumn = declared.kind == SpreadsheetColumn::Kind::Number;
            widths[column] =
                std::max(widths[column], cell.displayWidth(numberColumn ? declared.decimals : 0));
            QByteArray data;
            quint16 type = 0;
            switch (cell.type()) {
            case SpreadsheetCell::Type::Empty:
                // Moves on to the next column, so an empty cell leaves no record behind.
                continue;
            case SpreadsheetCell::Type::Text:
                type = RecordLabelSst;
                cellHeader(data, row + 1, column, XfDefault);
                Bytes(data).u32(sharedIndex(cell.text()));
                break;
            case SpreadsheetCell::Type::Number:
                type = RecordNumber;
                // Only a number column has decimals to choose a format by; a number in any other
                // column gets the default format.
                cellHeader(data, row + 1, column,
                           numberColumn ? quint16(XfFirstNumber + declared.decimals) : XfDefault);
                Bytes(data).f64(cell.number());
                break;
            case SpreadsheetCell::Type::Date:
            case SpreadsheetCell::Type::DateTime:
                // BIFF has no date cell: a date is stored as a plain number, and only its format
                // makes it show as a date.
                type = RecordNumber;
                cellHeader(data, row + 1, column,
                           cell.type() == SpreadsheetCell::Type::Date ? XfDate : XfDateTime);
                Bytes(data).f64(cell.number());
                break;
            case SpreadsheetCell::Type::Boolean:
                type = RecordBoolErr;
                cellHeader(data, row + 1, column, XfDefault);
                // The second byte tells a truth value (0) from an error code (1).
                Bytes(data).u8(cell.boolean() ? 1 : 0).u8(0);
                break;
            }
            Bytes(cells).u16(type).u16(quint16(data.size()));
            cells.append(data);
        }
    }

    WorkbookStream stream;
    stream.record(RecordBof, bof(0x0005));
    {
        QByteArray codepage;
        Bytes(codepage).u16(1200); // UTF-16
        stream.record(RecordCodepage, codepage);
        QByteArray window;
        Bytes(window).u16(0).u16(0).u16(0x4000).u16(0x2328).u16(0x0038).u16(0).u16(0).u16(1).u16(
            600);
        stream.record(RecordWindow1, window);
        QByteArray dateMode;
        Bytes(dateMode).u16(0); // 1900 date system
        stream.record(RecordDateMode, dateMode);
    }
    // Four plain fonts take the indexes 0 to 3. As 4 is skipped, the bold font, written fifth, has
    // index 5, which is `FontTitle`.
    for (int i = 0; i < 4; ++i)
        stream.record(RecordFont, font(false));
    stream.record(RecordFont, font(true));

    stream.record(RecordFormat, format(FormatDate, QStringLiteral("yyyy-mm-dd")));
    stream.record(RecordFormat, format(FormatDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss")));
    // Starts at 1 and passes over 2, because the formats for 0 and 2 decimals are built in.
    for (int decimals = 1; decimals <= maximumDecimals; ++decimals) {
        if (decimals != 2)
            stream.record(RecordFormat,
                          format(numberFormatFor(decimals), numberFormatCode(decimals)));
    }

    // An XF's index is its place in this sequence: 15 style formats (0-14), then default, title,
    // date, date with time, and the number formats from 19 on. A record added or moved here shifts
    // the ones after it away from the Xf constants.
    stream.record(RecordXf, xf(0, 0, true, 0));
    for (int i = 1; i < 15; ++i)
        stream.record(RecordXf, xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, 0xF4));
    stream.record(RecordXf, xf(0, 0, false, 0));
    stream.record(RecordXf, xf(FontTitle, 0, false, 0xFC));
    stream.record(RecordXf, xf(0, FormatDate, false, 0xFC));
    stream.record(RecordXf, xf(0, FormatDateTime, false, 0xFC));
    for (int decimals = 0; decimals <= maximumDecimals; ++decimals)
        stream.record(RecordXf, xf(0, numberFormatFor(decimals), false, 0xFC));

    {
        QByteArray style;
        Bytes(style).u16(0x8000).u8(0).u8(0xFF); // built-in style "Normal" on XF 0
        stream.record(RecordStyle, style);
    }

    // Where the sheet's offset will stand, just behind the four header bytes of the next record.
    // It is written as 0, as the size of the string table in between is not yet known.
    const qsizetype boundSheetAt = stream.data().size() + 4;
    {
        QByteArray sheet;
        Bytes(sheet).u32(0).u8(0).u8(0).shortString(SafeSheetName(sheetName));
        stream.record(RecordBoundSheet, sheet);
    }
    stream.sharedStrings(strings, stringReferences);
    stream.record(RecordEof, QByteArray());

    // The globals are complete, so the present size is exactly where the sheet's BOF will begin.
    // Setting it after the next record would point the workbook past the sheet's start.
    qToLittleEndian(quint32(stream.data().size()), stream.data().data() + boundSheetAt);
    stream.record(RecordBof, bof(0x0010));
    for (int column = 0; column < columns; ++column) {
        QByteArray info;
        // Two characters of margin are added after clamping, so columns are 8 to 62 characters
        // wide. The file counts in 1/256 of a character: a text width of 10 is stored as 12 * 256
        // = 3072.
        const int width = std::clamp(widths[column], 6, 60) + 2;
        Bytes(info)
            .u16(quint16(column))
            .u16(quint16(column))
            .u16(quint16(width * 256))
            .u16(XfDefault)
            .u16(0)
            .u16(0);
        stream.record(RecordColInfo, info);
    }
    {
        QByteArray dimensions;
        // The upper bounds are one past the last row and column: ten data rows and the title row
        // give 11. A table without columns has no title row either, hence 0.
        Bytes(dimensions)
            .u32(0)
            .u32(columns > 0 ? quint32(table.rowCount() + 1) : 0)
            .u16(0)
            .u16(quint16(columns))
            .u16(0);
        stream.record(RecordDimensions, dimensions);
    }
    // These records already carry their headers and stand in row order, so they are appended
    // without going through `record`.
    stream.data().append(cells);
    {
        QByteArray window;
        // Grid lines, headers, zeros, outline symbols shown; the sheet selected and active.
        Bytes(window).u16(0x06B6).u16(0).u16(0).u32(0x40).u16(0).u16(0).u32(0);
        stream.record(RecordWindow2, window);
    }
    stream.record(RecordEof, QByteArray());

    if (!CompoundFile::write(file.device(), QStringLiteral("Workbook"), stream.data()))
        file.failWrite(file.device().errorString());
    // Comes last, when the whole workbook has been written to the device.
    file.commit();
}
