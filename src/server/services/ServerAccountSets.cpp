/*
 * Manages account sets as Firebird files in the data folder together with their rows in the
 * management database, and on a hosted server the customers who own them. Files are copied by
 * running gbak through the server; backups are such copies packed into .fbz, and restore() unpacks
 * one, tests it and swaps it in. Ownership lives in the catalogue's UID column, while the rights
 * that enforce it lie inside each set and are written by grantToCustomer(). The two must be
 * changed together. Failures are thrown as AppError, and the order of steps decides what is left
 * behind then.
 */
#include "ServerAccountSets.h"

#include "AppError.h"
#include "BackupPacking.h"
#include "CatalogueConnection.h"
#include "EngineError.h"
#include "ExchangeProof.h"
#include "FirebirdConnection.h"
#include "HostedCustomerKey.h"
#include "LeftoverFiles.h"
#include "PasswordHash.h"
#include "SchemaBuilder.h"
#include "SchemaUpgrade.h"
#include "SqlQuote.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <ibase.h>

namespace {
// File stems of the two built-in databases. nameProblem() refuses both as names of account sets,
// with or without the extension and in any letter case.
const QString kManagementName = QStringLiteral("Mutildb");
const QString kTemplateName = QStringLiteral("qcSale");

// The catalogue, with what the account-set commands ask of it.
class Catalogue : public CatalogueConnection
{
public:
    using CatalogueConnection::CatalogueConnection;

    // The UID column in the set table is what marks a hosted catalogue. Statements that mention
    // UID or ZLCUSTOM may run only after this has returned true, since a plain server has neither.
    bool hasCustomers()
    {
        QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                          "RDB$RELATION_NAME='MUTILDBTABLE' AND "
                                          "RDB$FIELD_NAME='UID'"));
        return q.next() && q.value(0).toInt() > 0;
    }
    // The Firebird user of a hosted customer (empty for one still on an old key); throws when
    // there is no such customer.
    QString customerUser(int customerId)
    {
        if (!hasCustomers())
            throw AppError(QStringLiteral("该服务器不是云端服务器，不能指定客户。"));
        // On a catalogue from before the FBUSER column a constant is selected in its place, so the
        // same query still tells whether the customer exists.
        const bool users = hasColumn(QStringLiteral("ZLCUSTOM"), QStringLiteral("FBUSER"));
        QSqlQuery c = exec(QStringLiteral("SELECT %1 FROM ZLCUSTOM WHERE IID=?")
                               .arg(users ? QStringLiteral("FBUSER") : QStringLiteral("''")),
                           {customerId});
        if (!c.next())
            throw AppError(QStringLiteral("没有编号为 %1 的云端客户。").arg(customerId));
        return c.value(0).toString().trimmed();
    }
};

QString statusText(const ISC_STATUS *status)
{
    return EngineError::statusText(reinterpret_cast<const std::intptr_t *>(status));
}

// Condenses a tool's output for an error detail: blank lines are dropped and the first three
// others joined with " - ". The text is decoded in the local 8-bit encoding, in which command-line
// tools write.
QString firstLines(const QByteArray &output)
{
    QStringList lines;
    for (const QByteArray &line : output.split('\n')) {
        const QString t = QString::fromLocal8Bit(line).trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.mid(0, 3).join(QStringLiteral(" - "));
}

// A name from the database's own catalogue, or one this program made, as a quoted identifier.
QString identifier(const QString &name)
{
    QString quoted = name.trimmed();
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Each step asks first whether its column or view is there, so the function can run before any
// operation on a hosted catalogue. FBUSER has to be added before the view is created, because the
// view's condition refers to it. Call it only where ZLCUSTOM exists.
void upgradeHostedCatalogue(Catalogue &catalogue)
{
    if (!catalogue.hasColumn(QStringLiteral("ZLCUSTOM"), QStringLiteral("FBUSER")))
        catalogue.exec(QStringLiteral("ALTER TABLE ZLCUSTOM ADD FBUSER VARCHAR(63)"));
    if (!catalogue.hasColumn(QStringLiteral("ZLCUSTOM"), QStringLiteral("EXCHANGEKEY")))
        catalogue.exec(QStringLiteral("ALTER TABLE ZLCUSTOM ADD EXCHANGEKEY VARCHAR(64)"));
    // What a customer's workstation lists: its own sets, found by the user it connected as. The
    // view reads the tables with its owner's rights; a customer may read the view alone.
    if (!catalogue.hasRelation(QStringLiteral("CUSTOMERSETS")))
        catalogue.exec(QStringLiteral(
            "CREATE VIEW CUSTOMERSETS (ID, DBPWD, DBNAME, DBDATE, DBNOTE) AS SELECT a.ID, "
            "CAST(NULL AS VARCHAR(200)), a.DBNAME, a.DBDATE, a.DBNOTE FROM MUTILDBTABLE a "
            "JOIN ZLCUSTOM b ON a.UID = b.IID WHERE b.FBUSER = CURRENT_USER"));
}

// The host becomes one word of a blank-separated key, so a blank inside it would push the password
// out of its place. Blanks around it are merely trimmed off.
QString checkedHost(const QString &host)
{
    const QString h = host.trimmed();
    if (h.isEmpty())
        throw AppError(
            QStringLiteral("请用 --host 指定工作站连接本服务器所用的主机名或 IP 地址。"));
    for (const QChar c : h) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            throw AppError(QStringLiteral("主机名中不能有空格或控制字符。"));
    }
    return h;
}

// A name in the data folder that no other call of this process uses at the same time.
QString uniqueStem()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral(".tmp-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(quintptr(QThread::currentThreadId()))
        .arg(counter.fetchAndAddRelaxed(1));
}

// Deletes the given files when the scope ends, by return or by exception. A file that was never
// made or has been renamed meanwhile is no problem, as the result of the removal is ignored.
// Copying is disabled because a copy's end would delete files still in use.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QStringList paths) : m_paths(std::move(paths)) {}
    ~RemoveOnExit()
    {
        for (const QString &p : m_paths)
            QFile::remove(p);
    }
    RemoveOnExit(const RemoveOnExit &) = delete;
    RemoveOnExit &operator=(const RemoveOnExit &) = delete;

private:
    QStringList m_paths;
};
} // namespace

