#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// Database objects added after account sets were first shipped (indexes, search tables, totals
// kept by triggers). An account set gets every step it lacks when it is opened, a new one when it
// is created; the names of the steps done are kept in the account set's table SCHEMA_STEPS.
//
// A step's statements run one by one, each committed on its own (Firebird uses a new object
// only after the transaction that made it has committed), and the step is recorded after the
// last one. A step cut short runs again from its first statement at the next opening, so every
// statement must be safe to run twice: CREATE OR ALTER for triggers and procedures, an
// EXECUTE BLOCK that looks in the catalogue first for indexes and tables (`createIndex` and
// `createTable` write those), and a fill that first deletes what an earlier attempt left.
struct SchemaStep
{
    QString name;
    QStringList statements;
};

class SchemaUpgrade
{
public:
    // The step after which the dashboard's totals are kept by triggers.
    static const QString DashboardTotalsStep;

    // Every step, in the order they run. Names never change once shipped.
    static const QList<SchemaStep> &steps();

    // Runs the steps the open account set lacks. A statement that fails is rolled back, its step
    // is logged as not done and the rest still run: the program works without it (slower) and tries
    // again at the next opening, for example when another workstation held the table. Returns the
    // names of the steps that failed.
    static QStringList bringUpToDate(QSqlDatabase &db);
    // Runs the given steps instead of the shipped ones (for tests).
    static QStringList bringUpToDate(QSqlDatabase &db, const QList<SchemaStep> &steps);

    // Statements for a step: each creates its object only when the catalogue lacks it.
    static QString createIndex(const QString &index, const QString &definition);
    static QString createTable(const QString &table, const QString &definition);
};
