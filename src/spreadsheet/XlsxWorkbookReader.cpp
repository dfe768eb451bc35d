/*
 * Reads .xlsx workbooks: libzip unpacks the entries, and the XML inside is turned into rows of
 * QVariant cells. The constructor collects what worksheets refer to by number or name: sheet names
 * with their zip paths, the shared strings, the cell styles that mean dates, and the workbook's
 * date base. readRows() then resolves cells against those tables while the worksheet is being
 * decompressed, and hands rows to a callback that can end the reading early. Small parts go whole
 * through QXmlStreamReader, while shared strings and worksheet rows arrive in pieces and are
 * drained from XlsxXmlScanner until it asks for more data. The merged ranges belong to the sheet
 * last passed to readRows() and are filled in during that call.
 */
#include "XlsxWorkbookReader.h"

#include "AppError.h"
#include "XlsxXmlScanner.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <zip.h>

namespace {
const QString Damaged = QStringLiteral("无法读取该Excel文件，文件可能已损坏。");
// The small parts of a workbook (its sheet list, relations, styles) are read whole; nothing a
// spreadsheet program writes comes near this.
constexpr qint64 SmallPartLimit = 64 * 1024 * 1024;
// Excel's own limits: a cell holds at most 32,767 characters, a sheet 16,384 columns.
constexpr int TextLimit = 32767;
constexpr int ColumnLimit = 16384;

bool isBlank(const QVariant &value)
{
    // Text made of spaces counts as blank here, but this affects just the decision whether a row
    // has content; the cell keeps its text untrimmed.
    return value.isNull() ||
           (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

// "AB12" gives column 27 (0-based) and row 12; -1 where the reference does not say.
void parseReference(QStringView reference, int *column, int *row)
{
    // Letters are digits of base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28, which becomes 27 when
    // counted from 0.
    int c = 0;
    int letters = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        const char16_t ch = reference.at(i).toUpper().unicode();
        // Stopping after three letters keeps c at 18278 or less, so it cannot overflow; the
        // ColumnLimit test below then rejects what lies beyond "XFD", which is 16384.
        if (ch < u'A' || ch > u'Z' || ++letters > 3)
            break;
        c = c * 26 + (ch - u'A' + 1);
    }
    *column = letters > 0 && c <= ColumnLimit ? c - 1 : -1;
    bool ok = false;
    // The digits start where the letters ended. A reference without digits, such as "B", fails to
    // convert and gives row -1.
    const int r = reference.mid(i).toInt(&ok);
    *row = ok && r > 0 ? r : -1;
}

// The same for the raw bytes of a worksheet's attribute.
void parseReference(QByteArrayView reference, int *column, int *row)
{
    int c = 0;
    int letters = 0;
    qsizetype i = 0;
    // The loop ends at the first byte that is not a letter. For "B7" the comparison with 'A'
    // already fails at '7', so letters stays 1 and i points at the row number; i never passes the
    // size, which sliced() below requires.
    for (; i < reference.size(); ++i) {
        char ch = reference.at(i);
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z' || ++letters > 3)
            break;
        c = c * 26 + (ch - 'A' + 1);
    }
    *column = letters > 0 && c <= ColumnLimit ? c - 1 : -1;
    bool ok = false;
    const int r = reference.sliced(i).toInt(&ok);
    *row = ok && r > 0 ? r : -1;
}

// Without ok, a missing or malformed number comes back as 0. readRows() relies on this: an absent
// style becomes style 0, and an absent row number is recognised because it is not above 0.
int toInt(QByteArrayView digits, bool *ok = nullptr)
{
    return digits.trimmed().toInt(ok);
}

// Text of a cell, cut one character beyond Excel's limit so that a longer one is still noticed.
QString cellString(const QByteArray &utf8)
{
    QString text = QString::fromUtf8(utf8);
    if (text.size() > TextLimit + 1)
        text.truncate(TextLimit + 1);
    return text;
}

// Enough bytes for the longest text of a cell in UTF-8.
constexpr qsizetype TextBytes = (TextLimit + 1) * 4;

// Whether a number format shows a date or a time: built-in date formats, or a format code with
// date or time letters outside its quoted texts and bracketed parts.
bool isDateFormat(int id, const QString &code)
{
    // Built-in formats are known by their id and normally have no format code in the styles part,
    // so they must be tested before the empty code is turned away.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    bool quoted = false;
    int bracket = 0;
    // Examples: "yyyy-mm-dd" is a date at its first letter; [Red]0.00 is not, because its "d"
    // stands in brackets; 0 "days" is not, because its letters are quoted; [h]:mm is found through
    // the "m" after the bracket.
    for (const QChar ch : code) {
        if (ch == u'"') {
            quoted = !quoted;
        } else if (!quoted && ch == u'[') {
            ++bracket;
        } else if (!quoted && ch == u']') {
            // A stray "]" must not take the depth below 0, or bracket == 0 would fail for letters
            // that follow outside brackets.
            bracket = qMax(0, bracket - 1);
        } else if (!quoted && bracket == 0) {
            const QChar lower = ch.toLower();
            if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's')
                return true;
        }
    }
    return false;
}

QVariant serialToDate(double serial, bool date1904)
{
    // The condition is a negated range so that NaN also lands here. Serials outside the range stay
    // plain numbers; 2958465 is the last accepted day, 31 December 9999 in the 1900 system.
    if (!(serial >= 0 && serial < 2958466))
        return serial;
    const qint64 days = qint64(serial);
    const double fraction = serial - double(days);
    // The 1900 system counts a 29 February 1900 that never existed as serial 60, so the base day
    // shifts there. Serial 59 is 28 February 1900 counted from 31 December 1899, and 61 is 1 March
    // 1900 counted from 30 December 1899. The 1904 system has no such gap and starts with serial 0
    // on 1 January 1904.
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else
        date = QDate(1899, 12, 31).addDays(days);
    // The time is rounded to the nearest second because a fraction of a day is seldom exact in
    // binary: 0.5 gives 43200, which is 12:00. The result is a QDate when no time of day remains
    // and a QDateTime otherwise, so callers must expect both types.
    const int seconds = int(fraction * 86400.0 + 0.5);
    if (seconds == 0 || seconds >= 86400)
        return date;
    return QDateTime(date, QTime(0, 0).addSecs(seconds));
}

// Collects the text of <t> elements of a string item (<si> or <is>), leaving out the phonetic
// runs (<rPh>) that Japanese and Chinese workbooks may carry.
class StringItem
{
public:
    void start(QByteArrayView name)
    {
        // Depth is counted so that a <t> inside a phonetic run is never opened for collecting.
        // Text from several <t> elements is joined, so an item with the formatted runs "Ab" and
        // "c" yields "Abc".
        if (name == "rPh")
            ++m_phonetic;
        else if (name == "t" && m_phonetic == 0)
            m_inText = true;
    }
    void end(QByteArrayView name)
    {
        if (name == "rPh")
            m_phonetic = qMax(0, m_phonetic - 1);
        else if (name == "t")
            m_inText = false;
    }
    // False when the text is malformed.
    bool characters(const XlsxXmlScanner &xml)
    {
        // Text outside <t>, such as line breaks between elements, is ignored and counts as
        // success.
        return !m_inText || xml.appendText(m_text, TextBytes);
    }
    // Returns the collected text and resets the state, so one StringItem serves one string after
    // another. It has to be called at the end of each item, or the next one would begin with the
    // old text.
    QString take()
    {
        const QString text = cellString(m_text);
        m_text.resize(0);
        m_inText = false;
        m_phonetic = 0;
        return text;
    }

private:
    QByteArray m_text;
    bool m_inText = false;
    int m_phonetic = 0;
};
} // namespace

