/*
 * Sets up the files an installation needs under its data folder, working from the paths that
 * AccountSetService derives from appPath. missing() tests the two database files that ensure()
 * creates, and ensure() leaves a file that already exists as it is. rebuildManagement() moves the
 * old management file out of the way and hands the rest to ensure(). prepareDataFolder() stands
 * apart from these and deals with folders and import workbooks only.
 */
#include "InstallationFiles.h"

#include "AccountSetService.h"
#include "AppError.h"
#include "ConnectionParams.h"
#include "SchemaBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

const QString InstallationFiles::DefaultAccountSetName = QStringLiteral("默认账套");
const QString InstallationFiles::RebuiltNote = QStringLiteral("由数据文件夹中的账套文件重建");

bool InstallationFiles::missing(const QString &appPath)
{
    const AccountSetService sets(appPath);
    return !QFile::exists(sets.templatePath()) || !QFile::exists(sets.managementPath());
}

void InstallationFiles::rebuildManagement(const QString &appPath, const QString &defaultPassword)
{
    const AccountSetService sets(appPath);
    const QString damaged = sets.managementPath();
    if (QFile::exists(damaged)) {
        const QString kept =
            sets.dataDir() + QStringLiteral("MUTILDB_") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
            QStringLiteral(".damaged.bak");
        // The old file has to be gone before ensure() runs, because ensure() returns early when a
        // management file exists. A failed rename throws here, before anything new is created.
        if (!QFile::rename(damaged, kept))
            throw AppError(QStringLiteral("无法移走已损坏的账套列表文件：") + damaged);
    }
    ensure(appPath, defaultPassword);
}

void InstallationFiles::prepareDataFolder(const QString &dataPath, const QString &shippedPath)
{
    if (!QDir().mkpath(dataPath))
        throw AppError(QStringLiteral("建立数据文件夹失败：") + dataPath);
    // Both paths are joined without a separator, so dataPath and shippedPath must end with one.
    const QDir shipped(shippedPath + QStringLiteral("Excel"));
    if (!shipped.exists())
        return;
    const QString target = dataPath + QStringLiteral("Excel/");
    if (!QDir().mkpath(target))
        throw AppError(QStringLiteral("建立数据文件夹失败：") + target);
    for (const QString &name : shipped.entryList(QDir::Files)) {
        // QFile::copy never overwrites and returns false for an existing target, so without this
        // test a second run would throw.
        if (QFile::exists(target + name))
            continue;
        if (!QFile::copy(shipped.filePath(name), target + name))
            throw AppError(QStringLiteral("无法复制导入模板：") + target + name);
        // The shipped file is read-only; the user's copy is theirs to change.
        QFile::setPermissions(target + name,
                              QFile::permissions(target + name) | QFileDevice::WriteOwner);
    }
}

void InstallationFiles::ensure(const QString &appPath, const QString &defaultPassword)
{
    AccountSetService sets(appPath);
    if (!QDir().mkpath(sets.dataDir()))
        throw AppError(QStringLiteral("建立数据文件夹失败：") + sets.dataDir());
    if (!QFile::exists(sets.templatePath()))
        SchemaBuilder::createAccountSet(ConnectionParams::local(sets.templatePath()).target());
    // Account sets are registered only in the run that creates the management database.
    if (QFile::exists(sets.managementPath()))
        return;
    SchemaBuilder::createManagementDatabase(sets.localParams().target());
    // The management database is new: register the ready-made account set in it.
    sets.connectLocal();
    try {
        // The list is read before create() runs, so a newly created set is not registered a second
        // time by the loop below.
        const QStringList found = sets.filesInDataDir();
        if (found.isEmpty() &&
            !sets.create(DefaultAccountSetName, QStringLiteral("系统默认账套"), defaultPassword))
            throw AppError(QStringLiteral("建立账套失败。"));
        for (const QString &name : found)
            sets.registerExisting(
                name, name == DefaultAccountSetName ? QStringLiteral("系统默认账套") : RebuiltNote,
                defaultPassword);
    } catch (...) {
        // The connection opened above is closed on the failure path too, before the error goes on
        // to the caller.
        sets.disconnect();
        throw;
    }
    sets.disconnect();
}