ServerAccountSets::ServerAccountSets(ServerConfig config) : m_config(std::move(config)) {}

// Returns the reason a name is unfit, or an empty text for a good one. The name later becomes part
// of a path by plain concatenation, so this check is what keeps it inside the data folder. The
// length counts UTF-16 units: 100 pass, 101 do not.
QString ServerAccountSets::nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("账套名称不能为空。");
    if (name != name.trimmed())
        return QStringLiteral("账套名称前后不能有空格。");
    if (name.size() > 100)
        return QStringLiteral("账套名称太长。");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return QStringLiteral("账套名称不能包含路径符号（/ \\ :）或控制字符。");
    }
    if (name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral("..")))
        return QStringLiteral("账套名称不能以“.”开头，也不能包含“..”。");
    // Compared in upper case, so that "qcsale" is refused as well, also on file systems that tell
    // the cases apart.
    const QString upper = name.toUpper();
    if (upper == kTemplateName.toUpper() || upper == QStringLiteral("QCSALE.FDB") ||
        upper == kManagementName.toUpper() || upper == QStringLiteral("MUTILDB.FDB"))
        return QStringLiteral("该名称为系统内置账套，不能使用这个名称。");
    return QString();
}

// Joins the parts without a separator, so dataDir must end in one. The name is not checked here;
// callers pass it through nameProblem() or exists() first.
QString ServerAccountSets::accountSetPath(const QString &name) const
{
    return m_config.dataDir + name + QStringLiteral(".FDB");
}

// The name is judged before the disk is asked, so "../x" is simply a set that does not exist. A
// folder that happens to end in .FDB does not count either.
bool ServerAccountSets::exists(const QString &name) const
{
    return nameProblem(name).isEmpty() && QFileInfo(accountSetPath(name)).isFile();
}

// Can be repeated: existing folders and databases are kept and only missing ones made. With hosted
// set, a plain catalogue is turned into a hosted one, and one that is hosted already just gets the
// columns and the view it lacks.
void ServerAccountSets::init(bool hosted)
{
    if (!QDir().mkpath(m_config.dataDir))
        throw AppError(QStringLiteral("建立数据文件夹失败：") + m_config.dataDir);
    if (!QDir().mkpath(m_config.backupDir))
        throw AppError(QStringLiteral("建立备份文件夹失败：") + m_config.backupDir);
    if (!QFile::exists(m_config.templatePath()))
        SchemaBuilder::createAccountSet(m_config.target(kTemplateName + QStringLiteral(".FDB")));
    if (!QFile::exists(m_config.managementPath()))
        SchemaBuilder::createManagementDatabase(
            m_config.target(kManagementName + QStringLiteral(".FDB")));
    if (!hosted)
        return;
    Catalogue catalogue(m_config);
    if (catalogue.hasCustomers()) {
        upgradeHostedCatalogue(catalogue);
        return;
    }
    // Rows already in the table get NULL here, which list() and restore() read as 0: a set that
    // belongs to no customer.
    catalogue.exec(QStringLiteral("ALTER TABLE MUTILDBTABLE ADD UID INTEGER"));
    catalogue.exec(QStringLiteral(
        "CREATE TABLE ZLCUSTOM (IID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
        "CUSNAME VARCHAR(200), UKEY VARCHAR(1000) NOT NULL UNIQUE)"));
    upgradeHostedCatalogue(catalogue);
}

// Brings a hosted catalogue up to date and leaves a plain one untouched.
void ServerAccountSets::upgradeCatalogue()
{
    Catalogue catalogue(m_config);
    if (catalogue.hasCustomers())
        upgradeHostedCatalogue(catalogue);
}

