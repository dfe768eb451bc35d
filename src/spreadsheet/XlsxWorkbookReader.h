#pragma once

#include "WorkbookReader.h"

#include <QHash>
#include <QSet>

struct zip;

// An Excel workbook (.xlsx) read from its zip: the shared strings are held in memory, the sheets
// are parsed as a stream while they are decompressed.
class XlsxWorkbookReader : public WorkbookReader
{
public:
    // Throws AppError when the file is not a zip holding a workbook.
    explicit XlsxWorkbookReader(const QString &path);
    ~XlsxWorkbookReader() override;
    XlsxWorkbookReader(const XlsxWorkbookReader &) = delete;
    XlsxWorkbookReader &operator=(const XlsxWorkbookReader &) = delete;

    QStringList sheetNames() const override { return m_sheetNames; }
    int declaredRowCount(int sheet) override;
    void readRows(int sheet, const std::function<bool(const SheetRow &)> &row) override;
    QList<MergedRange> mergedRanges() const override { return m_merged; }

private:
    QByteArray readEntry(const QString &name, qint64 limit) const;
    void readWorkbook();
    void readSharedStrings();
    void readStyles();
    // Streams one entry of the zip through `parse`, which gets each piece of decompressed data
    // and returns false to stop.
    void streamEntry(const QString &name, const std::function<bool(const QByteArray &)> &parse);

    struct zip *m_zip = nullptr;
    QStringList m_sheetNames;
    QStringList m_sheetPaths;
    QStringList m_sharedStrings;
    // Indexes of cell styles whose number format shows a date or a time.
    QSet<int> m_dateStyles;
    bool m_date1904 = false;
    QList<MergedRange> m_merged;
};
