#pragma once

#include "BackupPacking.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class Tdm;

// What an operation of BackupService has to tell the user: how grave it is and the text; the
// window chooses the message box.
struct BackupOutcome
{
    enum class Kind
    {
        Info,
        Warning,
        Error
    };
    Kind kind = Kind::Info;
    QString text;
    bool succeeded = false;
};

// File backups of the open account set in the local mode, and writing a downloaded backup.
// Nothing here shows a window: each operation returns the message the user is to see.
//
// Files are never left half-written under a name the user sees: new files are written under a
// temporary name in the same folder and renamed when complete. The open account set is replaced
// only by a file that the engine has opened and read.
class BackupService
{
public:
    explicit BackupService(Tdm &tdm);

    // data/<account set>.FDB
    QString accountSetPath() const;
    // The program's own backup folder, where the file dialogs start.
    QString defaultBackupDir() const;
    bool accountSetExists() const;

    // The names of a manual backup chosen as `chosen`: the temporary database copy and the packed
    // backup. "x" and "x.fbz" give x.FDB and x.fbz; "x.fdb" gives x.fdb and x.fbz.
    struct ManualNames
    {
        QString copy;
        QString backup;
    };
    static ManualNames manualNames(const QString &chosen);
    // "DBK_" + name + "_Dbak" + yyyyMMddHHmmss + ".fbz", the name of a hosted download.
    static QString downloadName(const QString &dbName, const QDateTime &now);

    // Closes the account-set connection so that its file is consistent and may be replaced; the
    // connection stays registered, so later use reopens it.
    void closeConnection();
    // Opens it again. Throws AppError("连接到账套文件失败。", the engine's message).
    void reopenConnection();

    // A manual backup to the name the user chose. Closes the connection and leaves it closed.
    // Packing reports its progress and may be cancelled through `progress` (see PackFile); it
    // may run on a worker thread while the window shows the progress.
    BackupOutcome backupTo(const QString &chosenName,
                           const PackProgress &progress = PackProgress());
    // The backup made when the program is left: into AutoDir, or into the program's backup folder
    // when AutoDir is blank, named after the time. Closes the connection and leaves it closed.
    BackupOutcome exitBackup(const QDateTime &now, const PackProgress &progress = PackProgress());
    // A backup named after the time, into AutoDir or the program's backup folder, taken before a
    // change that cannot be undone. The connection is open again afterwards. Returns the file;
    // throws AppError when no backup was written.
    QString backupBeforeChange(const QDateTime &now);
    // Copies a backup (".fbz") or a database file over the open account set. Closes the
    // connection once the source has proved readable, and leaves it closed.
    // Only an account set of this program is taken (its tables are looked for); the replaced
    // set is first packed into the backup folder ("恢复前_" + the time + ".fbz", named in the
    // message; no copy, no restore) and kept as replacedCopyName() until the restored file has
    // opened.
    BackupOutcome restoreFrom(const QString &fileName,
                              const PackProgress &progress = PackProgress());
    // <account set>_yyyyMMddHHmmss.replaced.bak beside the account set.
    static QString replacedCopyName(const QString &target, const QDateTime &now);

    // Checks that a downloaded backup unpacks and writes it, packed, to the target. Throws
    // AppError.
    static void saveDownload(const QByteArray &packed, const QString &target);

private:
    // Packs a copy of the account set into AutoDir or the program's backup folder; returns the
    // file, throws AppError.
    QString backupBeforeRestore(const QString &copy, const QDateTime &now,
                                const PackProgress &progress) const;
    bool packCopy(const QString &copy, const QString &backup, const PackProgress &progress) const;

    Tdm &m_tdm;
};
