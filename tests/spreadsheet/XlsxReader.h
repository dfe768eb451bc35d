#pragma once

#include <QHash>
#include <QString>

// Reads the parts of an .xlsx file that tests look at: the zip entries as bytes and the first
// sheet's cells as text (shared and inline strings resolved, numbers and booleans as written).
class XlsxReader
{
public:
    explicit XlsxReader(const QString &path);

    // Empty when the zip opened and holds a first sheet.
    const QString &error() const { return m_error; }
    QByteArray entry(const QString &name) const { return m_entries.value(name); }
    QString sheetName() const { return m_sheetName; }
    // By reference, "A1"; missing cells give a null text.
    QString cell(const QString &reference) const { return m_cells.value(reference); }
    int cellCount() const { return int(m_cells.size()); }

private:
    QHash<QString, QByteArray> m_entries;
    QHash<QString, QString> m_cells;
    QString m_sheetName;
    QString m_error;
};
