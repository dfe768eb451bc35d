/*
 * Chooses the reader for a workbook by the first bytes of the file, and offers a loop that reads a
 * whole workbook through whichever reader was chosen.
 */
#include "WorkbookReader.h"

#include "AppError.h"
#include "XlsWorkbookReader.h"
#include "XlsxWorkbookReader.h"

#include <QFile>
#include <QFileInfo>

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开文件：") + path, file.errorString());
    // A file shorter than 8 bytes gives a shorter head, which never equals the .xls signature; the
    // zip test needs only 4 bytes.
    const QByteArray head = file.read(8);
    file.close();
    static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head == compoundFile)
        return std::make_unique<XlsWorkbookReader>(path);
    if (head.startsWith("PK\x03\x04"))
        return std::make_unique<XlsxWorkbookReader>(path);
    throw AppError(QStringLiteral("该文件不是Excel工作簿（可以读取.xls和.xlsx文件），无法导入。"));
}

int ReadWholeWorkbook(const QString &path) noexcept
{
    try {
        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
        int rows = 0;
        for (int sheet = 0; sheet < reader->sheetNames().size(); ++sheet) {
            reader->declaredRowCount(sheet);
            // The callback keeps returning true, so each sheet is read to its end.
            reader->readRows(sheet, [&rows](const SheetRow &) {
                ++rows;
                return true;
            });
        }
        return rows;
    } catch (const AppError &) {
        return -1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}
