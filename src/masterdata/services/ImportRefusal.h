#pragma once

#include <QString>

// A row of the worksheet that cannot be imported, as plain data: why, which field (the table's
// column, empty when the refusal is about no single field), which worksheet row (as the
// spreadsheet program numbers it; 0 when no single row) and the complete message. Nothing has
// been written when it is thrown.
struct ImportRefusal
{
    enum class Reason
    {
        EmptyCode,
        EmptyName,
        Formula,
        MergedCells,
        NotANumber,
        OutOfRange,
        TooManyDecimals,
        NotADate,
        TooLong,
        CodeStored,   // the code is in the table already
        CodeRepeated, // the code appears twice in the sheet
    };
    Reason reason = Reason::NotANumber;
    QString field;
    int row = 0;
    QString text;
};
