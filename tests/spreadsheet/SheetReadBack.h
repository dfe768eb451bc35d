#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

// The first sheet of a written workbook as the program's own reader gives it back, for tests
// that check what a writer produced.
class SheetReadBack
{
public:
    explicit SheetReadBack(const QString &path);

    // Empty when the file was read; otherwise the reader's message.
    const QString &error() const { return m_error; }
    QStringList sheetNames() const { return m_sheetNames; }
    // The last row's number and the widest row.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // By 0-based row and column; a null variant for an empty cell, numbers as doubles.
    QVariant cell(int row, int column) const { return m_rows.value(row + 1).value(column); }
    // By reference, "B2".
    QVariant cell(const QString &reference) const;

private:
    QString m_error;
    QStringList m_sheetNames;
    QHash<int, QVariantList> m_rows;
    int m_rowCount = 0;
    int m_columnCount = 0;
};
