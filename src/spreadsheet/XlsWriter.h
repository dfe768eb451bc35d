#pragma once

#include "SpreadsheetTable.h"

#include <QString>

// Writes a table as an Excel 97-2003 workbook (.xls, BIFF8): one sheet, the column titles in the
// first row, then the rows. Texts are stored as Unicode in the shared string table, numbers with
// a format showing their column's decimals, dates as date serials formatted "yyyy-mm-dd".
class XlsWriter
{
public:
    // The format's limits: 65,536 rows including the title row, 256 columns, 32,767 characters
    // in a cell (longer texts are cut there).
    static constexpr int MaximumDataRows = 65535;
    static constexpr int MaximumColumns = 256;
    static constexpr int MaximumTextLength = 32767;

    // Writes exactly the given path (no extension is added). Throws AppError when the file
    // exists, when the table exceeds the format's limits, or when the file cannot be written;
    // nothing is left under the name in those cases. The sheet name passes SafeSheetName().
    static void write(const QString &path, const QString &sheetName, const SpreadsheetTable &table);
};
