#include "SchemaBuilder.h"

#include "AppError.h"
#include "DefaultReports.h"
#include "FirebirdConnection.h"
#include "FirebirdDatabaseFile.h"
#include "SchemaUpgrade.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

// The resource initialiser lives in this static library; referencing it keeps the linker from
// dropping the scripts.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(schema);
}

const QString SchemaBuilder::AccountSetScript = QStringLiteral(":/schema/AccountSet.sql");
const QString SchemaBuilder::AccountSetSeedScript = QStringLiteral(":/schema/AccountSetSeed.sql");
const QString SchemaBuilder::ManagementDatabaseScript =
    QStringLiteral(":/schema/ManagementDatabase.sql");

namespace {

const QString BuildFailed = QStringLiteral("建立数据库结构失败。");

QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qcsale-schema-builder-%1").arg(counter.fetchAndAddRelaxed(1));
}

void runScript(QSqlDatabase &db, const QStringList &statements)
{
    if (!db.transaction())
        throw AppError(BuildFailed, FirebirdConnection::errorText(db.lastError()));
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            const QString detail = FirebirdConnection::errorText(query.lastError());
            query.finish();
            db.rollback();
            throw AppError(BuildFailed, detail);
        }
    }
    if (!db.commit())
        throw AppError(BuildFailed, FirebirdConnection::errorText(db.lastError()));
}

void runScripts(const QString &connectionName, const FirebirdTarget &target,
                const std::vector<QStringList> &scripts,
                const std::function<void(QSqlDatabase &)> &seed)
{
    QSqlDatabase db = FirebirdConnection::open(connectionName, target);
    for (const QStringList &statements : scripts)
        runScript(db, statements);
    if (!seed)
        return;
    if (!db.transaction())
        throw AppError(BuildFailed, FirebirdConnection::errorText(db.lastError()));
    try {
        seed(db);
    } catch (const AppError &) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw AppError(BuildFailed, FirebirdConnection::errorText(db.lastError()));
}

} // namespace

void SchemaBuilder::createAccountSet(const FirebirdTarget &target)
{
    createFromScripts(target, {AccountSetScript, AccountSetSeedScript}, [](QSqlDatabase &db) {
        DefaultReports::insertInto(db);
        // A new account set starts with every later object too.
        if (!db.commit())
            throw AppError(BuildFailed, FirebirdConnection::errorText(db.lastError()));
        const QStringList failed = SchemaUpgrade::bringUpToDate(db);
        if (!failed.isEmpty())
            throw AppError(BuildFailed, failed.join(QLatin1Char(',')));
        if (!db.transaction())
            throw AppError(BuildFailed, FirebirdConnection::errorText(db.lastError()));
    });
}

QStringList SchemaBuilder::upgradeAccountSet(const FirebirdTarget &target)
{
    const QString connectionName = newConnectionName();
    QStringList failed;
    {
        QSqlDatabase db = FirebirdConnection::open(connectionName, target);
        failed = SchemaUpgrade::bringUpToDate(db);
    }
    FirebirdConnection::close(connectionName);
    return failed;
}

void SchemaBuilder::createManagementDatabase(const FirebirdTarget &target)
{
    createFromScripts(target, {ManagementDatabaseScript});
}

void SchemaBuilder::createFromScripts(const FirebirdTarget &target, const QStringList &scriptPaths,
                                      const std::function<void(QSqlDatabase &)> &seed)
{
    // Read every script before the file exists, so that a missing script leaves nothing behind.
    std::vector<QStringList> scripts;
    for (const QString &path : scriptPaths)
        scripts.push_back(statements(path));

    FirebirdDatabaseFile::create(target);
    const QString connectionName = newConnectionName();
    try {
        runScripts(connectionName, target, scripts, seed);
    } catch (const AppError &error) {
        FirebirdConnection::close(connectionName);
        // A half-built database must not stay behind: it would pass for a valid one later.
        if (target.isEmbedded())
            QFile::remove(target.database);
        throw AppError(error.message().isEmpty() ? BuildFailed : error.message(), error.detail());
    }
    FirebirdConnection::close(connectionName);
}

QStringList SchemaBuilder::statements(const QString &scriptPath)
{
    initSchemaResources();
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AppError(QStringLiteral("读取数据库脚本失败。"), scriptPath);
    const QString text = QString::fromUtf8(file.readAll());

    QStringList result;
    QStringList current;
    const auto flush = [&] {
        const QString statement = current.join(QLatin1Char('\n')).trimmed();
        if (!statement.isEmpty())
            result << statement;
        current.clear();
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        if (trimmed.endsWith(QLatin1Char(';'))) {
            QString withoutEnd = line;
            while (!withoutEnd.isEmpty() && withoutEnd.back().isSpace())
                withoutEnd.chop(1);
            withoutEnd.chop(1);
            current << withoutEnd;
            flush();
        } else {
            current << line;
        }
    }
    flush();
    return result;
}