XlsxWorkbookReader::XlsxWorkbookReader(const QString &path)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip)
        throw AppError(Damaged, QStringLiteral("（zip %1）").arg(error));
    // The destructor does not run when a constructor throws, so the archive has to be closed here
    // before the exception goes on.
    try {
        if (zip_name_locate(m_zip, "EncryptedPackage", 0) >= 0)
            throw AppError(QStringLiteral("该Excel文件设有密码保护，请先取消密码再导入。"));
        // This goes first so that a zip without a workbook is refused before its strings and
        // styles are loaded.
        readWorkbook();
        readSharedStrings();
        readStyles();
    } catch (...) {
        zip_discard(m_zip);
        m_zip = nullptr;
        throw;
    }
}

XlsxWorkbookReader::~XlsxWorkbookReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

// Returns an empty array for a missing entry instead of throwing. readWorkbook() turns that into
// its own message, and readStyles() simply finds no date styles.
QByteArray XlsxWorkbookReader::readEntry(const QString &name, qint64 limit) const
{
    QByteArray data;
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
    if (index < 0)
        return data;
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw AppError(Damaged, name);
    char buffer[65536];
    zip_int64_t read = 0;
    while ((read = zip_fread(file, buffer, sizeof buffer)) > 0) {
        data.append(buffer, qsizetype(read));
        // The limit applies to the decompressed size, which can be far larger than the zip file.
        // It is checked after each piece, so data exceeds it by at most one buffer before the
        // reading is given up.
        if (data.size() > limit) {
            zip_fclose(file);
            throw AppError(Damaged, name);
        }
    }
    zip_fclose(file);
    if (read < 0)
        throw AppError(Damaged, name);
    return data;
}

