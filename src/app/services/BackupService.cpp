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
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <new>
#include <unistd.h>

namespace {
const QString RestoreCheckConnection = QStringLiteral("qcsale-restore-check");

BackupOutcome outcome(Prompter::MessageKind kind, const QString &text, bool succeeded = false)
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

bool writeWholeFile(const QString &path, const QByteArray &data, QString *error = nullptr)
{
    QSaveFile file(path);
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

// The engine opens the file and reads from its catalogue: a file that is not a Firebird database,
// or one damaged on the way, is caught before it replaces anything.
bool isReadableDatabase(const QString &path)
{
    bool ok = false;
    try {
        QSqlDatabase db = FirebirdConnection::open(RestoreCheckConnection,
                                                   ConnectionParams::local(path).target());
        {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS")) && q.next() &&
                 q.value(0).toInt() > 0;
        }
        db = QSqlDatabase();
    } catch (const AppError &) {
        ok = false;
    }
    FirebirdConnection::close(RestoreCheckConnection);
    return ok;
}
} // namespace

void BackupOutcome::showWith(Prompter &prompter) const
{
    switch (kind) {
    case Prompter::MessageKind::Error:
        prompter.ShowError(text);
        break;
    case Prompter::MessageKind::Warning:
        prompter.ShowWarning(text);
        break;
    default:
        prompter.ShowInfo(text);
        break;
    }
}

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
    using K = Prompter::MessageKind;
    if (!accountSetExists())
        return outcome(K::Error, QStringLiteral("源数据文件已经不存在，备份数据失败"));
    const ManualNames names = manualNames(chosenName);
    closeConnection();
    if (!copyToNewFile(accountSetPath(), names.copy))
        return outcome(K::Error, QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的"
                                                "数据文件。"));
    const bool packed = packCopy(names.copy, names.backup, progress);
    QFile::remove(names.copy);
    if (!packed)
        return outcome(K::Error, QStringLiteral("备份失败。"));
    return outcome(K::Info, QStringLiteral("已成功备份当前账套。"), true);
}

BackupOutcome BackupService::exitBackup(const QDateTime &now, const PackProgress &progress)
{
    using K = Prompter::MessageKind;
    const QString autoDir = m_tdm.session().AutoDir.trimmed();
    QString folder = autoDir;
    if (autoDir.isEmpty()) {
        folder = defaultBackupDir();
        QDir().mkpath(folder);
    } else if (!QFileInfo(autoDir).isDir()) {
        return outcome(K::Info, QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口"
                                               "重新设置备份目录。"));
    }
    const QString stamp = BackupStampText(now);
    const QDir dir(folder);
    const QString copy = dir.absoluteFilePath(stamp + QStringLiteral(".FDB"));
    const QString backup = dir.absoluteFilePath(stamp + QStringLiteral(".fbz"));
    // The copy is taken with the connection closed, so that it holds no half-written pages.
    closeConnection();
    if (!copyToNewFile(accountSetPath(), copy))
        return outcome(K::Warning,
                       QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。"));
    const bool packed = packCopy(copy, backup, progress);
    QFile::remove(copy);
    if (!packed)
        return outcome(K::Error, QStringLiteral("备份失败。"));
    return outcome(K::Info, QStringLiteral("数据已成功备份至：") + QDir::toNativeSeparators(backup),
                   true);
}

BackupOutcome BackupService::restoreFrom(const QString &fileName, const PackProgress &progress)
{
    using K = Prompter::MessageKind;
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
    if (!isReadableDatabase(temp.fileName()))
        return outcome(K::Error, failed);

    closeConnection();
    if (QFileInfo::exists(target))
        QFile::setPermissions(temp.fileName(), QFile::permissions(target));
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return outcome(K::Error, notReplaced);
    temp.setAutoRemove(false);
    return outcome(K::Info, QStringLiteral("数据恢复成功，请重新启动本软件。"), true);
}

void BackupService::saveDownload(QByteArray packed, const QString &target)
{
    if (!UnpackStream(packed))
        throw AppError(QStringLiteral("下载的备份数据已损坏，无法解压。"));
    QString error;
    if (!writeWholeFile(target, packed, &error))
        throw AppError(QStringLiteral("写入备份文件失败："), error);
}
