#pragma once

#include "WorkbookReader.h"
#include "XlsxXmlScanner.h"

#include <QByteArray>
#include <QList>
#include <vector>

struct zip;

// An Excel workbook (.xlsx) read from its zip: the shared strings are held in memory, the sheets
// are parsed as a stream while they are decompressed. Whatever the file holds, reading it stays
// within bounds (every part's decompressed size, the nesting of its elements, the number of
// things kept from it, the bytes of the shared strings and of one row), so that a small hostile
// file costs no more memory or time than a large honest one; a file beyond them is refused as
// unreadable.
class XlsxWorkbookReader : public WorkbookReader
{
public:
    // The decompressed size of one part at most: the sheet list, relations and styles, the shared
    // strings, a worksheet.
    static constexpr qint64 SmallPartLimit = 16 * 1024 * 1024;
    static constexpr qint64 SharedStringsPartLimit = 1024 * 1024 * 1024;
    static constexpr qint64 SheetPartLimit = 2048LL * 1024 * 1024;
    // The memory the shared strings may take: their UTF-8 bytes and four bytes for each.
    static constexpr qint64 SharedStringBudget = 96 * 1024 * 1024;
    // The characters of one row's cells together.
    static constexpr qint64 RowTextLimit = 8 * 1024 * 1024;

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
    enum class Part
    {
        Optional,
        Required
    };
    // Scans one entry of the zip as it is decompressed, at most `limit` bytes of it: `token` gets
    // every start tag, end tag and text and returns false to stop. Returns false when an optional
    // entry is missing. Throws AppError for a damaged or oversized part.
    bool scanPart(
        const QString &name, qint64 limit, Part part,
        const std::function<bool(const XlsxXmlScanner &xml, XlsxXmlScanner::Token token)> &token);
    void readWorkbook();
    void readSharedStrings();
    void readStyles();
    QString sharedString(qsizetype index) const;

    struct zip *m_zip = nullptr;
    QStringList m_sheetNames;
    QStringList m_sheetPaths;
    // The shared strings one after the other in UTF-8, and where each ends.
    QByteArray m_sharedText;
    QList<quint32> m_sharedEnds;
    // By cell style: whether its number format shows a date or a time.
    std::vector<bool> m_dateStyles;
    bool m_date1904 = false;
    QList<MergedRange> m_merged;
};
