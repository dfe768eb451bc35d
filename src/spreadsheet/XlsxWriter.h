#pragma once

#include "SpreadsheetTable.h"

#include <QString>

// Writes a table as an Excel workbook (.xlsx) through libxlsxwriter: one sheet, the column titles
// in the first row, then the rows, with the same cell rules and formats as the .xls writer.
class XlsxWriter
{
public:
    static constexpr int MaximumDataRows = 1048575;
    static constexpr int MaximumColumns = 16384;
    static constexpr int MaximumTextLength = 32767;

    // Writes exactly the given path (no extension is added). Throws AppError when the file
    // exists, when the table exceeds the format's limits, or when the file cannot be written;
    // nothing is left under the name in those cases. The sheet name passes SafeSheetName().
    static void write(const QString &path, const QString &sheetName, const SpreadsheetTable &table);
};
