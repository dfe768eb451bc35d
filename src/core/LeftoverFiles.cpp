/*
 * Deletes leftover files unless a process still has them open. removeUnheld() takes one snapshot
 * of the open files from /proc before its loop and matches candidates by device and inode, so the
 * path a file was opened under does not matter. processAlive() is a separate test of a process id.
 */
#include "LeftoverFiles.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using FileId = QPair<quint64, quint64>; // device, inode

FileId idOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// Every file some process of this user has open (the descriptors of other users' processes
// cannot be read, and their files are not ours to remove anyway).
QSet<FileId> openFiles()
{
    QSet<FileId> ids;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number)
            continue;
        const QString fdDir = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        for (const QString &fd : QDir(fdDir).entryList(QDir::Files | QDir::System)) {
            struct stat st = {};
            // stat follows the descriptor's link to the open file; a descriptor closed during the
            // scan just fails here and is skipped.
            if (::stat(QFile::encodeName(fdDir + QLatin1Char('/') + fd).constData(), &st) == 0)
                ids.insert(idOf(st));
        }
    }
    return ids;
}
} // namespace

bool LeftoverFiles::processAlive(qint64 pid)
{
    // kill() takes zero and negative ids as process groups, so they could wrongly report a live
    // process.
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QStringList LeftoverFiles::removeUnheld(const QStringList &paths)
{
    QStringList removed;
    if (paths.isEmpty())
        return removed;
    const QSet<FileId> held = openFiles();
    for (const QString &path : paths) {
        struct stat st = {};
        // lstat looks at a link itself, and the removal below deletes the link, not its target.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            continue;
        if (S_ISREG(st.st_mode) && held.contains(idOf(st)))
            continue;
        if (QFile::remove(path))
            removed << path;
    }
    return removed;
}
