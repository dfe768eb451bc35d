/*
 * Keeps the columns and rows of an export as they are given; decimals are clamped to 0..15, and
 * short rows are padded only when read.
 */
#include "SpreadsheetTable.h"

#include <algorithm>

void SpreadsheetTable::addColumn(const QString &title, SpreadsheetColumn::Kind kind, int decimals)
{
    m_columns.append(SpreadsheetColumn{title, kind, std::clamp(decimals, 0, 15)});
}

void SpreadsheetTable::addRow(const QList<QVariant> &cells)
{
    m_rows.append(cells);
}

QVariant SpreadsheetTable::cell(int row, int column) const
{
    // The row must exist; only the column may lie past the end.
    const QList<QVariant> &cells = m_rows.at(row);
    return column < cells.size() ? cells.at(column) : QVariant();
}
