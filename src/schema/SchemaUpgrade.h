#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// Database objects added after account sets were first shipped (indexes, search tables, totals
// kept by triggers), and the permission catalogue's later rows. An account set gets every step it
// lacks when it is opened, a new one when it is created; the names of the steps done are kept in
// the account set's table SCHEMA_STEPS.
//
// A step's statements run one by one, each committed on its own (Firebird uses a new object
// only after the transaction that made it has committed), and the step is recorded after the
// last one. A step not recorded as done first removes whatever an earlier attempt left (its
// `undo` statements, each looking in the catalogue first), so an attempt cut short by a kill or a
// power cut at any statement is finished from scratch at the next opening. The objects of a
// step hold nothing that cannot be built again from the books (search rows, totals, indexes).
struct SchemaStep
{
    QString name;
    QStringList statements;
    // Run before the statements when the step is not recorded as done.
    QStringList undo;
    // What the program lacks while the step is not done, for the administrator.
    QString meaning;
};

class SchemaUpgrade
{
public:
    // A step that could not be done at an opening.
    struct Failure
    {
        QString step;
        QString meaning;
        QString detail;
    };

    // The step after which the dashboard's totals are kept by triggers.
    static const QString DashboardTotalsStep;
    // The name under which a failed update of the permission catalogue is recorded.
    static const QString PermissionCatalogueStep;

    // Every step, in the order they run. Names never change once shipped.
    static const QList<SchemaStep> &steps();

    // Runs the steps the open account set lacks, then adds the catalogue rows it lacks. A
    // statement that fails is rolled back and the rest still run: the program works without the
    // step (slower) and tries again at the next opening, for example when another workstation held
    // the table. A failure is recorded in SCHEMA_FAILURES until the step succeeds, for the
    // administrator to be told once (`unreportedFailures`). Returns the names of the steps that
    // failed.
    static QStringList bringUpToDate(QSqlDatabase &db);
    // Runs the given steps instead of the shipped ones (for tests).
    static QStringList bringUpToDate(QSqlDatabase &db, const QList<SchemaStep> &steps);

    // The recorded failures the administrator has not been told of, and marking them told. A
    // step that fails again with another text is told again.
    static QList<Failure> unreportedFailures(QSqlDatabase &db);
    static void markReported(QSqlDatabase &db, const QList<Failure> &failures);

    // Statements for a step: each creates its object only when the catalogue lacks it. An index
    // whose name is held by what a killed attempt left gets one of a few other names.
    static QString createIndex(const QString &index, const QString &definition);
    static QString createTable(const QString &table, const QString &definition);
    // Gives the table its primary key when it has none, named PK_<table> or, when a killed attempt
    // left that name held, one of a few others: a name the engine picks itself (RDB$PRIMARYn) met
    // such a remnant at every opening.
    static QString addPrimaryKey(const QString &table, const QString &columns);
    // Statements for a step's undo: each drops its object only when the catalogue has it.
    static QString dropTable(const QString &table);
    static QString dropTrigger(const QString &trigger);
    static QString dropProcedure(const QString &procedure);
    static QString dropIndex(const QString &index);
};
