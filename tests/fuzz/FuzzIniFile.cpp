// Settings and layout files are written by users and other programs: any bytes must read without
// a crash, and a write must keep the file readable.
#include "AppError.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path =
        QDir::tempPath() +
        QStringLiteral("/qcsale-fuzz-ini-%1.ini").arg(QCoreApplication::applicationPid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    IniFile ini(path);
    const QString section = QStringLiteral("SysSet");
    ini.sectionExists(section);
    ini.readString(section, QStringLiteral("LastLoginUser"), QStringLiteral("admin"));
    ini.readInteger(section, QStringLiteral("DBType"), 326);
    for (const QString &key : ini.readSectionKeys(section))
        ini.readString(section, key, QString());
    ini.readSectionLines(QStringLiteral("FormGrid"));
    try {
        ini.writeString(section, QStringLiteral("LastLoginUser"), QStringLiteral("张三\r\n"));
        if (ini.readString(section, QStringLiteral("LastLoginUser"), QString()) !=
            QStringLiteral("张三"))
            __builtin_trap(); // a written value must read back
    } catch (const AppError &) {
        // A file that cannot be read back whole is not written: expected for some inputs.
    }
    return 0;
}
