#include "LeftoverCleanupService.h"

#include "LeftoverFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// A backup copy named after the process that made it is left alone while that process lives:
// it may be between writing the copy and opening it for packing.
bool madeByLiveProcess(const QString &fileName)
{
    static const QRegularExpression withPid(QStringLiteral("^\\.qcsale-copy-(\\d+)-"));
    const QRegularExpressionMatch m = withPid.match(fileName);
    return m.hasMatch() && LeftoverFiles::processAlive(m.captured(1).toLongLong());
}

void addCopies(const QDir &dir, QStringList &found)
{
    const QStringList names = dir.entryList({QStringLiteral(".qcsale-copy-*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!madeByLiveProcess(name))
            found << dir.absoluteFilePath(name);
    }
}
} // namespace

QStringList LeftoverCleanupService::candidates(const QString &appPath, const QString &autoDir)
{
    QStringList found;
    const QDir data(appPath + QStringLiteral("data"));
    addCopies(data, found);
    for (const QString &name : data.entryList({QStringLiteral(".qcsale-restore-*.FDB")},
                                              QDir::Files | QDir::Hidden | QDir::System))
        found << data.absoluteFilePath(name);
    static const QRegularExpression replaced(QStringLiteral("^(.+)_\\d{14}\\.replaced\\.bak$"));
    for (const QString &name :
         data.entryList({QStringLiteral("*.replaced.bak")}, QDir::Files | QDir::System)) {
        const QRegularExpressionMatch m = replaced.match(name);
        // Either a second name of the set's own file (the restore stopped before the swap) or
        // the set the restore replaced (it stopped after it): the set itself is in place.
        if (m.hasMatch() && QFileInfo(data.absoluteFilePath(m.captured(1) + ".FDB")).isFile())
            found << data.absoluteFilePath(name);
    }

    QStringList folders{QDir::cleanPath(appPath + QStringLiteral("Backup"))};
    if (!autoDir.trimmed().isEmpty())
        folders << QDir::cleanPath(QDir(autoDir.trimmed()).absolutePath());
    folders.removeDuplicates();
    for (const QString &folder : folders) {
        if (folder != QDir::cleanPath(data.absolutePath()))
            addCopies(QDir(folder), found);
    }
    return found;
}

QStringList LeftoverCleanupService::run(const QString &appPath, const QString &autoDir)
{
    return LeftoverFiles::removeUnheld(candidates(appPath, autoDir));
}