// Collects temporary files in both folders and returns what removeUnheld() reports of them. A name
// such as .tmp-4711-1-0.FDB is passed over while process 4711 is alive, since that process may
// still be writing it.
QStringList ServerAccountSets::removeLeftovers() const
{
    static const QRegularExpression ours(QStringLiteral("^\\.tmp-(\\d+)-"));
    QStringList found;
    for (const QString &folder : {m_config.dataDir, m_config.backupDir}) {
        const QDir dir(folder);
        // The names begin with a dot, which makes them hidden on Unix; without QDir::Hidden the
        // listing would leave them out.
        const QStringList names =
            dir.entryList({QStringLiteral(".tmp-*"), QStringLiteral(".download-*.fbz")},
                          QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            const QRegularExpressionMatch m = ours.match(name);
            if (m.hasMatch() && LeftoverFiles::processAlive(m.captured(1).toLongLong()))
                continue;
            // A .tmp- name without a process number fits neither test and is left alone. Download
            // files carry no number, so for them the decision rests with removeUnheld().
            if (m.hasMatch() || name.startsWith(QLatin1String(".download-")))
                found << dir.absoluteFilePath(name);
        }
    }
    // Needed when both settings name the same folder, which would then be listed twice.
    found.removeDuplicates();
    return LeftoverFiles::removeUnheld(found);
}

QList<ServerAccountSets::Entry> ServerAccountSets::list() const
{
    Catalogue catalogue(m_config);
    // UID may be selected only when the column is there, or the statement would fail on a plain
    // server. It comes last, so the other column positions are the same in both cases.
    const bool hosted = catalogue.hasCustomers();
    QSqlQuery q = catalogue.exec(
        QStringLiteral("SELECT ID, DBNAME, DBDATE, DBNOTE%1 FROM MUTILDBTABLE ORDER BY DBNAME")
            .arg(hosted ? QStringLiteral(", UID") : QString()));
    QList<Entry> result;
    while (q.next()) {
        Entry e;
        e.id = q.value(0).toInt();
        e.name = q.value(1).toString().trimmed();
        e.date = q.value(2).toDate();
        e.note = q.value(3).toString().trimmed();
        if (hosted)
            e.customerId = q.value(4).toInt();
        result << e;
    }
    return result;
}

// Copies the template, sets the customer's rights and registers the set, in that order, so a row
// never appears before its file and rights are ready. A customerId of 0 or less makes a set
// without an owner.
void ServerAccountSets::create(const QString &name, const QString &note, const QString &password,
                               int customerId)
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        throw AppError(problem);
    const QString target = accountSetPath(name);
    if (QFile::exists(target))
        throw AppError(QStringLiteral("该账套文件已存在，请重新输入。"));
    if (!QFile::exists(m_config.templatePath()))
        throw AppError(QStringLiteral("服务器上没有账套模板文件：") + m_config.templatePath());
    QString user;
    // Looked up before the copy is made, so an unknown customer number fails without leaving a
    // file behind.
    if (customerId > 0)
        user = Catalogue(m_config).customerUser(customerId);
    gbakCopy(m_config.templatePath(), target);
    try {
        Catalogue catalogue(m_config);
        if (customerId > 0) {
            // A customer without a user yet still gets the set registered; the rights follow when
            // renewCustomerKey() creates the user and goes through all the customer's sets.
            if (!user.isEmpty())
                grantToCustomer(name, user);
            catalogue.exec(
                QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, "
                               "DBNOTE, UID) VALUES (?, ?, ?, ?, ?)"),
                {name, QDate::currentDate(), PasswordHash::hash(password), note, customerId});
        } else {
            catalogue.exec(QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, "
                                          "DBNOTE) VALUES (?, ?, ?, ?)"),
                           {name, QDate::currentDate(), PasswordHash::hash(password), note});
        }
    } catch (...) {
        // A set that could not be registered must not stay behind as an orphan file.
        QFile::remove(target);
        throw;
    }
}

// Returns the path of the backup made first. backup() throws when it fails, so nothing is dropped
// without a copy. The catalogue row goes last, after the file is really gone, so a refused drop
// leaves the set registered.
QString ServerAccountSets::remove(const QString &name)
{
    if (!exists(name))
        throw AppError(QStringLiteral("服务器上没有账套 [%1]。").arg(name));
    const QString kept = backup(name);

    // Dropping through the server is refused while any workstation is attached, where removing
    // the file would pull it from under their feet.
    const FirebirdTarget t = m_config.target(name + QStringLiteral(".FDB"));
    const QByteArray dbName =
        t.host.toUtf8() + '/' + QByteArray::number(t.port) + ':' + QFile::encodeName(t.database);
    const QByteArray user = t.user.toUtf8();
    const QByteArray password = t.password.toUtf8();
    // The parameter block is a version byte followed by items, each made of a tag byte, a length
    // byte and the value. The user SYSDBA becomes the tag, the number 6 and six letters.
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
    dpb.append(char(isc_dpb_password)).append(char(password.size())).append(password);
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(dbName.size()), dbName.constData(), &db,
                            short(dpb.size()), dpb.constData()))
        throw AppError(QStringLiteral("删除账套失败。"), statusText(status));
    if (isc_drop_database(status, &db)) {
        // A failed drop leaves the handle attached, so it is detached here. The reason is read
        // first, and the detach reports into a status array of its own.
        const QString why = statusText(status);
        ISC_STATUS_ARRAY ignored = {};
        isc_detach_database(ignored, &db);
        throw AppError(QStringLiteral("删除账套失败，可能还有工作站在使用该账套。"), why);
    }
    Catalogue catalogue(m_config);
    catalogue.exec(QStringLiteral("DELETE FROM MUTILDBTABLE WHERE DBNAME=?"), {name});
    return kept;
}

