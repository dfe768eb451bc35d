#include "BackupService.h"

#include "AppError.h"
#include "BackupPacking.h"
#include "ConnectionParams.h"
#include "DateFormats.h"
#include "FirebirdConnection.h"
#include "Session.h"
#include "Tdm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <new>
#include <unistd.h>

namespace {
const QString RestoreCheckConnection = QStringLiteral("qcsale-restore-check");

BackupOutcome outcome(BackupOutcome::Kind kind, const QString &text, bool succeeded = false)
{
    return BackupOutcome{kind, text, succeeded};
}

bool copyData(QFile &from, QFileDevice &to)
{
    QByteArray block;
    while (!from.atEnd()) {
        block = from.read(1 << 20);
        if (block.isEmpty() && from.error() != QFileDevice::NoError)
            return false;
        if (to.write(block) != block.size())
            return false;
    }
    return from.error() == QFileDevice::NoError && to.flush();
}

// Copies a file to a name that must not exist yet. The data goes to a temporary file in the
// target's folder first, so the new name never shows a partial copy, and the final rename refuses
// to replace a file that appeared in the meantime.
bool copyToNewFile(const QString &source, const QString &target)
{
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile out(targetInfo.absolutePath() + QStringLiteral("/.qcsale-copy-XXXXXX"));
    if (!out.open() || !copyData(in, out))
        return false;
    out.close();
    if (!QFile::rename(out.fileName(), target))
        return false;
    out.setAutoRemove(false);
    return true;
}

// The copy that is packed is made under a hidden name of this process beside the name the backup
// would have used, which must not exist: a copy a killed run left behind is then known as the
// program's own at the next start (LeftoverCleanupService). Empty when it could not be made.
QString copyForPacking(const QString &source, const QString &visible)
{
    const QFileInfo v(visible);
    const QString hidden =
        v.absolutePath() + QStringLiteral("/.qcsale-copy-%1-").arg(::getpid()) + v.fileName();
    if (v.exists() || v.isSymLink() || !copyToNewFile(source, hidden))
        return QString();
    return hidden;
}

// The engine opens the file and reads from its catalogue: a file that is not a Firebird database,
// or one damaged on the way, is caught before it replaces anything.
// The tables every account set of this program has; the management database and other
// programs' files lack them.
const QStringList AccountSetTables = {QStringLiteral("BUSBILL"),    QStringLiteral("BUSBILL_2"),
                                      QStringLiteral("SKFKBILL"),   QStringLiteral("ZLSPINFO"),
                                      QStringLiteral("ZLCUSTOM"),   QStringLiteral("ZLEMPLOYEE"),
                                      QStringLiteral("ZLUSERINFO"), QStringLiteral("ZLFUNMODULE")};

enum class DatabaseCheck
{
    Unreadable,
    NotAnAccountSet,
    AccountSet
};

// Whether the engine opens the file, and whether it finds the tables of an account set in it.
DatabaseCheck checkDatabase(const QString &path)
{
    DatabaseCheck result = DatabaseCheck::Unreadable;
    try {
        QSqlDatabase db = FirebirdConnection::open(RestoreCheckConnection,
                                                   ConnectionParams::local(path).target());
        {
            QSqlQuery q(db);
            QStringList marks;
            for (int i = 0; i < AccountSetTables.size(); ++i)
                marks << QStringLiteral("?");
            bool ok = q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                               "TRIM(RDB$RELATION_NAME) IN (%1)")
                                    .arg(marks.join(QLatin1Char(','))));
            for (int i = 0; ok && i < AccountSetTables.size(); ++i)
                q.bindValue(i, AccountSetTables.at(i));
            if (ok && q.exec() && q.next())
                result = q.value(0).toInt() == AccountSetTables.size()
                             ? DatabaseCheck::AccountSet
                             : DatabaseCheck::NotAnAccountSet;
        }
        db = QSqlDatabase();
    } catch (const AppError &) {
        result = DatabaseCheck::Unreadable;
    }
    FirebirdConnection::close(RestoreCheckConnection);
    return result;
}
} // namespace

BackupService::BackupService(Tdm &tdm) : m_tdm(tdm) {}

QString BackupService::accountSetPath() const
{
    return m_tdm.localParams().target().database;
}

QString BackupService::defaultBackupDir() const
{
    return m_tdm.session().AppPath + QStringLiteral("Backup");
}

bool BackupService::accountSetExists() const
{
    return QFileInfo(accountSetPath()).isFile();
}

BackupService::ManualNames BackupService::manualNames(const QString &chosen)
{
    const QString fileName = QFileInfo(chosen).fileName().toLower();
    if (fileName.endsWith(QStringLiteral(".fbz")))
        return {chosen.chopped(4) + QStringLiteral(".FDB"), chosen};
    if (fileName.endsWith(QStringLiteral(".fdb")))
        return {chosen, chosen.chopped(4) + QStringLiteral(".fbz")};
    return {chosen + QStringLiteral(".FDB"), chosen + QStringLiteral(".fbz")};
}

