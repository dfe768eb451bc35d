#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// How the cells of one column are written. Values that arrive as text (money already formatted
// as "12.50", dates as "2024-03-05") become numbers or dates only in a column declared so; typed
// values (numbers, dates, booleans) keep their type in any column.
struct SpreadsheetColumn
{
    enum class Kind
    {
        Text,
        Number,
        Date
    };

    QString title;
    Kind kind = Kind::Text;
    // Decimals the number format shows in a Number column (0..15).
    int decimals = 0;
};

// The rows of a list as they are exported: the titles of the visible columns in their order,
// then one list of cell values per row. A row shorter than the columns is padded with empty
// cells; values beyond the last column are not written.
class SpreadsheetTable
{
public:
    void addColumn(const QString &title,
                   SpreadsheetColumn::Kind kind = SpreadsheetColumn::Kind::Text, int decimals = 0);
    void addRow(const QList<QVariant> &cells);
    void reserveRows(qsizetype count) { m_rows.reserve(count); }

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    const SpreadsheetColumn &column(int index) const { return m_columns.at(index); }
    const QList<SpreadsheetColumn> &columns() const { return m_columns; }
    // The value of a cell; a null variant for a cell the row does not reach.
    QVariant cell(int row, int column) const;

private:
    QList<SpreadsheetColumn> m_columns;
    QList<QList<QVariant>> m_rows;
};