// Changes the password kept for the set in the catalogue, as a hash; no database user is altered.
// If no row was changed, the set is not registered and the caller gets an error instead of a
// silent success.
void ServerAccountSets::changePassword(const QString &name, const QString &newPassword)
{
    Catalogue catalogue(m_config);
    QSqlQuery q = catalogue.exec(QStringLiteral("UPDATE MUTILDBTABLE SET DBPWD=? WHERE DBNAME=?"),
                                 {PasswordHash::hash(newPassword), name});
    if (q.numRowsAffected() != 1)
        throw AppError(QStringLiteral("账套管理文件中没有账套 [%1]。").arg(name));
}

// A second backup of Shop within the same second gets the stamp followed by _2, the next one _3.
// The name is only looked for, not reserved, so the file must be written soon after.
QString ServerAccountSets::timestampedBackupPath(const QString &name) const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString path = m_config.backupDir + name + QLatin1Char('_') + stamp + QStringLiteral(".fbz");
    for (int n = 2; QFile::exists(path); ++n)
        path = m_config.backupDir + name + QLatin1Char('_') + stamp + QLatin1Char('_') +
               QString::number(n) + QStringLiteral(".fbz");
    return path;
}

// Backs the set up under a fresh name in the backup folder and returns the full path, which
// remove() and restore() hand on to their callers.
QString ServerAccountSets::backup(const QString &name) const
{
    if (!QDir().mkpath(m_config.backupDir))
        throw AppError(QStringLiteral("建立备份文件夹失败：") + m_config.backupDir);
    const QString path = timestampedBackupPath(name);
    backupTo(name, path);
    return path;
}

// Packs a fresh copy instead of the live file, which workstations may be writing at that moment.
// The packed content is therefore a complete database file, and restore() can open it directly
// after unpacking. The copy is deleted on success and on failure.
void ServerAccountSets::backupTo(const QString &name, const QString &fbzPath) const
{
    if (!exists(name))
        throw AppError(QStringLiteral("服务器上没有账套 [%1]。").arg(name));
    const QString copy = m_config.backupDir + uniqueStem() + QStringLiteral(".FDB");
    RemoveOnExit cleanup({copy});
    gbakCopy(accountSetPath(name), copy);
    // Packed the way the program packs its own backups: streamed from the copy on two threads,
    // with a few megabytes in memory whatever the size, and named only once complete.
    if (!PackFile(copy, fbzPath))
        throw AppError(QStringLiteral("压缩备份文件失败：") + QDir::toNativeSeparators(fbzPath));
    QFile::setPermissions(fbzPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup);
}