QString BackupService::downloadName(const QString &dbName, const QDateTime &now)
{
    return QStringLiteral("DBK_") + dbName + QStringLiteral("_Dbak") +
           now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".fbz");
}

void BackupService::closeConnection()
{
    // Run on a worker thread, the work leaves the connection to the window that started it,
    // which has closed it already: a connection belongs to the thread that opened it.
    if (QThread::currentThread() != m_tdm.thread())
        return;
    QSqlDatabase db = QSqlDatabase::database(Tdm::ConnectionName, false);
    if (db.isValid() && db.isOpen())
        db.close();
}

void BackupService::reopenConnection()
{
    QSqlDatabase db = QSqlDatabase::database(Tdm::ConnectionName, false);
    if (!db.isValid()) {
        m_tdm.ConnToLocalFireBird();
        return;
    }
    if (db.isOpen())
        return;
    if (!db.open())
        throw AppError(QStringLiteral("连接到账套文件失败。"),
                       FirebirdConnection::errorText(db.lastError()));
}

bool BackupService::packCopy(const QString &copy, const QString &backup,
                             const PackProgress &progress) const
{
    return PackFile(copy, backup, progress);
}

BackupOutcome BackupService::backupTo(const QString &chosenName, const PackProgress &progress)
{
    using K = BackupOutcome::Kind;
    if (!accountSetExists())
        return outcome(K::Error, QStringLiteral("源数据文件已经不存在，备份数据失败"));
    const ManualNames names = manualNames(chosenName);
    closeConnection();
    const QString copy = copyForPacking(accountSetPath(), names.copy);
    if (copy.isEmpty())
        return outcome(K::Error, QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的"
                                                "数据文件。"));
    const bool packed = packCopy(copy, names.backup, progress);
    QFile::remove(copy);
    if (!packed)
        return outcome(K::Error, QStringLiteral("备份失败。"));
    return outcome(K::Info, QStringLiteral("已成功备份当前账套。"), true);
}

BackupOutcome BackupService::exitBackup(const QDateTime &now, const PackProgress &progress)
{
    using K = BackupOutcome::Kind;
    const QString autoDir = m_tdm.session().AutoDir.trimmed();
    QString folder = autoDir;
    // The program's own backup folder is made when missing (a new data folder, or one the user
    // emptied); a folder the user chose and lost is reported instead of being made again.
    const bool isDefault =
        autoDir.isEmpty() || QDir::cleanPath(autoDir) == QDir::cleanPath(defaultBackupDir());
    if (isDefault) {
        folder = defaultBackupDir();
        QDir().mkpath(folder);
    } else if (!QFileInfo(autoDir).isDir()) {
        return outcome(K::Info, QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口"
                                               "重新设置备份目录。"));
    }
    const QString stamp = BackupStampText(now);
    const QDir dir(folder);
    const QString visible = dir.absoluteFilePath(stamp + QStringLiteral(".FDB"));
    const QString backup = dir.absoluteFilePath(stamp + QStringLiteral(".fbz"));
    // The copy is taken with the connection closed, so that it holds no half-written pages.
    closeConnection();
    const QString copy = copyForPacking(accountSetPath(), visible);
    if (copy.isEmpty())
        return outcome(K::Warning,
                       QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。"));
    const bool packed = packCopy(copy, backup, progress);
    QFile::remove(copy);
    if (!packed)
        return outcome(K::Error, QStringLiteral("备份失败。"));
    return outcome(K::Info, QStringLiteral("数据已成功备份至：") + QDir::toNativeSeparators(backup),
                   true);
}

QString BackupService::backupBeforeChange(const QDateTime &now)
{
    if (!accountSetExists())
        throw AppError(QStringLiteral("找不到当前账套的数据文件，无法备份。"));
    QString folder = m_tdm.session().AutoDir.trimmed();
    if (folder.isEmpty())
        folder = defaultBackupDir();
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("备份目录无法创建：") + QDir::toNativeSeparators(folder));
    const QDir dir(folder);
    const QString stamp = BackupStampText(now);
    const QString visible = dir.absoluteFilePath(stamp + QStringLiteral(".FDB"));
    const QString backup = dir.absoluteFilePath(stamp + QStringLiteral(".fbz"));
    closeConnection();
    const QString copy = copyForPacking(accountSetPath(), visible);
    const bool copied = !copy.isEmpty();
    const bool packed = copied && packCopy(copy, backup, PackProgress());
    if (copied)
        QFile::remove(copy);
    reopenConnection();
    if (!packed)
        throw AppError(QStringLiteral("无法在备份目录中写入备份文件：") +
                       QDir::toNativeSeparators(backup));
    return backup;
}

