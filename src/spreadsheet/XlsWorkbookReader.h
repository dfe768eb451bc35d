#pragma once

#include "WorkbookReader.h"

// An Excel 97-2003 workbook read through libfreexl. Cells holding formulas read as empty: the
// library does not give their values.
class XlsWorkbookReader : public WorkbookReader
{
public:
    // Throws AppError when libfreexl refuses the file or the file is password-protected.
    explicit XlsWorkbookReader(const QString &path);
    ~XlsWorkbookReader() override;
    XlsWorkbookReader(const XlsWorkbookReader &) = delete;
    XlsWorkbookReader &operator=(const XlsWorkbookReader &) = delete;

    QStringList sheetNames() const override { return m_sheets; }
    int declaredRowCount(int sheet) override;
    void readRows(int sheet, const std::function<bool(const SheetRow &)> &row) override;

private:
    void select(int sheet, unsigned int *rows, unsigned short *columns);

    const void *m_handle = nullptr;
    QStringList m_sheets;
};
