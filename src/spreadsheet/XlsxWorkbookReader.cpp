/*
 * Reads an .xlsx workbook straight from its zip as a stream of XML tokens, so a sheet is handed
 * out row by row and not held whole. The constructor loads what cells refer to: sheet names and
 * paths, the date system, the shared strings and which cell styles show dates. declaredRowCount()
 * and readRows() then scan one sheet's part on request, turning raw cell values into text,
 * numbers, dates or booleans with the help of those tables. Parts are read through scanPart(),
 * which enforces the size limits and passes tokens to a callback; the callbacks keep their
 * position in the XML in captured flags. Damage, missing required parts and exceeded limits end in
 * an AppError.
 */
#include "XlsxWorkbookReader.h"

#include "AppError.h"
#include "XlsxXmlScanner.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <cmath>
#include <zip.h>

namespace {
using Token = XlsxXmlScanner::Token;

// The message shown for a damaged file; the second argument of AppError carries the detail that
// tells the cases apart.
const QString Damaged = QStringLiteral("无法读取该Excel文件，文件可能已损坏。");
// Excel's own limits: a cell holds at most 32,767 characters, a sheet 16,384 columns and
// 1,048,576 rows.
constexpr int TextLimit = 32767;
// Also the bound for column letters: XFD is 24*676 + 6*26 + 4 = 16384, the last column accepted,
// stored 0-based as 16383.
constexpr int ColumnLimit = 16384;
constexpr int RowLimit = 1048576;
// What is kept of the parts at most: far beyond any workbook a program writes, and small enough
// that a file made to reach them costs little.
constexpr int SheetLimit = 10000;
constexpr int RelationLimit = 100000;
constexpr int NumberFormatLimit = 65536;
constexpr int CellStyleLimit = 1000000;
constexpr int MergedRangeLimit = 1000000;
// Deflate packs at most about 1,032 to 1; a part that unpacks to more (another method can reach
// millions to 1) was made to do so.
constexpr qint64 PackingRatioLimit = 1100;

// A text of nothing but white space counts as blank, while the number 0 or the boolean false does
// not. readRows() uses this to decide whether a row is worth passing on.
bool isBlank(const QVariant &value)
{
    return value.isNull() ||
           (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

// "AB12" gives column 27 (0-based) and row 12; -1 where the reference does not say.
void parseReference(QStringView reference, int *column, int *row)
{
    int c = 0;
    int letters = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        const char16_t ch = reference.at(i).toUpper().unicode();
        // A fourth letter stops the loop before it is added, so c stays small however long the
        // reference is. The rest then still begins with a letter, which makes the row conversion
        // fail and give -1.
        if (ch < u'A' || ch > u'Z' || ++letters > 3)
            break;
        // Letters are digits 1 to 26 in base 26, without a zero: "AB" gives 1*26 + 2 = 28, which
        // becomes column 27 once 1 is taken off.
        c = c * 26 + (ch - u'A' + 1);
    }
    *column = letters > 0 && c <= ColumnLimit ? c - 1 : -1;
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    *row = ok && r > 0 ? r : -1;
}

// The same for the raw bytes of a worksheet's attribute.
void parseReference(QByteArrayView reference, int *column, int *row)
{
    int c = 0;
    int letters = 0;
    qsizetype i = 0;
    // Works on the bytes directly because it runs for each cell of a sheet; no QString has to be
    // made for the reference. An empty reference, from a cell without "r", gives -1 for both
    // results.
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

// Gives 0 for a missing or malformed number. Callers without `ok` rely on that: a cell without a
// style uses style 0, and a row without a number is recognised by the 0.
int toInt(QByteArrayView digits, bool *ok = nullptr)
{
    return digits.trimmed().toInt(ok);
}

// Text of a cell, cut one character beyond Excel's limit so that a longer one is still noticed.
QString cellString(const QByteArray &utf8)
{
    // The limit counts UTF-16 units, as QString does, so it can be applied only after the
    // conversion from UTF-8.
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
    // These ids mean dates or times by themselves, so they are decided before the code is looked
    // at; a workbook need not spell out a code for them.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    bool quoted = false;
    // Bracketed parts hold colours, conditions and locales whose letters would mislead: in
    // "[Red]0.00" the d of Red must not make the number a date. In "[h]:mm" the letters after the
    // bracket still decide for a time.
    int bracket = 0;
    for (const QChar ch : code) {
        if (ch == u'"') {
            quoted = !quoted;
        } else if (!quoted && ch == u'[') {
            ++bracket;
        } else if (!quoted && ch == u']') {
            // A stray closing bracket must not take the depth below zero, or the letters after it
            // would no longer be examined.
            bracket = qMax(0, bracket - 1);
        } else if (!quoted && bracket == 0) {
            const QChar lower = ch.toLower();
            if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's')
                return true;
        }
    }
    return false;
}

// Whole days count from the workbook's epoch and the fraction is the time of day: 45000.5 is noon
// on the day of serial 45000. The result is a QDate when no time remains, otherwise a QDateTime.
QVariant serialToDate(double serial, bool date1904)
{
    // 2958465 is 9999-12-31, the last day Excel knows. The condition is written as a negation so
    // that NaN, which fails every comparison, also comes back as a plain number.
    if (!(serial >= 0 && serial < 2958466))
        return serial;
    const qint64 days = qint64(serial);
    const double fraction = serial - double(days);
    QDate date;
    // Excel's 1900 system counts a 29 February 1900 that did not exist, as serial 60. Before it
    // the epoch is 1899-12-31, so 59 is 1900-02-28; from 61 on it is one day earlier, so 61 is
    // 1900-03-01. The 1904 system starts at serial 0 and has no such gap.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else
        date = QDate(1899, 12, 31).addDays(days);
    // Rounding to whole seconds absorbs the binary error of the fraction: a time of 08:00 is
    // stored as 0.333..., which times 86400 may fall just short of 28800.
    const int seconds = int(std::lround(fraction * 86400.0));
    if (seconds == 0 || seconds >= 86400)
        return date;
    return QDateTime(date, QTime(0, 0).addSecs(seconds));
}

// Collects the text of <t> elements of a string item (<si> or <is>), leaving out the phonetic
// runs (<rPh>) that Japanese and Chinese workbooks may carry.
class StringItem
{
public:
    // A rich text has one <t> per run; their texts join up because the buffer is emptied only when
    // the item is taken. A <t> inside a phonetic run leaves m_inText false, so its characters are
    // passed over.
    void start(QByteArrayView name)
    {
        if (name == "rPh")
            ++m_phonetic;
        else if (name == "t" && m_phonetic == 0)
            m_inText = true;
    }
    void end(QByteArrayView name)
    {
        // Kept at zero or above so that an unmatched end tag cannot hide the text of later items.
        if (name == "rPh")
            m_phonetic = qMax(0, m_phonetic - 1);
        else if (name == "t")
            m_inText = false;
    }
    // False when the text is malformed.
    bool characters(const XlsxXmlScanner &xml)
    {
        // Characters outside <t>, such as the white space between runs, are ignored and count as
        // success.
        return !m_inText || xml.appendText(m_text, TextBytes);
    }
    QString take()
    {
        const QString text = cellString(m_text);
        clear();
        return text;
    }
    // Appends the text as it is, UTF-8, and starts the next item.
    void takeInto(QByteArray &out)
    {
        out += m_text;
        clear();
    }

private:
    // resize(0) keeps the buffer's memory for the next item, where QByteArray::clear() would
    // release it; a table may hold very many strings.
    void clear()
    {
        m_text.resize(0);
        m_inText = false;
        m_phonetic = 0;
    }

    // UTF-8 until the item is taken, so shared strings can be stored without a conversion to
    // UTF-16 and back.
    QByteArray m_text;
    bool m_inText = false;
    int m_phonetic = 0;
};
} // namespace

XlsxWorkbookReader::XlsxWorkbookReader(const QString &path)
{
    int error = 0;
    // The zip stays open for the life of the reader, because sheets are read from it on demand.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip)
        throw AppError(Damaged, QStringLiteral("（zip %1）").arg(error));
    try {
        if (zip_name_locate(m_zip, "EncryptedPackage", 0) >= 0)
            throw AppError(QStringLiteral("该Excel文件设有密码保护，请先取消密码再导入。"));
        readWorkbook();
        readSharedStrings();
        readStyles();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the archive has
        // to be closed here. zip_discard() closes it without writing anything.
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

// Feeds one zip entry through the scanner and calls `token` for each token until it returns false.
// Returns false only when an optional part is absent; a scan ended early by the callback still
// returns true, and the rest of that part is then neither unpacked nor checked.
bool XlsxWorkbookReader::scanPart(const QString &name, qint64 limit, Part part,
                                  const std::function<bool(const XlsxXmlScanner &, Token)> &token)
{
    const QByteArray entry = name.toUtf8();
    const zip_int64_t index = zip_name_locate(m_zip, entry.constData(), 0);
    if (index < 0) {
        if (part == Part::Optional)
            return false;
        throw AppError(Damaged, QStringLiteral("（缺少") + name + QStringLiteral("）"));
    }
    // libzip marks in `valid` which fields it could fill in, so each size is looked at only when
    // its flag is set.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
        throw AppError(Damaged, name);
    // The size the zip declares, and what its packed size can honestly give.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(limit))
        throw AppError(Damaged, QStringLiteral("（%1过大）").arg(name));
    // The packed size lowers the limit further: an entry of 10,000 packed bytes may give at most
    // 11,000,000 + 1,048,576 bytes. The extra 1 MiB leaves room for tiny entries.
    if (stat.valid & ZIP_STAT_COMP_SIZE)
        limit = qMin<qint64>(limit, qint64(stat.comp_size) * PackingRatioLimit + (1 << 20));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw AppError(Damaged, name);
    // Closes the entry on each way out, including exceptions thrown by the callback.
    const auto closeFile = qScopeGuard([file] { zip_fclose(file); });

    XlsxXmlScanner xml;
    bool stopped = false;
    bool finished = false;
    // Drains the tokens available from the data added so far. NeedData returns to the read loop
    // for another block, so an element may lie across two blocks.
    const auto scan = [&] {
        for (;;) {
            const Token t = xml.next();
            switch (t) {
            case Token::NeedData:
                return;
            case Token::Done:
                finished = true;
                return;
            case Token::Error:
                throw AppError(Damaged, xml.error());
            default:
                if (!token(xml, t)) {
                    stopped = true;
                    return;
                }
            }
        }
    };
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    qint64 total = 0;
    zip_int64_t read = 0;
    while (!stopped && (read = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        // The declared size is only a claim in the zip; the bytes really unpacked are counted, and
        // reading stops at the first block that passes the limit.
        total += read;
        if (total > limit)
            throw AppError(Damaged, QStringLiteral("（%1过大）").arg(name));
        xml.addData(buffer.constData(), qsizetype(read));
        scan();
    }
    if (read < 0)
        throw AppError(Damaged, name);
    if (!stopped) {
        // Tells the scanner that no more data comes; the second scan must then reach Done. A part
        // cut off in the middle does not, and is reported as incomplete below.
        xml.finish();
        scan();
    }
    if (!stopped && !finished)
        throw AppError(Damaged, QStringLiteral("（%1不完整）").arg(name));
    return true;
}

void XlsxWorkbookReader::readWorkbook()
{
    // Relationship id to part name inside the zip. It must be filled before workbook.xml is
    // scanned, since each sheet names its part only by such an id.
    QHash<QString, QString> targets;
    scanPart(QStringLiteral("xl/_rels/workbook.xml.rels"), SmallPartLimit, Part::Optional,
             [&](const XlsxXmlScanner &xml, Token token) {
                 if (token == Token::Start && xml.name() == "Relationship") {
                     if (targets.size() >= RelationLimit)
                         throw AppError(Damaged, QStringLiteral("（关系过多）"));
                     // A target with a leading slash counts from the root of the zip, others from
                     // xl/: "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both become
                     // "xl/worksheets/sheet1.xml".
                     const QString target = xml.attributeText("Target");
                     targets.insert(xml.attributeText("Id"), target.startsWith(u'/')
                                                                 ? target.mid(1)
                                                                 : QStringLiteral("xl/") + target);
                 }
                 return true;
             });
    // Read as optional so that a zip without this part, some other kind of file, gets the message
    // that it is no workbook instead of the one about damage.
    const bool present =
        scanPart(QStringLiteral("xl/workbook.xml"), SmallPartLimit, Part::Optional,
                 [&](const XlsxXmlScanner &xml, Token token) {
                     if (token != Token::Start)
                         return true;
                     if (xml.name() == "workbookPr") {
                         const QByteArrayView value = xml.attribute("date1904");
                         m_date1904 = value == "1" || value == "true";
                     } else if (xml.name() == "sheet") {
                         if (m_sheetNames.size() >= SheetLimit)
                             throw AppError(Damaged, QStringLiteral("（工作表过多）"));
                         // Names and paths are appended in pairs, so one sheet index serves both
                         // lists. The name goes first: the fallback path counts from 1, and the
                         // first sheet without a known relationship becomes sheet1.xml.
                         m_sheetNames.append(xml.attributeText("name"));
                         m_sheetPaths.append(targets.value(
                             xml.attributeText("id"),
                             QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_sheetNames.size())));
                     }
                     return true;
                 });
    if (!present)
        throw AppError(
            QStringLiteral("该文件不是Excel工作簿（可以读取.xls和.xlsx文件），无法导入。"));
    if (m_sheetNames.isEmpty())
        throw AppError(QStringLiteral("该Excel文件中没有工作表。"));
}

void XlsxWorkbookReader::readSharedStrings()
{
    // One item is reused for the whole table; takeInto() leaves it empty for the next string.
    StringItem item;
    bool inItem = false;
    scanPart(QStringLiteral("xl/sharedStrings.xml"), SharedStringsPartLimit, Part::Optional,
             [&](const XlsxXmlScanner &xml, Token token) {
                 switch (token) {
                 case Token::Start:
                     if (xml.name() == "si")
                         inItem = true;
                     else if (inItem)
                         item.start(xml.name());
                     break;
                 case Token::End:
                     if (xml.name() == "si") {
                         inItem = false;
                         // The strings lie end to end in one buffer with only their end offsets
                         // beside it, which spares an allocation per string. "ab", "" and "cde"
                         // give the ends 2, 2 and 5. An empty string still adds an end, or the
                         // later indexes would shift.
                         item.takeInto(m_sharedText);
                         m_sharedEnds.append(quint32(m_sharedText.size()));
                         // The 4 bytes of each offset count too, so a table of countless empty
                         // strings also runs into the budget.
                         if (m_sharedText.size() + 4 * qint64(m_sharedEnds.size()) >
                             SharedStringBudget)
                             throw AppError(Damaged, QStringLiteral("（共享文字过多）"));
                     } else if (inItem) {
                         item.end(xml.name());
                     }
                     break;
                 case Token::Text:
                     if (inItem && !item.characters(xml))
                         throw AppError(Damaged, QStringLiteral("sharedStrings.xml"));
                     break;
                 default:
                     break;
                 }
                 return true;
             });
    // Both grew with spare room while reading and stay unchanged afterwards, so the excess is
    // given back.
    m_sharedText.squeeze();
    m_sharedEnds.squeeze();
}

QString XlsxWorkbookReader::sharedString(qsizetype index) const
{
    // A string begins where the one before it ends; the first has none before it. The index must
    // lie within the table, which finishCell checks before calling.
    const quint32 begin = index == 0 ? 0 : m_sharedEnds.at(index - 1);
    QString text = QString::fromUtf8(m_sharedText.constData() + begin,
                                     qsizetype(m_sharedEnds.at(index) - begin));
    if (text.size() > TextLimit + 1)
        text.truncate(TextLimit + 1);
    return text;
}

void XlsxWorkbookReader::readStyles()
{
    QHash<int, QString> customFormats;
    // <xf> also occurs in cellStyleXfs, whose entries are not what a cell's "s" counts; only those
    // within cellXfs may be added, or the indexes would be off.
    bool inCellXfs = false;
    scanPart(QStringLiteral("xl/styles.xml"), SmallPartLimit, Part::Optional,
             [&](const XlsxXmlScanner &xml, Token token) {
                 if (token == Token::Start) {
                     if (xml.name() == "numFmt") {
                         if (customFormats.size() >= NumberFormatLimit)
                             throw AppError(Damaged, QStringLiteral("（数字格式过多）"));
                         customFormats.insert(toInt(xml.attribute("numFmtId")),
                                              xml.attributeText("formatCode").left(1024));
                     } else if (xml.name() == "cellXfs") {
                         inCellXfs = true;
                     } else if (inCellXfs && xml.name() == "xf") {
                         if (m_dateStyles.size() >= size_t(CellStyleLimit))
                             throw AppError(Damaged, QStringLiteral("（单元格格式过多）"));
                         const int id = toInt(xml.attribute("numFmtId"));
                         // Entry k answers for cells with s="k". The custom codes are already
                         // known here because numFmts precedes cellXfs in a styles part; an id
                         // without a code looks up as empty and is judged by its number alone.
                         m_dateStyles.push_back(isDateFormat(id, customFormats.value(id)));
                     }
                 } else if (token == Token::End && xml.name() == "cellXfs") {
                     inCellXfs = false;
                 }
                 return true;
             });
}

int XlsxWorkbookReader::declaredRowCount(int sheet)
{
    if (sheet < 0 || sheet >= m_sheetPaths.size())
        throw AppError(QStringLiteral("工作表不存在。"));
    // The dimension element comes first in the sheet: only the start of the stream is parsed.
    int rows = 0;
    // Returning false ends the scan at the dimension element, or at sheetData when there is none,
    // which leaves 0 rows.
    scanPart(m_sheetPaths.at(sheet), SheetPartLimit, Part::Required,
             [&](const XlsxXmlScanner &xml, Token token) {
                 if (token != Token::Start)
                     return true;
                 if (xml.name() == "dimension") {
                     const QString ref = xml.attributeText("ref");
                     int column = 0;
                     // Only the corner after the colon matters: "A1:D20" gives 20. Without a colon
                     // indexOf() is -1, so the text is taken from position 0 and "A1" gives 1. A
                     // reference without a row number gives -1, which the bound turns into 0.
                     parseReference(QStringView(ref).mid(ref.indexOf(u':') + 1), &column, &rows);
                     rows = qBound(0, rows, RowLimit);
                     return false;
                 }
                 return xml.name() != "sheetData";
             });
    return rows;
}

void XlsxWorkbookReader::readRows(int sheet, const std::function<bool(const SheetRow &)> &row)
{
    if (sheet < 0 || sheet >= m_sheetPaths.size())
        throw AppError(QStringLiteral("工作表不存在。"));
    // Holds the merged ranges of the sheet read last. They stand after the rows in a sheet, so the
    // list is complete only once the scan has run to the end; a callback that stops early leaves
    // them out.
    m_merged.clear();
    SheetRow current;
    bool inRow = false;
    bool anyValue = false;
    int lastRow = 0;
    int cellsInRow = 0;
    // Characters of text in the current row, over its cells.
    qint64 rowText = 0;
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

    // Runs at </c>, when type, style and value are all known, and puts the cell into the current
    // row. A cell without usable content stays a null QVariant.
    const auto finishCell = [&] {
        QVariant cell;
        switch (type) {
        case CellType::Shared: {
            bool ok = false;
            const int index = toInt(value, &ok);
            // An index that is malformed or outside the table leaves the cell empty and does not
            // reject the workbook.
            if (ok && index >= 0 && index < m_sharedEnds.size())
                cell = sharedString(index);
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
            cell = dt.isValid() ? QVariant(dt) : QVariant(text);
            break;
        }
        case CellType::Number:
            // A cell that carries only formatting has no value and stays null. A value that is not
            // a number is kept as text, and a number becomes a date only through its style.
            // SheetNumber keeps the digits as text, so they do not pass through a double.
            if (!value.isEmpty()) {
                const QString number = SheetNumber::fromXmlText(value);
                if (number.isEmpty())
                    cell = cellString(value);
                else if (style >= 0 && size_t(style) < m_dateStyles.size() &&
                         m_dateStyles[size_t(style)])
                    cell = serialToDate(number.toDouble(), m_date1904);
                else
                    cell = QVariant::fromValue(SheetNumber{number});
            }
            break;
        }
        if (cell.typeId() == QMetaType::QString) {
            // Shared strings cost nothing in the table but a copy in every cell that shows them.
            rowText += cell.toString().size();
            if (rowText > RowTextLimit)
                throw AppError(Damaged, QStringLiteral("（第%1行的内容过多）").arg(current.number));
        }
        // A cell without a reference follows the one before it; after a cell in C it lands in D.
        // After XFD that would be column 16384, and the cell is dropped.
        if (column < 0)
            column = lastColumn + 1;
        if (column >= ColumnLimit)
            return;
        lastColumn = column;
        // Columns skipped in the XML are filled with null cells: A1 followed by D1 gives four
        // cells with two nulls between. The size only grows, so a cell given out of order does not
        // cut off later columns.
        if (current.cells.size() <= column)
            current.cells.resize(column + 1);
        anyValue = anyValue || !isBlank(cell);
        current.cells[column] = std::move(cell);
        if (formula)
            current.formulaColumns.append(column);
    };

    scanPart(
        m_sheetPaths.at(sheet), SheetPartLimit, Part::Required,
        [&](const XlsxXmlScanner &xml, Token token) {
            switch (token) {
            case Token::Start: {
                const QByteArrayView name = xml.name();
                if (name == "c" && inRow) {
                    // Counts elements, not columns: a row could repeat one reference endlessly
                    // without ever passing the column limit.
                    if (++cellsInRow > ColumnLimit)
                        throw AppError(
                            Damaged, QStringLiteral("（第%1行的单元格过多）").arg(current.number));
                    inCell = true;
                    int ignoredRow = 0;
                    parseReference(xml.attribute("r"), &column, &ignoredRow);
                    const QByteArrayView t = xml.attribute("t");
                    // A missing or unknown type is read as a number, the default of the format.
                    type = t == "s"                 ? CellType::Shared
                           : t == "inlineStr"       ? CellType::Inline
                           : t == "str" || t == "e" ? CellType::Text
                           : t == "b"               ? CellType::Boolean
                           : t == "d"               ? CellType::Date
                                                    : CellType::Number;
                    style = toInt(xml.attribute("s"));
                    formula = false;
                    value.resize(0);
                } else if (inCell && name == "v") {
                    inValue = true;
                } else if (inCell && name == "f") {
                    // Only the presence of a formula is noted, its text is not read; the stored
                    // result still arrives through <v>.
                    formula = true;
                } else if (inCell && name == "is") {
                    inInline = true;
                } else if (inInline) {
                    inlineText.start(name);
                } else if (name == "row") {
                    inRow = true;
                    anyValue = false;
                    cellsInRow = 0;
                    rowText = 0;
                    current.cells.clear();
                    // lastColumn still belongs to the row before, a good guess for the width of
                    // this one, so it must be used before it is reset below.
                    current.cells.reserve(lastColumn + 1);
                    current.formulaColumns.clear();
                    const int number = toInt(xml.attribute("r"));
                    // Rows may leave out their number and then follow the previous one. Blank rows
                    // count as well, since lastRow is updated at each row's end.
                    current.number = number > 0 ? number : lastRow + 1;
                    lastColumn = -1;
                } else if (name == "mergeCell") {
                    if (m_merged.size() >= MergedRangeLimit)
                        throw AppError(Damaged, QStringLiteral("（合并单元格过多）"));
                    const QString ref = xml.attributeText("ref");
                    MergedRange range;
                    const qsizetype colon = ref.indexOf(u':');
                    parseReference(QStringView(ref).left(colon), &range.firstColumn,
                                   &range.firstRow);
                    parseReference(QStringView(ref).mid(colon + 1), &range.lastColumn,
                                   &range.lastRow);
                    // Keeps only well-formed ranges: "B2:D5" gives columns 1 to 3 and rows 2 to 5.
                    // A single cell without a colon, an unreadable corner or a reversed range is
                    // ignored.
                    if (colon > 0 && range.firstRow > 0 && range.firstColumn >= 0 &&
                        range.lastRow >= range.firstRow && range.lastColumn >= range.firstColumn)
                        m_merged.append(range);
                }
                return true;
            }
            case Token::End: {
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
                    lastRow = current.number;
                    // Rows without a visible value do not reach the callback, so row numbers may
                    // jump. `current` is reused for the next row; returning false ends the scan of
                    // the sheet.
                    if (anyValue && !row(current))
                        return false;
                }
                return true;
            }
            case Token::Text:
                if (inValue) {
                    // Appends, because the text of one value may come in several tokens; the
                    // buffer is emptied when the next cell starts.
                    if (!xml.appendText(value, TextBytes))
                        throw AppError(Damaged, QStringLiteral("（单元格内容格式错误）"));
                } else if (inInline && !inlineText.characters(xml)) {
                    throw AppError(Damaged, QStringLiteral("（单元格内容格式错误）"));
                }
                return true;
            default:
                return true;
            }
        });
}