void XlsxWorkbookReader::streamEntry(const QString &name,
                                     const std::function<bool(const QByteArray &)> &parse)
{
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
    // Here a missing entry is an error, unlike in readEntry(), so an optional part must be looked
    // up before calling this.
    if (index < 0)
        throw AppError(Damaged, QStringLiteral("（缺少") + name + QStringLiteral("）"));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw AppError(Damaged, name);
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    zip_int64_t read = 0;
    try {
        while ((read = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
            // Pieces are cut at arbitrary bytes, even in the middle of a tag or a character, so
            // parse has to keep its state from one call to the next.
            if (!parse(QByteArray(buffer.constData(), qsizetype(read))))
                break;
        }
    } catch (...) {
        // parse may throw, for instance on malformed XML or from a row callback, and the entry
        // must still be closed.
        zip_fclose(file);
        throw;
    }
    zip_fclose(file);
    // After an early stop read is still positive, so stopping is not taken for a failure; a
    // negative value means that libzip could not read or decompress the entry.
    if (read < 0)
        throw AppError(Damaged, name);
}

void XlsxWorkbookReader::readWorkbook()
{
    QHash<QString, QString> targets;
    QXmlStreamReader rels(readEntry(QStringLiteral("xl/_rels/workbook.xml.rels"), SmallPartLimit));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship") {
            // Targets are relative to "xl/" unless they start with a slash, and names in the zip
            // have no leading slash. Both "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml"
            // become "xl/worksheets/sheet1.xml".
            const QString target = rels.attributes().value(QLatin1String("Target")).toString();
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                           target.startsWith(u'/') ? target.mid(1)
                                                   : QStringLiteral("xl/") + target);
        }
    }
    const QByteArray workbook = readEntry(QStringLiteral("xl/workbook.xml"), SmallPartLimit);
    if (workbook.isEmpty())
        throw AppError(
            QStringLiteral("该文件不是Excel工作簿（可以读取.xls和.xlsx文件），无法导入。"));
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView value = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = value == u"1" || value == u"true";
        } else if (xml.name() == u"sheet") {
            QString id;
            // The relation id is usually written r:id. Comparing the local name finds it under any
            // prefix and does not confuse it with the separate sheetId attribute.
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                if (a.name() == u"id")
                    id = a.value().toString();
            }
            // The name is appended before the path because the fallback path uses the new list
            // size: the first sheet gets "sheet1.xml". The two lists must stay parallel, since a
            // sheet number indexes both.
            m_sheetNames.append(xml.attributes().value(QLatin1String("name")).toString());
            m_sheetPaths.append(targets.value(
                id, QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_sheetNames.size())));
        }
    }
    // atEnd() is also true after an error, so a truncated or malformed workbook part would
    // otherwise pass as a shorter sheet list.
    if (xml.hasError())
        throw AppError(Damaged, xml.errorString());
    if (m_sheetNames.isEmpty())
        throw AppError(QStringLiteral("该Excel文件中没有工作表。"));
}

