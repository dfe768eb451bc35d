// A worksheet chosen for an import may be anything (a renamed file, a truncated download, a
// workbook with a password): the readers must refuse it with a message, never crash or hang.
// WORKBOOK_SUFFIX is the file's extension (".xlsx"; .xls files are read by a program of their
// own, whose output fuzz_xls decodes).
#include "WorkbookReader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path =
        dir.filePath(QStringLiteral("input") + QStringLiteral(WORKBOOK_SUFFIX));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    ReadWholeWorkbook(path);
    return 0;
}
