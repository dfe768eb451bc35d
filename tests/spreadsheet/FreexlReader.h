#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Reads a .xls workbook back through libfreexl, the way an independent program sees it.
class FreexlReader
{
public:
    explicit FreexlReader(const QString &path);
    ~FreexlReader();
    FreexlReader(const FreexlReader &) = delete;
    FreexlReader &operator=(const FreexlReader &) = delete;

    // Empty when the file opened; otherwise freexl's error code.
    const QString &error() const { return m_error; }
    QStringList sheetNames() const;
    // Row and column count of the first sheet.
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // Text as QString, integers as qlonglong, doubles as double, dates as QDate, date-times as
    // QDateTime; empty cells as a null variant.
    QVariant cell(int row, int column) const;

private:
    const void *m_handle = nullptr;
    QString m_error;
    int m_rows = 0;
    int m_columns = 0;
};
