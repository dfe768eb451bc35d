#pragma once

#include "Decimal.h"
#include "ImportRefusal.h"
#include "ImportTarget.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

struct MergedRange;
struct SheetRow;

// A worksheet row that passed every check: its number and one value per field of the target,
// then the pinyin initials of the name. Prices are exact decimal texts, dates QDate.
struct CheckedRow
{
    int number = 0;
    QVariantList values;
};

// What the table's columns can hold: characters of text columns and decimals of numeric ones,
// by column name (upper case), as the database declares them.
struct ImportColumnLimits
{
    QHash<QString, int> widths;
    QHash<QString, int> scales;
};

// Checks the rows of a worksheet against an import's target, one rule per kind of field: the
// required code and name, exact numbers within the program's limits and the column's decimals,
// dates, the texts' lengths, formulas, and codes stored already or repeated in the sheet. It
// touches no database; a row that fails throws an ImportRefusal naming the field and the row.
class ImportRowChecker
{
public:
    // `columns`: the worksheet column (0-based) of each mapped table column; `storedCodes`: the
    // codes the table holds; `today`: the date of a row without one.
    ImportRowChecker(const ImportTarget &target, const QHash<QString, int> &columns,
                     const ImportColumnLimits &limits, QSet<QString> storedCodes, QDate today);

    // The row of column titles; the rows after it are data.
    void setHeaderRow(int number) { m_headerRow = number; }
    // A data row, checked and converted; throws ImportRefusal.
    CheckedRow check(const SheetRow &row);
    // A merged cell keeps its value in its first cell only: the other rows would lose it. Throws
    // ImportRefusal for the first data row of a merged range in a mapped column.
    void checkMergedCells(const QList<MergedRange> &ranges) const;

    // A cell as the user sees it: numbers as their exact text, dates as "yyyy-mm-dd".
    static QString cellText(const QVariant &cell);
    static bool isBlank(const QVariant &cell);

    enum class NumberFault
    {
        None,
        NotANumber,
        OutOfRange,     // beyond ±limit
        TooManyDecimals // more than `decimals` places that are not zero
    };
    // Reads the text of a number exactly: no rounding, no double.
    static NumberFault readNumber(const QString &text, int decimals, Decimal limit, Decimal *value);

private:
    struct Field
    {
        const ImportField *field;
        int column; // worksheet column, -1 when not mapped
        int width;  // characters at most, 0 when not limited
        int decimals;
    };
    QVariant value(const Field &f, const QVariant &cell, int row) const;
    [[noreturn]] void refuse(ImportRefusal::Reason reason, const Field &f, int row,
                             const QString &text) const;

    const ImportTarget &m_target;
    QList<Field> m_fields;
    QSet<QString> m_storedCodes;
    QHash<QString, int> m_seen; // code -> worksheet row
    QDate m_today;
    int m_headerRow = 0;
};