// Works on a temporary file until the last moment: unpack, test, back up and shut down the present
// set, settle the rights, then rename. Returns the path of the backup of the replaced set, or an
// empty text when there was none. A customerId of 0 or less leaves the ownership as the catalogue
// has it.
QString ServerAccountSets::restore(const QString &name, const QString &fbzPath,
                                   const QString &password, int customerId)
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        throw AppError(problem);
    // Who the set belongs to afterwards, settled before anything is replaced.
    int owner = customerId;
    QString user;
    bool hosted = false;
    {
        Catalogue catalogue(m_config);
        hosted = catalogue.hasCustomers();
        // Without a given customer the registered owner is kept. An unregistered name and a NULL
        // UID both give 0, which stands for nobody.
        if (owner <= 0 && hosted) {
            QSqlQuery q = catalogue.exec(
                QStringLiteral("SELECT UID FROM MUTILDBTABLE WHERE DBNAME=?"), {name});
            owner = q.next() ? q.value(0).toInt() : 0;
        }
        if (owner > 0)
            user = catalogue.customerUser(owner);
    }
    QFile in(fbzPath);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("源文件不存在。"), in.errorString());
    // The whole file is read into memory and unpacked in place, so afterwards the array holds the
    // database itself.
    QByteArray data = in.readAll();
    in.close();
    if (!UnpackStream(data))
        throw AppError(QStringLiteral("恢复失败：文件不是有效的账套备份（.fbz）。"));

    // It lies in the data folder for two reasons: target() can open it there by its file name, and
    // rename() works only within one file system. Its stem also serves as the set name in the
    // calls that settle the rights.
    const QString temp = m_config.dataDir + uniqueStem() + QStringLiteral(".FDB");
    RemoveOnExit cleanup({temp});
    QFile out(temp);
    // NewOnly refuses a file that already exists, and the flush brings out write errors, such as a
    // full disk, before the file is used.
    if (!out.open(QIODevice::NewOnly) || out.write(data) != data.size() || !out.flush())
        throw AppError(QStringLiteral("恢复失败："), out.errorString());
    out.close();
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::WriteGroup);
    // Gives the memory back before the long steps that follow.
    data.clear();

    // The unpacked file must open as a database before it replaces anything.
    {
        // Qt registers connections by name, and opening a second one under the same name would
        // replace the first, so each restore uses its own.
        const QString connection =
            QStringLiteral("qcsale-restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        FirebirdTarget t = m_config.target(QFileInfo(temp).fileName());
        try {
            QSqlDatabase db = FirebirdConnection::open(connection, t);
            QSqlQuery q(db);
            // Any Firebird database would open; a readable BUSBILL table is taken as the sign that
            // it is an account set.
            const bool ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM BUSBILL"));
            // The query and the handle must let go of the connection before it is closed, as Qt
            // requires for removing one.
            q = QSqlQuery();
            db = QSqlDatabase();
            FirebirdConnection::close(connection);
            if (!ok)
                throw AppError(QStringLiteral("恢复失败：备份中的数据库不是本软件的账套。"));
        } catch (const AppError &e) {
            // An error that has a message of its own, such as the one thrown just above, passes
            // unchanged. One without a message gets a general text and keeps its detail.
            if (!e.message().isEmpty())
                throw;
            throw AppError(QStringLiteral("恢复失败：备份中的数据库无法打开。"), e.detail());
        }
    }

    const QString target = accountSetPath(name);
    QString kept;
    // An existing set is backed up while it is still online, because the shutdown that follows
    // also shuts out gbak. A new name skips both steps.
    if (QFile::exists(target)) {
        kept = backup(name);
        // Every workstation is disconnected before the file is swapped.
        runTool(m_config.gfixPath,
                {QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"),
                 QStringLiteral("0"),
                 QStringLiteral("%1/%2:%3")
                     .arg(m_config.firebirdHost)
                     .arg(m_config.firebirdPort)
                     .arg(target)},
                QStringLiteral("恢复失败：不能关闭正在使用的账套。"));
    }
    // The backup may come from another customer's set, with that customer's rights inside: the
    // rights are settled before the set is brought back online.
    if (!user.isEmpty())
        grantToCustomer(QFileInfo(temp).completeBaseName(), user);
    else if (hosted && owner <= 0)
        revokeForeignRights(QFileInfo(temp).completeBaseName(), QString());
    // On one file system the rename replaces the target in a single step, so the set is the old
    // file or the new one, never half of each. Afterwards the temporary name is gone and the
    // cleanup finds nothing to delete.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()))
        throw AppError(QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。"));

    Catalogue catalogue(m_config);
    QSqlQuery q =
        catalogue.exec(QStringLiteral("SELECT ID FROM MUTILDBTABLE WHERE DBNAME=?"), {name});
    const bool registered = q.next();
    q = QSqlQuery();
    // The given password is used only for a set that was not registered. One that was keeps its
    // password, date and note.
    if (!registered)
        catalogue.exec(QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE) "
                                      "VALUES (?, ?, ?, ?)"),
                       {name, QDate::currentDate(), PasswordHash::hash(password),
                        QStringLiteral("从备份恢复")});
    // Reached with a positive number only on a hosted server, since customerUser() has thrown on
    // any other by then.
    if (customerId > 0)
        catalogue.exec(QStringLiteral("UPDATE MUTILDBTABLE SET UID=? WHERE DBNAME=?"),
                       {customerId, name});
    return kept;
}

