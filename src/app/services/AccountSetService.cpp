/*
 * Keeps a catalogue table of account sets in step with the database files in the data folder. The
 * object itself holds just the program path; the connection lives in Qt's registry under one fixed
 * name, so every instance shares it. Either connectLocal() or connectWith() must succeed before
 * anything that runs a statement, such as create() or remove(). Adding a set writes the file first
 * and the row second, and deleting goes backup, file, row, so a failure part way leaves something
 * that can be undone or repeated.
 */
#include "AccountSetService.h"

#include "AccountSetConnection.h"

#include "AppError.h"
#include "BackupPacking.h"
#include "DateFormats.h"
#include "FirebirdConnection.h"
#include "PasswordHash.h"
#include "SchemaBuilder.h"
#include "SqlQuote.h"
#include "SqlStatement.h"
#include "Tdm.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

// The path must end with a separator, because dataDir() appends "data/" directly: "C:/app/" gives
// "C:/app/data/".
AccountSetService::AccountSetService(const QString &appPath) : m_appPath(appPath) {}

ConnectionParams AccountSetService::localParams() const
{
    return ConnectionParams::local(managementPath());
}

void AccountSetService::connectLocal()
{
    // The local and the remote mode use the same connection name, so whatever was open under it is
    // closed first.
    FirebirdConnection::close(Tdm::ManagementConnectionName);
    try {
        FirebirdConnection::open(Tdm::ManagementConnectionName, localParams().target());
    } catch (const AppError &e) {
        AccountSetConnection::throwOpenFailure(QStringLiteral("连接到账套管理文件失败。"), e);
    }
}

void AccountSetService::connectWith(const ConnectionParams &params, bool credentialsFromHostedKey)
{
    // The flag only chooses how a refused login is worded; the connection is opened the same way
    // for both values.
    const auto credentials = credentialsFromHostedKey ? AccountSetConnection::Credentials::HostedKey
                                                      : AccountSetConnection::Credentials::Settings;
    FirebirdConnection::close(Tdm::ManagementConnectionName);
    try {
        FirebirdConnection::open(Tdm::ManagementConnectionName, params.target());
    } catch (const AppError &e) {
        AccountSetConnection::throwOpenFailure(QStringLiteral("连接到远程服务器失败。"), e,
                                               credentials);
    }
}

QSqlDatabase AccountSetService::database() const
{
    // The false argument keeps Qt from opening a closed connection here. Before any connect, the
    // result is an invalid QSqlDatabase rather than an exception.
    return QSqlDatabase::database(Tdm::ManagementConnectionName, false);
}

void AccountSetService::disconnect()
{
    FirebirdConnection::close(Tdm::ManagementConnectionName);
}

namespace {
// A key that cannot be parsed counts as one without its own user, so listSql() and
// emptyListReason() fall back to matching the key's text instead of failing.
bool ownUserKey(const QString &hostedKey)
{
    try {
        return HostedKey::parse(hostedKey).hasOwnUser();
    } catch (const AppError &) {
        return false;
    }
}
} // namespace

QString AccountSetService::listSql(int dbType, const QString &hostedKey)
{
    // All three statements return the same five columns in the same order, so a reader can take
    // them by position in every mode.
    if (dbType == 912 && ownUserKey(hostedKey))
        // The view shows the sets of the customer whose user is connected, whatever was asked.
        return QStringLiteral("SELECT ID, DBPWD, DBNAME, DBDATE, DBNOTE FROM CUSTOMERSETS");
    if (dbType == 912)
        return QStringLiteral("SELECT a.ID, a.DBPWD, a.DBName, a.DBDate , a.DBNote FROM "
                              "MutilDBTable a, ZlCustom b where a.UID=b.iID AND b.UKEY=") +
               QuotedStr(hostedKey);
    return QStringLiteral("SELECT ID, DBPWD, DBNAME , DBDATE , DBNOTE  FROM MUTILDBTABLE");
}

QString AccountSetService::emptyListReason(int dbType, const QString &hostedKey)
{
    if (dbType != 912)
        return QString();
    // A key of the customer's own user was accepted by the server's login, so the customer
    // exists; an old key is matched against the customer list by the listing itself.
    if (ownUserKey(hostedKey))
        return QStringLiteral("云端服务器上还没有属于当前身份验证密匙的账套，"
                              "请联系软件服务商建立账套。");
    return QStringLiteral("云端服务器上没有与当前身份验证密匙对应的账套：密匙不正确或已被停用，"
                          "或者还没有建立账套，请向软件服务商核对密匙。");
}

// Expects a name that nameProblem() accepts, since it is joined as given: "Shop" becomes
// data/Shop.FDB.
QString AccountSetService::accountSetPath(const QString &name) const
{
    return dataDir() + name + QStringLiteral(".FDB");
}

