#include "AccountSetService.h"

#include "AppError.h"
#include "FirebirdConnection.h"
#include "PasswordHash.h"
#include "SchemaBuilder.h"
#include "SqlQuote.h"
#include "Tdm.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

AccountSetService::AccountSetService(const QString &appPath) : m_appPath(appPath) {}

ConnectionParams AccountSetService::localParams() const
{
    return ConnectionParams::local(managementPath());
}

void AccountSetService::connectLocal()
{
    FirebirdConnection::close(Tdm::ManagementConnectionName);
    try {
        FirebirdConnection::open(Tdm::ManagementConnectionName, localParams().target());
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("连接到账套管理文件失败。"),
                       e.detail().isEmpty() ? e.message() : e.detail());
    }
}

void AccountSetService::connectWith(const ConnectionParams &params)
{
    FirebirdConnection::close(Tdm::ManagementConnectionName);
    try {
        FirebirdConnection::open(Tdm::ManagementConnectionName, params.target());
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("连接到远程服务器失败。"),
                       e.detail().isEmpty() ? e.message() : e.detail());
    }
}

QSqlDatabase AccountSetService::database() const
{
    return QSqlDatabase::database(Tdm::ManagementConnectionName, false);
}

void AccountSetService::disconnect()
{
    FirebirdConnection::close(Tdm::ManagementConnectionName);
}

QString AccountSetService::listSql(int dbType, const QString &hostedKey)
{
    if (dbType == 912)
        return QStringLiteral("SELECT a.ID, a.DBPWD, a.DBName, a.DBDate , a.DBNote FROM "
                              "MutilDBTable a, ZlCustom b where a.UID=b.iID AND b.UKEY=") +
               QuotedStr(hostedKey);
    return QStringLiteral("SELECT ID, DBPWD, DBNAME , DBDATE , DBNOTE  FROM MUTILDBTABLE");
}

QString AccountSetService::accountSetPath(const QString &name) const
{
    return dataDir() + name + QStringLiteral(".FDB");
}

QString AccountSetService::nameProblem(const QString &name)
{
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
    if (QFile::exists(target))
        return false;
    // A template written by an earlier release lacks what this one adds (permission entries
    // among them); a step that cannot be done now is done when the new set is first opened.
    SchemaBuilder::upgradeAccountSet(ConnectionParams::local(templatePath()).target());
    if (!QFile::copy(templatePath(), target))
        return false;
    try {
        QSqlQuery q(database());
        q.prepare(QStringLiteral(
            "INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE) VALUES (?, ?, ?, ?)"));
        q.addBindValue(name);
        q.addBindValue(QDate::currentDate());
        q.addBindValue(PasswordHash::hash(password));
        q.addBindValue(note);
        if (!q.exec())
            throw AppError(QString(), FirebirdConnection::errorText(q.lastError()));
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
    QSqlQuery q(database());
    q.prepare(QStringLiteral(
        "INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE) VALUES (?, ?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(QFileInfo(accountSetPath(name)).lastModified().date());
    q.addBindValue(PasswordHash::hash(password));
    q.addBindValue(note);
    if (!q.exec())
        throw AppError(QString(), FirebirdConnection::errorText(q.lastError()));
}

QStringList AccountSetService::registeredNames()
{
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT DBNAME FROM MUTILDBTABLE")))
        throw AppError(QString(), FirebirdConnection::errorText(q.lastError()));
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
        if (f.suffix() != QStringLiteral("FDB") || f.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (f.fileName().compare(QStringLiteral("qcSale.FDB"), Qt::CaseInsensitive) == 0 ||
            f.fileName().compare(QStringLiteral("MUTILDB.FDB"), Qt::CaseInsensitive) == 0)
            continue;
        names << f.completeBaseName();
    }
    return names;
}

bool AccountSetService::remove(int id, const QString &name)
{
    const QString path = accountSetPath(name);
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM MUTILDBTABLE WHERE ID=?"));
    q.addBindValue(id);
    if (!q.exec())
        throw AppError(QString(), FirebirdConnection::errorText(q.lastError()));
    return true;
}

void AccountSetService::changePassword(int id, const QString &newPassword)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("UPDATE MUTILDBTABLE SET DBPWD=? WHERE ID=?"));
    q.addBindValue(PasswordHash::hash(newPassword));
    q.addBindValue(id);
    if (!q.exec())
        throw AppError(QString(), FirebirdConnection::errorText(q.lastError()));
}

bool AccountSetService::passwordMatches(const QString &stored, const QString &typed)
{
    return PasswordHash::verify(stored.trimmed(), typed.trimmed());
}