void XlsxWorkbookReader::readSharedStrings()
{
    // A workbook without shared texts may lack this part, and streamEntry() would throw for it.
    if (zip_name_locate(m_zip, "xl/sharedStrings.xml", 0) < 0)
        return;
    XlsxXmlScanner xml;
    StringItem item;
    bool inItem = false;
    bool finished = false;
    // Consumes tokens until the scanner runs out of data. The item and its flags live outside the
    // lambda, so a string split between two pieces is continued by the next call.
    const auto scan = [&] {
        for (;;) {
            switch (xml.next()) {
            case XlsxXmlScanner::Token::Start:
                if (xml.name() == "si")
                    inItem = true;
                else if (inItem)
                    item.start(xml.name());
                break;
            case XlsxXmlScanner::Token::End:
                if (xml.name() == "si") {
                    inItem = false;
                    // Cells refer to strings by position, so an empty item must be appended too;
                    // leaving one out would shift the texts of the cells that refer to later
                    // strings.
                    m_sharedStrings.append(item.take());
                } else if (inItem) {
                    item.end(xml.name());
                }
                break;
            case XlsxXmlScanner::Token::Text:
                if (inItem && !item.characters(xml))
                    throw AppError(Damaged, QStringLiteral("sharedStrings.xml"));
                break;
            case XlsxXmlScanner::Token::Done:
                finished = true;
                return;
            case XlsxXmlScanner::Token::Error:
                throw AppError(Damaged, xml.error());
            case XlsxXmlScanner::Token::NeedData:
                return;
            }
        }
    };
    streamEntry(QStringLiteral("xl/sharedStrings.xml"), [&](const QByteArray &data) {
        xml.addData(data.constData(), data.size());
        scan();
        return true;
    });
    // finish() tells the scanner that no more data will come, and the second scan takes the tokens
    // still held back. Without a Done token after that, the part was incomplete.
    xml.finish();
    scan();
    if (!finished)
        throw AppError(Damaged, QStringLiteral("sharedStrings.xml"));
}

void XlsxWorkbookReader::readStyles()
{
    const QByteArray styles = readEntry(QStringLiteral("xl/styles.xml"), SmallPartLimit);
    QHash<int, QString> customFormats;
    QXmlStreamReader xml(styles);
    bool inCellXfs = false;
    int style = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt") {
                customFormats.insert(
                    xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                // xf elements also occur in cellStyleXfs, but a cell's style number counts those
                // in cellXfs alone. If the third xf there has format 14, m_dateStyles receives 2.
                // The custom formats come earlier in the part, so their codes are known by now.
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                if (isDateFormat(id, customFormats.value(id)))
                    m_dateStyles.insert(style);
                ++style;
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
}

// Returns the last row number the sheet claims in its dimension, or 0 if it gives none. It is an
// estimate: the claim is not compared with the rows, and readRows() leaves out blank ones.
int XlsxWorkbookReader::declaredRowCount(int sheet)
{
    if (sheet < 0 || sheet >= m_sheetPaths.size())
        throw AppError(QStringLiteral("工作表不存在。"));
    // The dimension element comes first in the sheet: only the start of the stream is parsed.
    int rows = 0;
    QXmlStreamReader xml;
    streamEntry(m_sheetPaths.at(sheet), [&](const QByteArray &data) {
        xml.addData(data);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"dimension") {
                const QString ref = xml.attributes().value(QLatin1String("ref")).toString();
                int column = 0;
                // For "A1:D120" the part after the colon gives 120. For a single cell such as
                // "A1", indexOf() returns -1, so mid(0) takes the whole reference and gives 1.
                parseReference(QStringView(ref).mid(ref.indexOf(u':') + 1), &column, &rows);
                rows = qMax(rows, 0);
                return false;
            }
            if (xml.name() == u"sheetData")
                return false;
        }
        // Running out of data in the middle of the document is the normal end of a piece and is
        // cured by the next addData(). Any other error ends the search, leaving the count at 0
        // rather than throwing.
        return !xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    });
    return rows;
}

