#include "SchemaBuilder.h"

#include "AppError.h"
#include "DefaultReports.h"
#include "FirebirdConnection.h"
#include "FirebirdDatabaseFile.h"
#include "SchemaUpgrade.h"
#include "Transaction.h"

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
    // The macro declares a function and so must be expanded outside any namespace, which is why
    // this helper stands apart from the anonymous one below.
    Q_INIT_RESOURCE(schema);
}

const QString SchemaBuilder::AccountSetScript = QStringLiteral(":/schema/AccountSet.sql");
const QString SchemaBuilder::AccountSetSeedScript = QStringLiteral(":/schema/AccountSetSeed.sql");
const QString SchemaBuilder::ManagementDatabaseScript =
    QStringLiteral(":/schema/ManagementDatabase.sql");

namespace {

const QString BuildFailed = QStringLiteral("建立数据库结构失败。");

// QtSql keeps connections by name for the whole process, so each build gets its own: suffix 0,
// then 1. Only uniqueness matters, hence the relaxed increment.
QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qcsale-schema-builder-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Runs the work as one transaction; any failure is reported as a failed build, with the engine's
// text (or the failure's own message) as its detail.
void inTransaction(QSqlDatabase &db, const std::function<void()> &work)
{
    try {
        Transaction tr(db);
        work();
        tr.commit();
    } catch (const AppError &e) {
        throw AppError(BuildFailed, e.detail().isEmpty() ? e.message() : e.detail());
    }
}

void runScript(QSqlDatabase &db, const QStringList &statements)
{
    inTransaction(db, [&] {
        for (const QString &statement : statements) {
            // DDL and seed rows as written in the script: nothing of a user's is in them.
            QSqlQuery query(db);
            if (!query.exec(statement))
                throw DatabaseError(query.lastError());
        }
    });
}

void runScripts(const QString &connectionName, const FirebirdTarget &target,
                const std::vector<QStringList> &scripts,
                const std::function<void(QSqlDatabase &)> &seed,
                const std::function<void(QSqlDatabase &)> &after)
{
    QSqlDatabase db = FirebirdConnection::open(connectionName, target);
    for (const QStringList &statements : scripts)
        runScript(db, statements);
    if (seed)
        inTransaction(db, [&] { seed(db); });
    if (after)
        after(db);
}

} // namespace

void SchemaBuilder::createAccountSet(const FirebirdTarget &target)
{
    createFromScripts(
        target, {AccountSetScript, AccountSetSeedScript},
        [](QSqlDatabase &db) { DefaultReports::insertInto(db); },
        [](QSqlDatabase &db) {
            // A new account set starts with every later object too.
            const QStringList failed = SchemaUpgrade::bringUpToDate(db);
            if (!failed.isEmpty())
                throw AppError(BuildFailed, failed.join(QLatin1Char(',')));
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
                                      const std::function<void(QSqlDatabase &)> &seed,
                                      const std::function<void(QSqlDatabase &)> &after)
{
    // Read every script before the file exists, so that a missing script leaves nothing behind.
    std::vector<QStringList> scripts;
    for (const QString &path : scriptPaths)
        scripts.push_back(statements(path));

    FirebirdDatabaseFile::create(target);
    const QString connectionName = newConnectionName();
    try {
        runScripts(connectionName, target, scripts, seed, after);
    } catch (const AppError &error) {
        FirebirdConnection::close(connectionName);
        // A half-built database must not stay behind: it would pass for a valid one later.
        if (target.isEmbedded())
            QFile::remove(target.database);
        throw AppError(error.message().isEmpty() ? BuildFailed : error.message(), error.detail());
    }
    FirebirdConnection::close(connectionName);
}

// Works by line, not by SQL syntax: a ';' in the middle of a line, or one followed by a comment,
// does not end the statement.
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
            // Trailing blanks go first so that the next chop hits the semicolon: "A INT);  "
            // becomes "A INT);" and then "A INT)".
            while (!withoutEnd.isEmpty() && withoutEnd.back().isSpace())
                withoutEnd.chop(1);
            withoutEnd.chop(1);
            current << withoutEnd;
            flush();
        } else {
            current << line;
        }
    }
    // Picks up a last statement that has no closing ';'.
    flush();
    return result;
}
