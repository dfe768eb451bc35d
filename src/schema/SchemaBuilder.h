#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QSqlDatabase;

struct FirebirdTarget;

// Builds the databases of the program from the SQL scripts compiled into this library: the
// template account set (tables and initial rows) and the management database of account sets.
class SchemaBuilder
{
public:
    static const QString AccountSetScript;
    static const QString AccountSetSeedScript;
    static const QString ManagementDatabaseScript;

    // Creates a new account set with all tables, the administrator, the permission catalogue,
    // the company row, the preset lookup entries and the default print templates.
    static void createAccountSet(const FirebirdTarget &target);
    // Brings an existing account set file (the template new sets are copied from) up to the
    // schema of this release. Returns the names of the steps that failed; throws AppError when
    // the file cannot be opened.
    static QStringList upgradeAccountSet(const FirebirdTarget &target);
    // Creates a new management database with its catalogue table of account sets.
    static void createManagementDatabase(const FirebirdTarget &target);
    // Creates the database file and runs the scripts in order, each in one transaction. On any
    // failure a newly created local file is deleted again and AppError is thrown; an existing
    // file is left untouched. `seed` (optional) writes further rows after the scripts, in one more
    // transaction; `after` (optional) runs last, outside any transaction of the builder.
    static void createFromScripts(const FirebirdTarget &target, const QStringList &scriptPaths,
                                  const std::function<void(QSqlDatabase &)> &seed = {},
                                  const std::function<void(QSqlDatabase &)> &after = {});
    // The statements of a script (a resource or a file): a statement ends with a line that ends
    // in ';'; lines starting with "--" are comments. Throws AppError when it cannot be read.
    static QStringList statements(const QString &scriptPath);
};
