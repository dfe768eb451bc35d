#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// A number cell, kept as the exact decimal text of its value: the text an .xlsx file stores, or
// for the binary number of an .xls file the shortest text that reads back as the same number. It
// is plain ("123456789012345", "0.0001", "-7.25"), never in exponent notation, so that a code or
// a price is read as the file holds it and never through a double. QVariant::toDouble() and
// toString() convert it (for display and for writers' read-back tests).
struct SheetNumber
{
    QString text;

    double value() const { return text.toDouble(); }
    // Plain text of a number written in XML Schema form ("1.5E+3", "-0.25", "7"); empty when it
    // is no finite number. Exact: no double is involved.
    static QString fromXmlText(QByteArrayView text);
    // The shortest plain text that reads back as `value`; empty for a value that is not finite.
    static QString fromBinary(double value);
    // Makes the QVariant conversions known; done by WorkbookReader::open().
    static void registerConversions();
};
Q_DECLARE_TYPEINFO(SheetNumber, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(SheetNumber)

// One row of a worksheet as it is read: its number as the spreadsheet program shows it (1 is the
// first row) and its cells by column (0 is column A). An empty cell is a null variant; text is a
// QString, a number a SheetNumber, a boolean a bool, a cell formatted as a date a QDate (a
// QDateTime when it holds a time of day).
struct SheetRow
{
    int number = 0;
    QVariantList cells;
    // Columns whose cell holds a formula. Its value is not taken: the import refuses it rather
    // than store a cached result the user cannot see.
    QList<int> formulaColumns;

    QVariant cell(int column) const { return cells.value(column); }
};

// A rectangle of merged cells, 0-based columns and 1-based rows as SheetRow numbers them.
struct MergedRange
{
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
};

// Reads the worksheets of a workbook: .xls (Excel 97-2003, through libfreexl) or .xlsx (read as a
// stream from its zip, so that a sheet of a million rows never sits in memory as a whole). The
// format is recognised from the file's first bytes, not from its name. Every failure, whatever
// the bytes of the file, is an AppError with a Chinese message.
class WorkbookReader
{
public:
    virtual ~WorkbookReader() = default;

    // Throws AppError when the file cannot be read as a workbook (missing, not a workbook,
    // password-protected, damaged).
    static std::unique_ptr<WorkbookReader> open(const QString &path);

    virtual QStringList sheetNames() const = 0;
    // The number of rows the sheet declares (its last used row), or 0 when unknown; for progress.
    virtual int declaredRowCount(int sheet) = 0;
    // Calls `row` for every row of the sheet that holds at least one non-blank cell, in order,
    // until it returns false. Throws AppError when the sheet is damaged.
    virtual void readRows(int sheet, const std::function<bool(const SheetRow &)> &row) = 0;
    // The merged cells of the sheet that the last readRows() read to its end (a merged cell keeps
    // its value in its first cell only). Nothing for .xls files: libfreexl does not report them.
    virtual QList<MergedRange> mergedRanges() const { return {}; }
    // Whether readRows() may run on another thread than the one that opened the reader.
    virtual bool readsOnAnyThread() const { return true; }
};

// Opens the file as a workbook and reads every row of every sheet, discarding the values: the
// entry point of the readers' fuzz target. Returns the number of rows read, or -1 when the file
// was refused with an AppError. Never throws.
int ReadWholeWorkbook(const QString &path) noexcept;
