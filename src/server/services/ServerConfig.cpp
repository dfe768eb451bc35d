/*
 * Reads the [Server] section into a ServerConfig and derives database targets from it. A missing
 * file or DataDir throws; many other keys pass the field's present value as the fallback, so the
 * defaults live in the struct alone. Limits and times that are too small are raised to a minimum,
 * not refused. Both folders end in a slash, so target() can append a file name directly.
 */
#include "ServerConfig.h"

#include "AppError.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("Server");

// A relative path is resolved against the working directory. cleanPath drops a trailing slash
// except for the root, hence the test: "/srv/data//" becomes "/srv/data/" and "/" stays "/".
QString folder(const QString &path)
{
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}
} // namespace

ServerConfig ServerConfig::read(const QString &path)
{
    const IniFile ini(path);
    if (!ini.exists())
        throw AppError(QStringLiteral("找不到服务器配置文件：") + path);
    ServerConfig c;
    const QString data = ini.readString(kSection, QStringLiteral("DataDir"), QString());
    if (data.isEmpty())
        throw AppError(QStringLiteral("服务器配置文件没有设置数据文件夹（DataDir）：") + path);
    c.dataDir = folder(data);
    // The fallback is built from dataDir, which must be normalised first: "/srv/data/" gives
    // "/srv/data/Backup/".
    c.backupDir = folder(ini.readString(kSection, QStringLiteral("BackupDir"),
                                        c.dataDir + QStringLiteral("Backup")));
    c.bindAddress = ini.readString(kSection, QStringLiteral("BindAddress"), QString());
    c.servicePort =
        quint16(ini.readInteger(kSection, QStringLiteral("ServicePort"), c.servicePort));
    c.firebirdHost = ini.readString(kSection, QStringLiteral("FirebirdHost"), c.firebirdHost);
    c.firebirdPort = ini.readInteger(kSection, QStringLiteral("FirebirdPort"), c.firebirdPort);
    c.firebirdUser = ini.readString(kSection, QStringLiteral("FirebirdUser"), c.firebirdUser);
    c.firebirdPassword = QString::fromUtf8(QByteArray::fromBase64(
        ini.readString(kSection, QStringLiteral("PWD"), QString()).toLatin1()));
    // Must follow the file's value to override it. A variable that is set but empty counts as not
    // set.
    if (!qEnvironmentVariableIsEmpty("QCSALE_FB_PASSWORD"))
        c.firebirdPassword = qEnvironmentVariable("QCSALE_FB_PASSWORD");
    c.defaultPassword =
        ini.readString(kSection, QStringLiteral("DefaultPassword"), c.defaultPassword);
    c.maxClients = qMax(1, ini.readInteger(kSection, QStringLiteral("MaxClients"), c.maxClients));
    c.maxLineLength =
        qMax(64, ini.readInteger(kSection, QStringLiteral("MaxLineLength"), c.maxLineLength));
    c.maxClientsPerAddress =
        qMax(1, ini.readInteger(kSection, QStringLiteral("MaxClientsPerAddress"),
                                c.maxClientsPerAddress));
    c.maxPending = qMax(1, ini.readInteger(kSection, QStringLiteral("MaxPending"), c.maxPending));
    // The file holds seconds, the fields milliseconds: a field of 15000 is offered as 15 and comes
    // back as 15000. A request timeout of 0 is raised to 1000.
    auto seconds = [&](const char *key, int currentMs, int minimumMs) {
        const int s = ini.readInteger(kSection, QLatin1String(key), currentMs / 1000);
        return qMax(minimumMs, s * 1000);
    };
    c.requestTimeoutMs = seconds("RequestTimeoutSeconds", c.requestTimeoutMs, 1000);
    c.stallTimeoutMs = seconds("StallTimeoutSeconds", c.stallTimeoutMs, 1000);
    // The minimum of 0 lets the interval be switched off.
    c.backupMinIntervalMs = seconds("BackupMinIntervalSeconds", c.backupMinIntervalMs, 0);
    // Negative values become 0, which means no limit, here and for the days.
    c.backupKeepCount =
        qMax(0, ini.readInteger(kSection, QStringLiteral("BackupKeepCount"), c.backupKeepCount));
    c.backupKeepDays =
        qMax(0, ini.readInteger(kSection, QStringLiteral("BackupKeepDays"), c.backupKeepDays));
    // The shift turns bytes into whole megabytes, so the default is offered as 1024. The qint64
    // qMax makes the multiplication 64-bit; 4096 MB would not fit an int.
    c.minFreeBytes = qMax<qint64>(0, ini.readInteger(kSection, QStringLiteral("MinFreeMB"),
                                                     int(c.minFreeBytes >> 20))) *
                     1024 * 1024;
    c.requestLogPath = ini.readString(kSection, QStringLiteral("RequestLog"), QString());
    c.gbakPath = ini.readString(kSection, QStringLiteral("Gbak"), c.gbakPath);
    c.gfixPath = ini.readString(kSection, QStringLiteral("Gfix"), c.gfixPath);
    return c;
}

FirebirdTarget ServerConfig::target(const QString &fileName) const
{
    FirebirdTarget t;
    t.database = dataDir + fileName;
    t.host = firebirdHost;
    t.port = firebirdPort;
    t.user = firebirdUser;
    t.password = firebirdPassword;
    return t;
}

// Either read bit is enough: mode 0640 gives true, 0600 false.
bool ServerConfig::readableByOthers(const QString &path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    return p & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}
