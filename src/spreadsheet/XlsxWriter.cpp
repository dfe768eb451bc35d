/*
 * Builds the workbook with libxlsxwriter at the temporary path of an ExportFile, and calls
 * commit() only once the workbook has closed without error. The size limits are checked before
 * that file is made. Titles and rows are then written while the widest display width of each
 * column is gathered, because the widths are set last. Library errors go to failWrite(), and until
 * the final close a smart pointer owns the workbook, so leaving early frees it.
 */
#include "XlsxWriter.h"

#include "AppError.h"
#include "ExportFile.h"
#include "SafeSheetName.h"
#include "SpreadsheetCell.h"

#include <QList>
#include <algorithm>
#include <memory>
#include <xlsxwriter.h>

namespace {

struct WorkbookDeleter
{
    void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};

QString errorText(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

QString limitedText(QString text)
{
    // The limit counts UTF-16 units. If unit 32767 is the first half of a surrogate pair, the cut
    // falls one unit earlier, at 32766, so no broken character is left at the end.
    const int limit = XlsxWriter::MaximumTextLength;
    if (text.size() > limit)
        text.truncate(text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
    return text;
}

// The workbook owns the format it returns, so callers keep the pointer only while the workbook
// lives.
lxw_format *numberFormat(lxw_workbook *workbook, const QString &code)
{
    lxw_format *format = workbook_add_format(workbook);
    format_set_num_format(format, code.toUtf8().constData());
    return format;
}

} // namespace

void XlsxWriter::write(const QString &path, const QString &sheetName, const SpreadsheetTable &table)
{
    // The title takes the first sheet row, so 1048575 data rows fill a sheet of 1048576.
    if (table.rowCount() > MaximumDataRows)
        throw AppError(QStringLiteral("数据行数超过Excel文件的上限（1048575行）。"));
    if (table.columnCount() > MaximumColumns)
        throw AppError(QStringLiteral("数据列数超过Excel文件的上限（16384列）。"));
    ExportFile file(path);
    // libxlsxwriter opens the path by itself, so the handle held here is closed first.
    file.device().close();

    std::unique_ptr<lxw_workbook, WorkbookDeleter> workbook(
        workbook_new(QFile::encodeName(file.temporaryPath()).constData()));
    if (!workbook)
        file.failWrite(QStringLiteral("libxlsxwriter"));
    lxw_worksheet *sheet =
        workbook_add_worksheet(workbook.get(), SafeSheetName(sheetName).toUtf8().constData());
    if (!sheet)
        file.failWrite(QStringLiteral("工作表名称无效"));

    lxw_format *titleFormat = workbook_add_format(workbook.get());
    format_set_bold(titleFormat);
    lxw_format *dateFormat = numberFormat(workbook.get(), QStringLiteral("yyyy-mm-dd"));
    lxw_format *dateTimeFormat =
        numberFormat(workbook.get(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // One slot for each number of decimals, so a Number column must declare 0 to 15.
    QList<lxw_format *> decimalFormats(16, nullptr);
    const auto decimalFormat = [&](int decimals) {
        // A format is made on first use and then shared by all cells with that precision; 2
        // decimals give "0.00" and 0 give "0".
        if (!decimalFormats.at(decimals))
            decimalFormats[decimals] = numberFormat(
                workbook.get(), decimals == 0
                                    ? QStringLiteral("0")
                                    : QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
        return decimalFormats.at(decimals);
    };

    const auto check = [&](lxw_error error) {
        if (error != LXW_NO_ERROR)
            file.failWrite(errorText(error));
    };

    const int columns = table.columnCount();
    QList<int> widths(columns, 0);
    for (int column = 0; column < columns; ++column) {
        const QString &title = table.column(column).title;
        widths[column] =
            SpreadsheetCell::resolve(title, SpreadsheetColumn::Kind::Text).displayWidth(0);
        // An empty title writes no cell, but the column keeps its place.
        if (!title.isEmpty())
            check(worksheet_write_string(sheet, 0, lxw_col_t(column),
                                         limitedText(title).toUtf8().constData(), titleFormat));
    }
    for (int row = 0; row < table.rowCount(); ++row) {
        const lxw_row_t sheetRow = lxw_row_t(row + 1);
        for (int column = 0; column < columns; ++column) {
            const SpreadsheetColumn &declared = table.column(column);
            const SpreadsheetCell cell =
                SpreadsheetCell::resolve(table.cell(row, column), declared.kind);
            const bool numberColumn = declared.kind == SpreadsheetColumn::Kind::Number;
            // Declared decimals count only in a Number column; a number found in another kind of
            // column is measured with 0 and written without a format.
            widths[column] =
                std::max(widths[column], cell.displayWidth(numberColumn ? declared.decimals : 0));
            const lxw_col_t sheetColumn = lxw_col_t(column);
            switch (cell.type()) {
            case SpreadsheetCell::Type::Empty:
                break;
            case SpreadsheetCell::Type::Text:
                check(worksheet_write_string(sheet, sheetRow, sheetColumn,
                                             limitedText(cell.text()).toUtf8().constData(),
                                             nullptr));
                break;
            case SpreadsheetCell::Type::Number:
                check(worksheet_write_number(sheet, sheetRow, sheetColumn, cell.number(),
                                             numberColumn ? decimalFormat(declared.decimals)
                                                          : nullptr));
                break;
            case SpreadsheetCell::Type::Date:
                // A date is stored as a plain number, and only the format makes it show as a date.
                check(worksheet_write_number(sheet, sheetRow, sheetColumn, cell.number(),
                                             dateFormat));
                break;
            case SpreadsheetCell::Type::DateTime:
                check(worksheet_write_number(sheet, sheetRow, sheetColumn, cell.number(),
                                             dateTimeFormat));
                break;
            case SpreadsheetCell::Type::Boolean:
                check(
                    worksheet_write_boolean(sheet, sheetRow, sheetColumn, cell.boolean(), nullptr));
                break;
            }
        }
    }
    // Widths are final only after the last row. A widest entry of 3 gives 6 + 2 = 8, and one of
    // 100 gives 60 + 2 = 62.
    for (int column = 0; column < columns; ++column)
        check(worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column),
                                   std::clamp(widths[column], 6, 60) + 2, nullptr));

    // workbook_close writes the file and frees the workbook whatever the outcome.
    const lxw_error closed = workbook_close(workbook.release());
    // Ownership was released before closing, so leaving through failWrite() here cannot free the
    // workbook a second time.
    if (closed != LXW_NO_ERROR)
        file.failWrite(errorText(closed));
    file.commit();
}