// Registers a customer, creates its Firebird user and returns the key. The key is the one place
// where the password remains readable, as the catalogue gets just a secret derived from it and a
// digest, so the caller has to hand the key on.
ServerAccountSets::Customer ServerAccountSets::addCustomer(const QString &name, const QString &host)
{
    // Checked before anything is written, so a bad host leaves no row and no user.
    const QString reachable = checkedHost(host);
    Catalogue catalogue(m_config);
    if (!catalogue.hasCustomers())
        throw AppError(QStringLiteral("该服务器不是云端服务器（请用 init --hosted 建立）。"));
    upgradeHostedCatalogue(catalogue);
    // The row first, for the number the user is named after; it carries no user and no key
    // until the user exists, so a failure in between leaves nothing that grants access.
    QSqlQuery q = catalogue.exec(
        QStringLiteral("INSERT INTO ZLCUSTOM (CUSNAME, UKEY) VALUES (?, ?) RETURNING IID"),
        {name, QStringLiteral("pending:") + QUuid::createUuid().toString(QUuid::WithoutBraces)});
    if (!q.next())
        throw AppError(QStringLiteral("登记云端客户失败。"));
    Customer c;
    c.id = q.value(0).toInt();
    q = QSqlQuery();
    c.user = HostedCustomerKey::userName(c.id);
    const QString password = HostedCustomerKey::newPassword();
    try {
        // User statements take no bound parameters, so both values are written into the text, one
        // as a quoted identifier and the other as a string literal.
        catalogue.exec(QStringLiteral("CREATE USER %1 PASSWORD %2")
                           .arg(identifier(c.user), QuotedStr(password)));
        // The engine applies user changes when they commit, where the driver may not report a
        // refusal (a user of that name already there): the key is issued only once it logs in.
        checkLogin(c.user, password);
    } catch (const AppError &e) {
        catalogue.exec(QStringLiteral("DELETE FROM ZLCUSTOM WHERE IID=?"), {c.id});
        throw AppError(QStringLiteral("建立云端客户的数据库用户 %1 失败：").arg(c.user),
                       e.detail().isEmpty() ? e.message() : e.detail());
    }
    c.key = HostedCustomerKey::compose(c.id, c.user, reachable, password);
    try {
        catalogue.exec(
            QStringLiteral("UPDATE ZLCUSTOM SET FBUSER=?, EXCHANGEKEY=?, UKEY=? WHERE IID=?"),
            {c.user, QString::fromLatin1(ExchangeProof::secret(c.user, password).toBase64()),
             HostedCustomerKey::digest(c.key), c.id});
        catalogue.exec(
            QStringLiteral("GRANT SELECT ON CUSTOMERSETS TO USER %1").arg(identifier(c.user)));
    } catch (...) {
        // Takes back the user and the row. A failure in doing so is swallowed, so that the final
        // throw still passes on the error that started it.
        try {
            catalogue.exec(QStringLiteral("DROP USER %1").arg(identifier(c.user)));
            catalogue.exec(QStringLiteral("DELETE FROM ZLCUSTOM WHERE IID=?"), {c.id});
        } catch (const AppError &) {
        }
        throw;
    }
    return c;
}

