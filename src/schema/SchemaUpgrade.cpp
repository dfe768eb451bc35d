#include "SchemaUpgrade.h"

#include "FirebirdConnection.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace {

QString catalogueGuard(const QString &catalogueTest, const QString &statement)
{
    QString quoted = statement;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(%1)) THEN EXECUTE STATEMENT '%2'; "
                          "END")
        .arg(catalogueTest, quoted);
}

// Runs one statement in a transaction of its own; the driver's text on failure.
QString runCommitted(QSqlDatabase &db, const QString &statement, const QVariantList &values = {})
{
    if (!db.transaction())
        return FirebirdConnection::errorText(db.lastError());
    QSqlQuery query(db);
    bool ok = query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!ok || !query.exec()) {
        const QString detail = FirebirdConnection::errorText(query.lastError());
        query.finish();
        db.rollback();
        return detail;
    }
    query.finish();
    if (!db.commit()) {
        const QString detail = FirebirdConnection::errorText(db.lastError());
        db.rollback();
        return detail;
    }
    return QString();
}

QSet<QString> stepsDone(QSqlDatabase &db, QString *error)
{
    const QString table = QStringLiteral("SCHEMA_STEPS");
    const QString created = runCommitted(
        db, SchemaUpgrade::createTable(table, QStringLiteral("(NAME VARCHAR(63) NOT NULL PRIMARY "
                                                             "KEY, DONE_AT TIMESTAMP)")));
    if (!created.isEmpty()) {
        *error = created;
        return {};
    }
    QSet<QString> done;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT NAME FROM SCHEMA_STEPS"))) {
        *error = FirebirdConnection::errorText(query.lastError());
        return {};
    }
    while (query.next())
        done.insert(query.value(0).toString().trimmed());
    return done;
}

} // namespace

QString SchemaUpgrade::createIndex(const QString &index, const QString &definition)
{
    return catalogueGuard(
        QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'").arg(index),
        QStringLiteral("CREATE %1").arg(definition));
}

QString SchemaUpgrade::createTable(const QString &table, const QString &definition)
{
    return catalogueGuard(
        QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table),
        QStringLiteral("CREATE TABLE %1 %2").arg(table, definition));
}

QStringList SchemaUpgrade::bringUpToDate(QSqlDatabase &db)
{
    return bringUpToDate(db, steps());
}

QStringList SchemaUpgrade::bringUpToDate(QSqlDatabase &db, const QList<SchemaStep> &list)
{
    QStringList failed;
    QString error;
    const QSet<QString> done = stepsDone(db, &error);
    if (!error.isEmpty()) {
        qWarning("Account set not brought up to date: %s", qUtf8Printable(error));
        for (const SchemaStep &step : list)
            failed << step.name;
        return failed;
    }
    for (const SchemaStep &step : list) {
        if (done.contains(step.name))
            continue;
        QString detail;
        for (const QString &statement : step.statements) {
            detail = runCommitted(db, statement);
            if (!detail.isEmpty())
                break;
        }
        if (detail.isEmpty()) {
            // Another workstation may have finished the same step first: its row stands.
            detail =
                runCommitted(db,
                             QStringLiteral("UPDATE OR INSERT INTO SCHEMA_STEPS (NAME, DONE_AT) "
                                            "VALUES (?, CURRENT_TIMESTAMP) MATCHING (NAME)"),
                             {step.name});
        }
        if (!detail.isEmpty()) {
            qWarning("Account set step %s not done (tried again at the next opening): %s",
                     qUtf8Printable(step.name), qUtf8Printable(detail));
            failed << step.name;
        }
    }
    return failed;
}

const QList<SchemaStep> &SchemaUpgrade::steps()
{
    // Append new steps at the end; a shipped step is never changed (account sets that ran it
    // would not run it again), a correction is a step of its own.
    static const QList<SchemaStep> list{};
    return list;
}