QString AccountSetService::nameProblem(const QString &name)
{
    // Two dots are refused anywhere and one dot only at the start: "a..b" and ".a" fail, while
    // "2024.1" passes.
    const bool leaves = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                        name.contains(QStringLiteral("..")) || name.startsWith(QLatin1Char('.'));
    bool control = false;
    for (const QChar c : name)
        control = control || c.category() == QChar::Other_Control || c == QLatin1Char(':');
    if (leaves || control)
        return QStringLiteral("账套名称不能包含路径符号（/ \\ : ..）或控制字符，请重新输入。");
    return QString();
}

bool AccountSetService::create(const QString &name, const QString &note, const QString &password)
{
    const QString target = accountSetPath(name);
    // False covers both an existing file and a failed copy. Returning here also keeps the cleanup
    // below from ever deleting a file this call did not make.
    if (QFile::exists(target))
        return false;
    // A template written by an earlier release lacks what this one adds (permission entries
    // among them); a step that cannot be done now is done when the new set is first opened.
    SchemaBuilder::upgradeAccountSet(ConnectionParams::local(templatePath()).target());
    if (!QFile::copy(templatePath(), target))
        return false;
    try {
        SqlStatement::run(
            database(),
            QStringLiteral(
                "INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE) VALUES (?, ?, ?, ?)"),
            {name, QDate::currentDate(), PasswordHash::hash(password), note});
    } catch (...) {
        // A set that could not be registered must not stay behind as an orphan file.
        QFile::remove(target);
        throw;
    }
    return true;
}

void AccountSetService::registerExisting(const QString &name, const QString &note,
                                         const QString &password)
{
    // The row is dated by the file's last change, not by today as in create().
    SqlStatement::run(
        database(),
        QStringLiteral(
            "INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE) VALUES (?, ?, ?, ?)"),
        {name, QFileInfo(accountSetPath(name)).lastModified().date(), PasswordHash::hash(password),
         note});
}

QStringList AccountSetService::registeredNames()
{
    QSqlQuery q = SqlStatement::run(database(), QStringLiteral("SELECT DBNAME FROM MUTILDBTABLE"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

QStringList AccountSetService::filesInDataDir() const
{
    QStringList names;
    const QFileInfoList files =
        QDir(dataDir()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &f : files) {
        // The suffix test is case-sensitive, so "a.fdb" is not listed, whereas the two reserved
        // names are skipped in any case.
        if (f.suffix() != QStringLiteral("FDB") || f.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (f.fileName().compare(QStringLiteral("qcSale.FDB"), Qt::CaseInsensitive) == 0 ||
            f.fileName().compare(QStringLiteral("MUTILDB.FDB"), Qt::CaseInsensitive) == 0)
            continue;
        // Only the last suffix is cut, so "2024.1.FDB" yields "2024.1", which accountSetPath()
        // turns back into the same file.
        names << f.completeBaseName();
    }
    return names;
}

bool AccountSetService::remove(int id, const QString &name, const QString &backupDir,
                               QString *backupFile)
{
    const QString path = accountSetPath(name);
    if (QFile::exists(path)) {
        // The books are packed first: a deleted set can always be restored from the backup
        // folder.
        if (!QDir().mkpath(backupDir))
            throw AppError(QStringLiteral("删除前无法备份该账套，没有删除：备份目录无法创建：") +
                           QDir::toNativeSeparators(backupDir));
        const QString base = QStringLiteral("删除前_") + name + QLatin1Char('_') +
                             BackupStampText(QDateTime::currentDateTime());
        QString backup = QDir(backupDir).absoluteFilePath(base + QStringLiteral(".fbz"));
        // An existing backup is never overwritten: when the plain name is taken, "_2" is tried,
        // then "_3", until one is free.
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = QDir(backupDir).absoluteFilePath(base + QStringLiteral("_%1.fbz").arg(n));
        if (!PackFile(path, backup))
            throw AppError(QStringLiteral("删除前无法备份该账套，没有删除：无法写入备份文件") +
                           QDir::toNativeSeparators(backup));
        if (backupFile)
            *backupFile = backup;
        // On false the row stays, so the set is still listed; the backup is already written and
        // its path handed to the caller.
        if (!QFile::remove(path))
            return false;
    }
    // If this statement throws, the file is already gone; a second call skips the packing and
    // deletes the row alone.
    SqlStatement::run(database(), QStringLiteral("DELETE FROM MUTILDBTABLE WHERE ID=?"), {id});
    return true;
}

void AccountSetService::changePassword(int id, const QString &newPassword)
{
    // An id without a row updates nothing and raises no error.
    SqlStatement::run(database(), QStringLiteral("UPDATE MUTILDBTABLE SET DBPWD=? WHERE ID=?"),
                      {PasswordHash::hash(newPassword), id});
}

bool AccountSetService::passwordMatches(const QString &stored, const QString &typed)
{
    return PasswordHash::verify(stored.trimmed(), typed.trimmed());
}