// Calls row for each row that has a non-blank cell, in file order, until it returns false. The
// SheetRow is reused, so a callback must copy what it wants to keep, and it must go by the row's
// number because skipped rows leave gaps.
void XlsxWorkbookReader::readRows(int sheet, const std::function<bool(const SheetRow &)> &row)
{
    if (sheet < 0 || sheet >= m_sheetPaths.size())
        throw AppError(QStringLiteral("工作表不存在。"));
    // Merged ranges are listed after the rows in a worksheet, so they are not yet known while rows
    // are being delivered and are missing if the callback stops the reading.
    m_merged.clear();
    XlsxXmlScanner xml;
    SheetRow current;
    bool inRow = false;
    bool anyValue = false;
    int lastRow = 0;
    // The cell being read.
    enum class CellType
    {
        Number,
        Shared,
        Inline,
        Text, // "str" (a formula's text) and "e" (an error)
        Boolean,
        Date
    };
    bool inCell = false;
    int column = -1;
    int lastColumn = -1;
    CellType type = CellType::Number;
    int style = 0;
    bool formula = false;
    bool inValue = false;
    bool inInline = false;
    QByteArray value;
    StringItem inlineText;
    bool stopped = false;
    bool finished = false;

    // Turns the raw text gathered since <c> into a value and puts it into the current row. A
    // shared string index that is malformed or out of range leaves the cell null.
    const auto finishCell = [&] {
        QVariant cell;
        switch (type) {
        case CellType::Shared: {
            bool ok = false;
            const int index = toInt(value, &ok);
            if (ok && index >= 0 && index < m_sharedStrings.size())
                cell = m_sharedStrings.at(index);
            break;
        }
        case CellType::Inline:
            cell = inlineText.take();
            break;
        case CellType::Text:
            cell = cellString(value);
            break;
        case CellType::Boolean:
            cell = value.trimmed() == "1";
            break;
        case CellType::Date: {
            const QString text = cellString(value);
            const QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            // Text that is no valid ISO date is kept as text, so the content is not lost.
            cell = dt.isValid() ? QVariant(dt) : QVariant(text);
            break;
        }
        case CellType::Number:
            // A cell with formatting but no value stays null. Otherwise the style decides: 45292
            // in a date style becomes 1 January 2024, in any other style it stays a number, and
            // text that does not convert is kept as text.
            if (!value.isEmpty()) {
                bool ok = false;
                const double number = value.trimmed().toDouble(&ok);
                if (!ok)
                    cell = cellString(value);
                else if (m_dateStyles.contains(style))
                    cell = serialToDate(number, m_date1904);
                else
                    cell = number;
            }
            break;
        }
        // The reference of a cell is optional; without a usable one the cell follows its
        // predecessor, and the first in a row gets column 0.
        if (column < 0)
            column = lastColumn + 1;
        // Counting on from the last column can pass the limit, which parseReference() does not
        // see; this keeps the row from growing beyond it.
        if (column >= ColumnLimit)
            return;
        lastColumn = column;
        // Columns missing in the file are filled with null values: a row with just A1 and D1 has
        // four cells, of which 1 and 2 are null.
        if (current.cells.size() <= column)
            current.cells.resize(column + 1);
        anyValue = anyValue || !isBlank(cell);
        current.cells[column] = std::move(cell);
        if (formula)
            current.formulaColumns.append(column);
    };

    const auto scan = [&] {
        for (;;) {
            switch (xml.next()) {
            case XlsxXmlScanner::Token::Start: {
                const QByteArrayView name = xml.name();
                if (name == "c" && inRow) {
                    inCell = true;
                    int ignoredRow = 0;
                    parseReference(xml.attribute("r"), &column, &ignoredRow);
                    const QByteArrayView t = xml.attribute("t");
                    type = t == "s"                 ? CellType::Shared
                           : t == "inlineStr"       ? CellType::Inline
                           : t == "str" || t == "e" ? CellType::Text
                           : t == "b"               ? CellType::Boolean
                           : t == "d"               ? CellType::Date
                                                    : CellType::Number;
                    style = toInt(xml.attribute("s"));
                    formula = false;
                    // Cells share this buffer, so it is emptied here; a cell without <v> would
                    // otherwise take over the value of the one before.
                    value.resize(0);
                } else if (inCell && name == "v") {
                    inValue = true;
                } else if (inCell && name == "f") {
                    // Just the presence of a formula is noted. Its text is dropped because inValue
                    // is false, and the cell's value is the stored result in <v>.
                    formula = true;
                } else if (inCell && name == "is") {
                    inInline = true;
                } else if (inInline) {
                    inlineText.start(name);
                } else if (name == "row") {
                    inRow = true;
                    anyValue = false;
                    current.cells.clear();
                    // lastColumn still holds the width of the previous row, a good guess for this
                    // one, so it must not be reset until after this line.
                    current.cells.reserve(lastColumn + 1);
                    current.formulaColumns.clear();
                    const int number = toInt(xml.attribute("r"));
                    // Row numbers are optional as well: a row without one that follows row 7
                    // becomes row 8.
                    current.number = number > 0 ? number : lastRow + 1;
                    lastColumn = -1;
                } else if (name == "mergeCell") {
                    const QString ref = xml.attributeText("ref");
                    MergedRange range;
                    // "B2:D5" gives columns 1 to 3 and rows 2 to 5. A reference without a colon,
                    // with an unreadable corner (-1) or with its corners reversed is dropped by
                    // the test below.
                    const qsizetype colon = ref.indexOf(u':');
                    parseReference(QStringView(ref).left(colon), &range.firstColumn,
                                   &range.firstRow);
                    parseReference(QStringView(ref).mid(colon + 1), &range.lastColumn,
                                   &range.lastRow);
                    if (colon > 0 && range.firstRow > 0 && range.firstColumn >= 0 &&
                        range.lastRow >= range.firstRow && range.lastColumn >= range.firstColumn)
                        m_merged.append(range);
                }
                break;
            }
            case XlsxXmlScanner::Token::End: {
                const QByteArrayView name = xml.name();
                if (inInline && name == "is")
                    inInline = false;
                else if (inInline)
                    inlineText.end(name);
                else if (name == "v")
                    inValue = false;
                else if (inCell && name == "c") {
                    finishCell();
                    inCell = false;
                } else if (inRow && name == "row") {
                    inRow = false;
                    // Set for blank rows too, so that numbering by position stays right after
                    // them.
                    lastRow = current.number;
                    if (anyValue && !row(current)) {
                        stopped = true;
                        return;
                    }
                }
                break;
            }
            case XlsxXmlScanner::Token::Text:
                // Text outside a value or an inline string, such as a formula or the space between
                // elements, is ignored.
                if (inValue) {
                    if (!xml.appendText(value, TextBytes))
                        throw AppError(Damaged, QStringLiteral("（单元格内容格式错误）"));
                } else if (inInline && !inlineText.characters(xml)) {
                    throw AppError(Damaged, QStringLiteral("（单元格内容格式错误）"));
                }
                break;
            case XlsxXmlScanner::Token::Done:
                finished = true;
                return;
            case XlsxXmlScanner::Token::Error:
                throw AppError(Damaged, xml.error());
            case XlsxXmlScanner::Token::NeedData:
                return;
            }
        }
    };

    streamEntry(m_sheetPaths.at(sheet), [&](const QByteArray &data) {
        xml.addData(data.constData(), data.size());
        scan();
        return !stopped;
    });
    // When the callback has stopped the reading, the rest of the sheet was never supplied, so
    // finishing the scanner would report a sound sheet as incomplete.
    if (!stopped) {
        xml.finish();
        scan();
    }
    if (!stopped && !finished)
        throw AppError(Damaged, QStringLiteral("（工作表数据不完整）"));
}