// Logs in to the management database under the given user and closes the connection again. It
// returns nothing; a refused login reaches the caller as the exception of the open. The connection
// name is unique so that parallel calls do not disturb each other.
void ServerAccountSets::checkLogin(const QString &user, const QString &password) const
{
    FirebirdTarget t = m_config.target(kManagementName + QStringLiteral(".FDB"));
    t.user = user;
    t.password = password;
    const QString name =
        QStringLiteral("qcsale-login-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    FirebirdConnection::open(name, t);
    FirebirdConnection::close(name);
}

QList<ServerAccountSets::CustomerEntry> ServerAccountSets::customers() const
{
    Catalogue catalogue(m_config);
    if (!catalogue.hasCustomers())
        throw AppError(QStringLiteral("该服务器不是云端服务器（请用 init --hosted 建立）。"));
    // The query below reads FBUSER, which an older hosted catalogue gains only through this call.
    upgradeHostedCatalogue(catalogue);
    QSqlQuery q = catalogue.exec(QStringLiteral(
        "SELECT c.IID, c.CUSNAME, c.FBUSER, (SELECT COUNT(*) FROM MUTILDBTABLE m WHERE "
        "m.UID = c.IID) FROM ZLCUSTOM c ORDER BY c.IID"));
    QList<CustomerEntry> result;
    while (q.next())
        result << CustomerEntry{q.value(0).toInt(), q.value(1).toString().trimmed(),
                                q.value(2).toString().trimmed(), q.value(3).toInt()};
    return result;
}

// Gives the customer a new password and key. The old key stops working as soon as the password is
// changed, so the workstations need the new one. A customer without a user gets one here, and the
// rights in its sets are then written anew.
ServerAccountSets::Customer ServerAccountSets::renewCustomerKey(int customerId, const QString &host)
{
    const QString reachable = checkedHost(host);
    Customer c;
    c.id = customerId;
    const QString password = HostedCustomerKey::newPassword();
    QStringList sets;
    {
        Catalogue catalogue(m_config);
        upgradeHostedCatalogue(catalogue);
        c.user = catalogue.customerUser(customerId);
        if (c.user.isEmpty()) {
            c.user = HostedCustomerKey::userName(customerId);
            catalogue.exec(QStringLiteral("CREATE USER %1 PASSWORD %2")
                               .arg(identifier(c.user), QuotedStr(password)));
        } else {
            catalogue.exec(QStringLiteral("ALTER USER %1 PASSWORD %2")
                               .arg(identifier(c.user), QuotedStr(password)));
        }
        // Run before the row is updated, so the catalogue does not take over a secret for a
        // password the engine refused.
        checkLogin(c.user, password);
        c.key = HostedCustomerKey::compose(c.id, c.user, reachable, password);
        catalogue.exec(
            QStringLiteral("UPDATE ZLCUSTOM SET FBUSER=?, EXCHANGEKEY=?, UKEY=? WHERE IID=?"),
            {c.user, QString::fromLatin1(ExchangeProof::secret(c.user, password).toBase64()),
             HostedCustomerKey::digest(c.key), c.id});
        catalogue.exec(
            QStringLiteral("GRANT SELECT ON CUSTOMERSETS TO USER %1").arg(identifier(c.user)));
        QSqlQuery q = catalogue.exec(QStringLiteral("SELECT DBNAME FROM MUTILDBTABLE WHERE UID=?"),
                                     {customerId});
        while (q.next())
            sets << q.value(0).toString().trimmed();
    }
    // The names were collected first because each grant opens a connection of its own to the set.
    // A registered set whose file is missing is skipped instead of ending the whole renewal.
    for (const QString &set : sets) {
        if (exists(set))
            grantToCustomer(set, c.user);
    }
    return c;
}

namespace {
// One connection to a database file of the data folder, closed at the end of the scope.
class SetConnection
{
public:
    SetConnection(const ServerConfig &config, const QString &fileName)
        : m_name(QStringLiteral("qcsale-grant-") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_db = FirebirdConnection::open(m_name, config.target(fileName));
    }
    ~SetConnection()
    {
        // The member handle is emptied first, since the connection may not be closed while a
        // handle still refers to it.
        m_db = QSqlDatabase();
        FirebirdConnection::close(m_name);
    }
    SetConnection(const SetConnection &) = delete;
    SetConnection &operator=(const SetConnection &) = delete;

    QSqlDatabase &db() { return m_db; }
    // Reads the first column of all rows before returning, so callers can change privileges or
    // objects while they go through the list. Names are trimmed because system tables may pad them
    // with blanks.
    QStringList names(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            fail(q);
        QStringList result;
        while (q.next())
            result << q.value(0).toString().trimmed();
        return result;
    }
    void run(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            fail(q);
    }

private:
    [[noreturn]] static void fail(const QSqlQuery &q)
    {
        throw AppError(QStringLiteral("设置云端客户的账套权限失败："),
                       FirebirdConnection::errorText(q.lastError()));
    }
    QString m_name;
    QSqlDatabase m_db;
};

// Strips the rights of users other than the database owner, SYSDBA and keep; the owner is taken
// from the system table RDB$DATABASE. With grantees PUBLIC, SYSDBA, QCSALE_C3 and QCSALE_C7 and
// keep set to QCSALE_C7, PUBLIC and QCSALE_C3 lose theirs. An empty keep spares no customer.
void revokeOthers(SetConnection &set, const QString &keep)
{
    const QStringList owner = set.names(QStringLiteral(
        "SELECT RDB$OWNER_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='RDB$DATABASE'"));
    // User grantees (type 8, PUBLIC among them) other than the owner and the one kept.
    const QStringList grantees = set.names(
        QStringLiteral("SELECT DISTINCT RDB$USER FROM RDB$USER_PRIVILEGES WHERE RDB$USER_TYPE=8"));
    for (const QString &g : grantees) {
        if (g == keep || owner.contains(g) || g == QLatin1String("SYSDBA"))
            continue;
        // PUBLIC is a keyword here, not a user, so it must be written without quotes and without
        // the word USER.
        if (g == QLatin1String("PUBLIC"))
            set.run(QStringLiteral("REVOKE ALL ON ALL FROM PUBLIC"));
        else
            set.run(QStringLiteral("REVOKE ALL ON ALL FROM USER %1").arg(identifier(g)));
    }
}
} // namespace

// Takes the file name without .FDB, so it also works on the temporary file of a restore. The
// trigger is looked up first because dropping one that does not exist is an error.
void ServerAccountSets::revokeForeignRights(const QString &fileStem, const QString &keep) const
{
    SetConnection set(m_config, fileStem + QStringLiteral(".FDB"));
    revokeOthers(set, keep);
    // A set of nobody lets in only the server's administrators, whoever it belonged to before.
    if (!set.names(QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE "
                                  "RDB$TRIGGER_NAME='QCSALE_CUSTOMER_ONLY'"))
             .isEmpty())
        set.run(QStringLiteral("DROP TRIGGER QCSALE_CUSTOMER_ONLY"));
}

