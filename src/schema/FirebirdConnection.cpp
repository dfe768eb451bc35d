#include "FirebirdConnection.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QStringList>

#include <ibase.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QSqlDatabase FirebirdConnection::open(const QString &connectionName, const FirebirdTarget &target)
{
    prepareEnvironment();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.setDatabaseName(target.database);
    if (!target.isEmbedded()) {
        db.setHostName(target.host);
        if (target.port > 0)
            db.setPort(target.port);
    }
    db.setUserName(target.user);
    db.setPassword(target.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (db.open())
        return db;
    const DatabaseError error(db.lastError());
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    // No server answering while opening is not a lost connection.
    const EngineErrorKind kind = error.kind() == EngineErrorKind::ConnectionLost
                                     ? EngineErrorKind::ServerUnreachable
                                     : error.kind();
    throw DatabaseError(kind, QString(), error.detail(), error.sqlCode(), error.engineCode());
}

void FirebirdConnection::close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

void FirebirdConnection::closeAll()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names)
        close(name);
}

void FirebirdConnection::shutdownEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    closeAll();
    // Bounded: a session manager waits only a few seconds before it kills the program.
    if (fb_shutdown(1000, fb_shutrsn_exit_called) != 0)
        qWarning("The database engine did not end within its time.");
}

namespace {
// Whether the path is a real folder (not a link) of this user that nobody else may write.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

QString FirebirdConnection::lockFolder()
{
    // The user's runtime folder is private by definition; the shared temporary folder is used
    // only when there is none, and there anyone could have made the folder first.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QFile::decodeName(runtime) + QStringLiteral("/qcsale-firebird");
    return QDir::tempPath() + QStringLiteral("/qcsale-firebird-") + QString::number(::getuid());
}

void FirebirdConnection::prepareEnvironment()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    // The default lock folder of an installed server belongs to the firebird group, where an
    // ordinary user's embedded engine cannot work. The engine's lock files decide who may open a
    // database file at the same time: a folder another user made or may write could be used to
    // block the program or to let two engines write one file.
    const QString lockDir = lockFolder();
    const QByteArray path = QFile::encodeName(lockDir);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw AppError(QString(), QStringLiteral("无法建立数据库引擎的锁文件夹 %1。").arg(lockDir));
    struct stat st = {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(path.constData(), S_IRWXU); // made by an earlier version with the usual mode
    if (!isPrivateFolder(path))
        throw AppError(QString(),
                       QStringLiteral("数据库引擎的锁文件夹 %1 不属于当前用户或可被其他用户写入，"
                                      "请删除它后重新启动本软件。")
                           .arg(lockDir));
    qputenv("FIREBIRD_LOCK", path);
}
