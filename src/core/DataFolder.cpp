/*
 * Decides where the program finds its shipped files and keeps its data, from the executable's
 * folder and the user's data location. The installed layout is tested before write access, and
 * either test can send the data to the user's folder. Nothing is cached, so each call looks at the
 * disk afresh.
 */
#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

QString DataFolder::programFolder()
{
    return withSlash(QCoreApplication::applicationDirPath());
}

QString DataFolder::sharedFolder(const QString &programFolder)
{
    // cleanPath resolves the ".." in the text alone: "/usr/bin/" gives "/usr/share/qcsale/".
    return withSlash(QDir::cleanPath(programFolder + QStringLiteral("/../share/qcsale")));
}

bool DataFolder::isInstalled(const QString &programFolder)
{
    return QDir(programFolder).dirName() == QLatin1String("bin") &&
           QDir(sharedFolder(programFolder)).exists();
}

QString DataFolder::shippedFolder(const QString &programFolder)
{
    return isInstalled(programFolder) ? sharedFolder(programFolder) : withSlash(programFolder);
}

QString DataFolder::userFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without this test an empty base would turn into "/qcsale/" at the root of the file system.
    if (base.isEmpty())
        return QString();
    return withSlash(base) + QStringLiteral("qcsale/");
}

QString DataFolder::choose(const QString &programFolder, const QString &userFolder)
{
    if (userFolder.isEmpty())
        return withSlash(programFolder);
    // Root may write into /usr/bin, which still belongs to the package manager.
    if (isInstalled(programFolder))
        return withSlash(userFolder);
    if (::access(QFile::encodeName(programFolder).constData(), W_OK) != 0)
        return withSlash(userFolder);
    return withSlash(programFolder);
}

QString DataFolder::current()
{
    return choose(programFolder(), userFolder());
}