QString BackupService::backupBeforeRestore(const QString &copy, const QDateTime &now,
                                           const PackProgress &progress) const
{
    QString folder = m_tdm.session().AutoDir.trimmed();
    if (folder.isEmpty())
        folder = defaultBackupDir();
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("备份目录无法创建：") + QDir::toNativeSeparators(folder));
    // Two restores within one second each keep their own copy.
    const QString base = QStringLiteral("恢复前_") + BackupStampText(now);
    QString backup = QDir(folder).absoluteFilePath(base + QStringLiteral(".fbz"));
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = QDir(folder).absoluteFilePath(base + QStringLiteral("_%1.fbz").arg(n));
    if (!packCopy(copy, backup, progress))
        throw AppError(QStringLiteral("无法在备份目录中写入备份文件：") +
                       QDir::toNativeSeparators(backup));
    return backup;
}

BackupOutcome BackupService::restoreFrom(const QString &fileName, const PackProgress &progress)
{
    using K = BackupOutcome::Kind;
    const QString source = fileName.trimmed();
    if (!QFileInfo(source).isFile())
        return outcome(K::Error, QStringLiteral("源文件不存在。"));
    const QString failed = QStringLiteral("恢复失败。");
    const QString notReplaced =
        QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。");

    // The new database is prepared beside the account set, checked there, and then renamed over
    // it in one step; the user's own file is never opened by the engine.
    const QString target = accountSetPath();
    QTemporaryFile temp(QFileInfo(target).absolutePath() +
                        QStringLiteral("/.qcsale-restore-XXXXXX.FDB"));
    if (!temp.open())
        return outcome(K::Error, notReplaced);
    if (QFileInfo(source).suffix().toLower() == QStringLiteral("fbz")) {
        // Unpacked as it is read: the whole database is never held in memory.
        if (!UnpackFileTo(source, temp, progress))
            return outcome(K::Error, failed);
        if (!temp.flush())
            return outcome(K::Error, notReplaced);
    } else {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return outcome(K::Error, failed);
        if (!copyData(in, temp))
            return outcome(K::Error, notReplaced);
    }
    if (::fsync(temp.handle()) != 0)
        return outcome(K::Error, notReplaced);
    temp.close();
    switch (checkDatabase(temp.fileName())) {
    case DatabaseCheck::Unreadable:
        return outcome(K::Error, failed);
    case DatabaseCheck::NotAnAccountSet:
        return outcome(K::Error, failed + QStringLiteral("所选文件不是本软件的账套数据。"));
    case DatabaseCheck::AccountSet:
        break;
    }

    closeConnection();
    // The replaced set stays beside it under a dated name until the restored one has opened:
    // a hard link costs no copy, and at every moment one of the two names holds it.
    const bool replacing = QFileInfo::exists(target);
    const QString kept = replacedCopyName(target, QDateTime::currentDateTime());
    QString safetyCopy;
    if (replacing) {
        QFile::setPermissions(temp.fileName(), QFile::permissions(target));
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) !=
                0 &&
            !copyToNewFile(target, kept))
            return outcome(K::Error, notReplaced);
        // The books being replaced are packed into the backup folder first, where a later
        // restore finds them; without that copy nothing is replaced.
        try {
            safetyCopy = backupBeforeRestore(kept, QDateTime::currentDateTime(), progress);
        } catch (const AppError &e) {
            QFile::remove(kept);
            return outcome(K::Error, QStringLiteral("恢复前无法备份当前账套，没有恢复任何数据：") +
                                         e.fullText());
        }
    }
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        if (replacing)
            QFile::remove(kept);
        return outcome(K::Error, notReplaced);
    }
    temp.setAutoRemove(false);
    if (checkDatabase(target) != DatabaseCheck::AccountSet) {
        // Put the replaced set back rather than leave a set that does not open.
        if (replacing)
            std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(target).constData());
        return outcome(K::Error, failed);
    }
    if (!replacing)
        return outcome(K::Info, QStringLiteral("数据恢复成功，请重新启动本软件。"), true);
    QFile::remove(kept);
    return outcome(K::Info,
                   QStringLiteral("数据恢复成功，请重新启动本软件。\n恢复前的账套已备份至：") +
                       QDir::toNativeSeparators(safetyCopy),
                   true);
}

QString BackupService::replacedCopyName(const QString &target, const QDateTime &now)
{
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_') +
           now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".replaced.bak");
}

void BackupService::saveDownload(const QByteArray &packed, const QString &target)
{
    // The file keeps the packed form its ".fbz" name promises, so that "恢复旧的账套" can
    // restore it; it is unpacked once here only to refuse a damaged download.
    QByteArray check = packed;
    if (!UnpackStream(check))
        throw AppError(QStringLiteral("下载的备份数据已损坏，无法解压。"));
    check.clear();
    QString error;
    if (!WriteOwnerOnlyFile(target, packed, &error))
        throw AppError(QStringLiteral("写入备份文件失败："), error);
}