// Makes one customer the only one with access to a set, and may be repeated. The order matters:
// the schema is completed first, then foreign rights are removed, then each kind of object is
// granted. The name may also be the stem of a temporary file, as restore() uses it.
void ServerAccountSets::grantToCustomer(const QString &setName, const QString &user) const
{
    SetConnection set(m_config, setName + QStringLiteral(".FDB"));
    // Objects a later version adds are made here, by the owner, so that they are granted too: the
    // customer's user cannot make them when its workstation opens the set.
    SchemaUpgrade::bringUpToDate(set.db());
    revokeOthers(set, user);
    const QString to = QStringLiteral(" TO USER ") + identifier(user);
    // A system flag of NULL or 0 marks the set's own objects, so Firebird's system tables are left
    // out of the grants.
    const QString own = QStringLiteral(" WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    for (const QString &r :
         set.names(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS") + own))
        set.run(QStringLiteral("GRANT ALL ON %1").arg(identifier(r)) + to);
    // Routines inside a package are skipped here and in the function loop, because they cannot be
    // granted one by one; the right on the package covers them.
    for (const QString &p : set.names(QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM "
                                                     "RDB$PROCEDURES") +
                                      own + QStringLiteral(" AND RDB$PACKAGE_NAME IS NULL")))
        set.run(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1").arg(identifier(p)) + to);
    for (const QString &f : set.names(QStringLiteral("SELECT RDB$FUNCTION_NAME FROM "
                                                     "RDB$FUNCTIONS") +
                                      own + QStringLiteral(" AND RDB$PACKAGE_NAME IS NULL")))
        set.run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1").arg(identifier(f)) + to);
    for (const QString &k :
         set.names(QStringLiteral("SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES") + own))
        set.run(QStringLiteral("GRANT EXECUTE ON PACKAGE %1").arg(identifier(k)) + to);
    for (const QString &g :
         set.names(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS") + own))
        set.run(QStringLiteral("GRANT USAGE ON SEQUENCE %1").arg(identifier(g)) + to);
    for (const QString &x :
         set.names(QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS") + own))
        set.run(QStringLiteral("GRANT USAGE ON EXCEPTION %1").arg(identifier(x)) + to);

    // Without rights another customer could still attach and read the catalogue of the set (its
    // size, its users' names): the set refuses the connection of anyone but its customer and the
    // server's administrators.
    QStringList allowed{QuotedStr(user), QuotedStr(QStringLiteral("SYSDBA")),
                        QuotedStr(m_config.firebirdUser.trimmed().toUpper())};
    // The owner comes from the file itself, as it can differ from the configured user. Without it
    // in the list the trigger would lock the owner out.
    for (const QString &owner : set.names(QStringLiteral(
             "SELECT RDB$OWNER_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='RDB$DATABASE'")))
        allowed << QuotedStr(owner);
    allowed.removeDuplicates();
    // Has to exist before the trigger is compiled, because the trigger's body names it.
    set.run(QStringLiteral(
        "CREATE OR ALTER EXCEPTION QCSALE_FOREIGN_USER '该账套不属于这个云端客户。'"));
    // The allowed names are written into the trigger as constants. A later change of the
    // configured Firebird user therefore takes effect in a set only when the rights are granted
    // again.
    set.run(QStringLiteral("CREATE OR ALTER TRIGGER QCSALE_CUSTOMER_ONLY ACTIVE ON CONNECT AS "
                           "BEGIN IF (CURRENT_USER NOT IN (%1)) THEN EXCEPTION "
                           "QCSALE_FOREIGN_USER; END")
                .arg(allowed.join(QStringLiteral(", "))));
    set.run(QStringLiteral(
        "GRANT USAGE ON EXCEPTION QCSALE_FOREIGN_USER TO TRIGGER QCSALE_CUSTOMER_ONLY"));
}

// Builds the address gbak expects for the service manager, for example localhost/3050:service_mgr.
QString ServerAccountSets::serviceManager() const
{
    return QStringLiteral("%1/%2:service_mgr")
        .arg(m_config.firebirdHost)
        .arg(m_config.firebirdPort);
}

// Copies a database by backing it up and restoring the result under a new name, which gives a
// consistent copy even while workstations use the source. With -se the server does the work, so
// both paths must be valid for the server process. The intermediate .fbk is removed at the end.
void ServerAccountSets::gbakCopy(const QString &sourcePath, const QString &targetPath) const
{
    const QString fbk = m_config.backupDir + uniqueStem() + QStringLiteral(".fbk");
    RemoveOnExit cleanup({fbk});
    if (!QDir().mkpath(m_config.backupDir))
        throw AppError(QStringLiteral("建立备份文件夹失败：") + m_config.backupDir);
    // The option -g turns off garbage collection during the backup, which saves time because the
    // copy does not need it.
    runTool(m_config.gbakPath,
            {QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-se"), serviceManager(),
             sourcePath, fbk},
            QStringLiteral("备份账套失败："));
    // The option -c creates a database and refuses an existing file, so the copy cannot overwrite
    // another set.
    runTool(m_config.gbakPath,
            {QStringLiteral("-c"), QStringLiteral("-se"), serviceManager(), fbk, targetPath},
            QStringLiteral("还原账套副本失败："));
}

// Runs a Firebird tool to its end and throws with the given message when it does not start, takes
// longer than 30 minutes or fails. The detail holds the first lines of its output.
void ServerAccountSets::runTool(const QString &program, const QStringList &arguments,
                                const QString &failure) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tools read the login from these variables. On the command line the password would show
    // up in the system's process list.
    env.insert(QStringLiteral("ISC_USER"), m_config.firebirdUser);
    env.insert(QStringLiteral("ISC_PASSWORD"), m_config.firebirdPassword);
    process.setProcessEnvironment(env);
    // Error output is merged into the normal output, so a single readAll() also catches the
    // message that explains a failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw AppError(failure, process.errorString());
    if (!process.waitForFinished(30 * 60 * 1000)) {
        process.kill();
        // Waits for the killed process to end, because destroying a QProcess that is still running
        // is an error in Qt.
        process.waitForFinished(5000);
        throw AppError(failure, QStringLiteral("超时。"));
    }
    const QByteArray output = process.readAll();
    // After a crash the exit code means nothing, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw AppError(failure, firstLines(output));
}
