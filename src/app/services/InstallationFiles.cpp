#include "InstallationFiles.h"

#include "AccountSetService.h"
#include "AppError.h"
#include "ConnectionParams.h"
#include "SchemaBuilder.h"

#include <QDir>
#include <QFile>

const QString InstallationFiles::DefaultAccountSetName = QStringLiteral("默认账套");

bool InstallationFiles::missing(const QString &appPath)
{
    const AccountSetService sets(appPath);
    return !QFile::exists(sets.templatePath()) || !QFile::exists(sets.managementPath());
}

void InstallationFiles::ensure(const QString &appPath, const QString &defaultPassword)
{
    AccountSetService sets(appPath);
    if (!QDir().mkpath(sets.dataDir()))
        throw AppError(QStringLiteral("建立数据文件夹失败：") + sets.dataDir());
    if (!QFile::exists(sets.templatePath()))
        SchemaBuilder::createAccountSet(ConnectionParams::local(sets.templatePath()).target());
    if (QFile::exists(sets.managementPath()))
        return;
    SchemaBuilder::createManagementDatabase(sets.localParams().target());
    // The management database is new: register the ready-made account set in it.
    sets.connectLocal();
    try {
        if (!QFile::exists(sets.accountSetPath(DefaultAccountSetName)) &&
            !sets.create(DefaultAccountSetName, QStringLiteral("系统默认账套"), defaultPassword))
            throw AppError(QStringLiteral("建立账套失败。"));
    } catch (...) {
        sets.disconnect();
        throw;
    }
    sets.disconnect();
}
