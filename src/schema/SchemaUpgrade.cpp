#include "SchemaUpgrade.h"

#include "FirebirdConnection.h"
#include "PermissionCatalogue.h"
#include "SqlStatement.h"
#include "Transaction.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace {

// Runs the statement when the catalogue lacks the object (or, for a drop, holds it).
QString catalogueGuard(const QString &catalogueTest, const QString &statement, bool when = false)
{
    QString quoted = statement;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("EXECUTE BLOCK AS BEGIN IF (%1EXISTS(%2)) THEN EXECUTE STATEMENT '%3'; "
                          "END")
        .arg(when ? QString() : QStringLiteral("NOT "), catalogueTest, quoted);
}

// Runs one statement in a transaction of its own; the engine's text on failure.
QString runCommitted(QSqlDatabase &db, const QString &statement, const QVariantList &values = {})
{
    try {
        Transaction transaction(db);
        SqlStatement::run(db, statement, values).finish();
        transaction.commit();
        return QString();
    } catch (const AppError &e) {
        return e.detail().isEmpty() ? e.message() : e.detail();
    }
}

QSet<QString> stepsDone(QSqlDatabase &db, QString *error)
{
    // Each statement stands alone: a kill between them leaves a table the next opening keeps.
    const QStringList bookkeeping{
        SchemaUpgrade::createTable(
            QStringLiteral("SCHEMA_STEPS"),
            QStringLiteral("(NAME VARCHAR(63) NOT NULL, DONE_AT TIMESTAMP)")),
        SchemaUpgrade::addPrimaryKey(QStringLiteral("SCHEMA_STEPS"), QStringLiteral("NAME")),
        SchemaUpgrade::createTable(QStringLiteral("SCHEMA_FAILURES"),
                                   QStringLiteral("(NAME VARCHAR(63) NOT NULL, "
                                                  "MEANING VARCHAR(500), "
                                                  "DETAIL BLOB SUB_TYPE TEXT, "
                                                  "REPORTED_DETAIL BLOB SUB_TYPE TEXT, "
                                                  "FAILED_AT TIMESTAMP)")),
        SchemaUpgrade::addPrimaryKey(QStringLiteral("SCHEMA_FAILURES"), QStringLiteral("NAME"))};
    for (const QString &statement : bookkeeping) {
        const QString failed = runCommitted(db, statement);
        if (!failed.isEmpty()) {
            *error = failed;
            return {};
        }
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

// The keyword search of products reads ZLSPSEARCH: per product its code, state, its place in
// the product table's own order (the record number of its row, which stays with the row through
// updates) and the eight searched columns upper-cased, cast to bytes and joined by the byte FF
// (never part of UTF-8 text, so no keyword can match across two columns). Texts up to 1000 bytes
// sit in TXT, narrow enough to scan quickly; longer ones in the blob LONGTXT. TXN is the number
// of the transaction that wrote the row last: a workstation's copy of the texts learns from it
// what other workstations changed. A trigger keeps the rows in step with ZLSPINFO in the saving
// transaction. The statements hold no ":" (the driver
// would take ":NAME" for a bound value), hence a procedure for the row and MERGE in the trigger.
SchemaStep productSearchStep()
{
    const QString columns = QStringLiteral("%1SPCODE, %1SPNAME, %1SPKG, %1SPSN, %1IMCODE, "
                                           "%1SPNOTE, %1SPPINPAI, %1SPCOLOR");
    QStringList changed{QStringLiteral("NEW.SPSTATE IS DISTINCT FROM OLD.SPSTATE")};
    for (const char *name :
         {"SPCODE", "SPNAME", "SPKG", "SPSN", "IMCODE", "SPNOTE", "SPPINPAI", "SPCOLOR"})
        changed << QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1").arg(QLatin1String(name));
    QStringList parts;
    for (const char *name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        parts << QStringLiteral("CAST(UPPER(COALESCE(%1, '')) AS VARCHAR(4000) CHARACTER SET "
                                "OCTETS)")
                     .arg(QLatin1String(name));
    return {
        QStringLiteral("PRODUCT_KEYWORD_SEARCH"),
        {SchemaUpgrade::createTable(
             QStringLiteral("ZLSPSEARCH"),
             QStringLiteral("(SPCODE VARCHAR(60) NOT NULL, SPSTATE BOOLEAN, POS BIGINT NOT NULL, "
                            "TXN BIGINT NOT NULL, TXT VARCHAR(1000) CHARACTER SET OCTETS, LONGTXT "
                            "BLOB SUB_TYPE 0)")),
         SchemaUpgrade::addPrimaryKey(QStringLiteral("ZLSPSEARCH"), QStringLiteral("SPCODE")),
         SchemaUpgrade::createIndex(QStringLiteral("IDX_ZLSPSEARCH_POS"),
                                    QStringLiteral("INDEX IDX_ZLSPSEARCH_POS ON ZLSPSEARCH (POS)")),
         SchemaUpgrade::createIndex(QStringLiteral("IDX_ZLSPSEARCH_TXN"),
                                    QStringLiteral("INDEX IDX_ZLSPSEARCH_TXN ON ZLSPSEARCH (TXN)")),
         // RDB$DB_KEY of a product row: bytes 5-8 the record number's low 32 bits (least
         // significant first), byte 3 its next 8 bits; the table is read in record number order.
         QStringLiteral(
             "CREATE OR ALTER PROCEDURE ZLSPSEARCH_ROW (DBKEY CHAR(8) CHARACTER SET OCTETS, "
             "A VARCHAR(1000), B VARCHAR(1000), C VARCHAR(1000), D VARCHAR(1000), "
             "E VARCHAR(1000), F VARCHAR(1000), G VARCHAR(1000), H VARCHAR(1000)) "
             "RETURNS (POS BIGINT, SHORTTXT VARCHAR(1000) CHARACTER SET OCTETS, "
             "LONGTXT BLOB SUB_TYPE 0) AS "
             "DECLARE T VARCHAR(32007) CHARACTER SET OCTETS; "
             "BEGIN "
             "POS = ASCII_VAL(SUBSTRING(DBKEY FROM 5 FOR 1)) "
             "+ 256 * ASCII_VAL(SUBSTRING(DBKEY FROM 6 FOR 1)) "
             "+ 65536 * ASCII_VAL(SUBSTRING(DBKEY FROM 7 FOR 1)) "
             "+ 16777216 * ASCII_VAL(SUBSTRING(DBKEY FROM 8 FOR 1)) "
             "+ 4294967296 * ASCII_VAL(SUBSTRING(DBKEY FROM 3 FOR 1)); "
             "T = %1; "
             "IF (OCTET_LENGTH(T) <= 1000) THEN SHORTTXT = T; ELSE LONGTXT = T; "
             "SUSPEND; "
             "END")
             .arg(parts.join(QStringLiteral(" || x'FF' || "))),
         // A change of other columns (prices, category) leaves the search row alone.
         QStringLiteral(
             "CREATE OR ALTER TRIGGER ZLSPINFO_SEARCH FOR ZLSPINFO ACTIVE "
             "AFTER INSERT OR UPDATE OR DELETE POSITION 100 AS "
             "BEGIN "
             "IF (DELETING) THEN DELETE FROM ZLSPSEARCH WHERE SPCODE = OLD.SPCODE; "
             "ELSE IF (INSERTING) THEN "
             "INSERT INTO ZLSPSEARCH (SPCODE, SPSTATE, POS, TXN, TXT, LONGTXT) "
             "SELECT NEW.SPCODE, NEW.SPSTATE, R.POS, CURRENT_TRANSACTION, R.SHORTTXT, R.LONGTXT "
             "FROM ZLSPSEARCH_ROW(NEW.RDB$DB_KEY, %1) R; "
             "ELSE IF (%2) THEN "
             "MERGE INTO ZLSPSEARCH S USING (SELECT R.POS, R.SHORTTXT, R.LONGTXT "
             "FROM ZLSPSEARCH_ROW(NEW.RDB$DB_KEY, %1) R) N ON S.SPCODE = OLD.SPCODE "
             "WHEN MATCHED THEN UPDATE SET SPCODE = NEW.SPCODE, SPSTATE = NEW.SPSTATE, "
             "TXN = CURRENT_TRANSACTION, TXT = N.SHORTTXT, LONGTXT = N.LONGTXT "
             "WHEN NOT MATCHED THEN INSERT (SPCODE, SPSTATE, POS, TXN, TXT, LONGTXT) "
             "VALUES (NEW.SPCODE, NEW.SPSTATE, N.POS, CURRENT_TRANSACTION, "
             "N.SHORTTXT, N.LONGTXT); "
             "END")
             .arg(columns.arg(QStringLiteral("NEW.")), changed.join(QStringLiteral(" OR "))),
         // The products saved before the trigger existed; a repeated fill starts afresh.
         QStringLiteral("EXECUTE BLOCK AS BEGIN "
                        "DELETE FROM ZLSPSEARCH; "
                        "INSERT INTO ZLSPSEARCH (SPCODE, SPSTATE, POS, TXN, TXT, LONGTXT) "
                        "SELECT P.SPCODE, P.SPSTATE, R.POS, CURRENT_TRANSACTION, R.SHORTTXT, "
                        "R.LONGTXT FROM ZLSPINFO P "
                        "CROSS JOIN ZLSPSEARCH_ROW(P.RDB$DB_KEY, %1) R; "
                        "END")
             .arg(columns.arg(QStringLiteral("P.")))},
        {SchemaUpgrade::dropTrigger(QStringLiteral("ZLSPINFO_SEARCH")),
         SchemaUpgrade::dropProcedure(QStringLiteral("ZLSPSEARCH_ROW")),
         SchemaUpgrade::dropTable(QStringLiteral("ZLSPSEARCH"))},
        QStringLiteral(
            "商品关键字快速查询没有建立：商品资料的关键字查询改为逐条查找，商品较多时会较慢。")};
}

} // namespace

namespace {

// The names an index may get: its own, then a few others for when a killed attempt left rows of
// its dead transaction that hold the first name (invisible to us, yet a duplicate to the engine).
QStringList indexNames(const QString &name)
{
    QStringList names{name};
    for (int n = 1; n <= 4; ++n)
        names << QStringLiteral("%1_%2").arg(name.left(28)).arg(n);
    return names;
}

QString anyIndexNamed(const QStringList &names)
{
    return QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('%1')")
        .arg(names.join(QStringLiteral("', '")));
}

// PSQL that runs the first statement and, when the engine refuses it, the next, and so on; the
// last one's failure is the block's. The engine refuses a taken name when the statement runs, so
// the refusal is caught here rather than at commit.
QString firstThatRuns(const QStringList &statements)
{
    const auto quoted = [](QString sql) {
        return sql.replace(QLatin1Char('\''), QStringLiteral("''"));
    };
    QString body = QStringLiteral("EXECUTE STATEMENT '%1';").arg(quoted(statements.last()));
    for (qsizetype i = statements.size() - 2; i >= 0; --i)
        body = QStringLiteral("BEGIN EXECUTE STATEMENT '%1'; WHEN ANY DO BEGIN %2 END END")
                   .arg(quoted(statements.at(i)), body);
    return body;
}

} // namespace

QString SchemaUpgrade::createIndex(const QString &index, const QString &definition)
{
    const QStringList names = indexNames(index);
    QStringList tries;
    for (const QString &name : names) {
        QString statement = QStringLiteral("CREATE %1").arg(definition);
        statement.replace(statement.indexOf(index), index.size(), name);
        tries << statement;
    }
    return QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(%1)) THEN BEGIN %2 END END")
        .arg(anyIndexNamed(names), firstThatRuns(tries));
}

QString SchemaUpgrade::createTable(const QString &table, const QString &definition)
{
    return catalogueGuard(
        QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table),
        QStringLiteral("CREATE TABLE %1 %2").arg(table, definition));
}

QString SchemaUpgrade::addPrimaryKey(const QString &table, const QString &columns)
{
    QStringList tries;
    for (const QString &name : indexNames(QStringLiteral("PK_%1").arg(table.left(28))))
        tries << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
                     .arg(table, name, columns);
    return QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM "
                          "RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = '%1' AND "
                          "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')) THEN BEGIN %2 END END")
        .arg(table, firstThatRuns(tries));
}

QString SchemaUpgrade::dropTable(const QString &table)
{
    return catalogueGuard(
        QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table),
        QStringLiteral("DROP TABLE %1").arg(table), true);
}

QString SchemaUpgrade::dropTrigger(const QString &trigger)
{
    return catalogueGuard(
        QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1'").arg(trigger),
        QStringLiteral("DROP TRIGGER %1").arg(trigger), true);
}

QString SchemaUpgrade::dropProcedure(const QString &procedure)
{
    return catalogueGuard(
        QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '%1'")
            .arg(procedure),
        QStringLiteral("DROP PROCEDURE %1").arg(procedure), true);
}

QString SchemaUpgrade::dropIndex(const QString &index)
{
    QStringList drops;
    for (const QString &name : indexNames(index))
        drops << QStringLiteral(
                     "IF (EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1')) "
                     "THEN EXECUTE STATEMENT 'DROP INDEX %1';")
                     .arg(name);
    return QStringLiteral("EXECUTE BLOCK AS BEGIN %1 END").arg(drops.join(QLatin1Char(' ')));
}

namespace {

// Failures that could not be written to the account set (its tables could not be made): told
// from memory instead.
QList<SchemaUpgrade::Failure> &unrecorded()
{
    static QList<SchemaUpgrade::Failure> list;
    return list;
}

QString meaningOf(const QString &step)
{
    if (step == SchemaUpgrade::PermissionCatalogueStep)
        return QStringLiteral("本版本新增的权限项目没有加入账套，受限的操作员仍可使用这些命令，"
                              "管理员也无法收回。");
    for (const SchemaStep &s : SchemaUpgrade::steps()) {
        if (s.name == step)
            return s.meaning;
    }
    return QString();
}

void recordFailure(QSqlDatabase &db, const SchemaUpgrade::Failure &failure)
{
    const QString error = runCommitted(
        db,
        QStringLiteral("UPDATE OR INSERT INTO SCHEMA_FAILURES (NAME, MEANING, DETAIL, FAILED_AT) "
                       "VALUES (?, ?, ?, CURRENT_TIMESTAMP) MATCHING (NAME)"),
        {failure.step, failure.meaning.left(500), failure.detail});
    if (!error.isEmpty())
        unrecorded() << failure;
}

void clearFailure(QSqlDatabase &db, const QString &step)
{
    runCommitted(db, QStringLiteral("DELETE FROM SCHEMA_FAILURES WHERE NAME = ?"), {step});
}

QString runStep(QSqlDatabase &db, const SchemaStep &step)
{
    for (const QString &statement : step.undo + step.statements) {
        const QString detail = runCommitted(db, statement);
        if (!detail.isEmpty())
            return detail;
    }
    // Another workstation may have finished the same step first: its row stands.
    return runCommitted(db,
                        QStringLiteral("UPDATE OR INSERT INTO SCHEMA_STEPS (NAME, DONE_AT) "
                                       "VALUES (?, CURRENT_TIMESTAMP) MATCHING (NAME)"),
                        {step.name});
}

} // namespace

QStringList SchemaUpgrade::bringUpToDate(QSqlDatabase &db)
{
    QStringList failed = bringUpToDate(db, steps());
    QString detail = PermissionCatalogue::bringUpToDate(db);
    // Another workstation adding the same rows at the same moment: the second try finds them.
    if (!detail.isEmpty())
        detail = PermissionCatalogue::bringUpToDate(db);
    if (detail.isEmpty()) {
        clearFailure(db, PermissionCatalogueStep);
    } else {
        qWarning("Permission catalogue not brought up to date: %s", qUtf8Printable(detail));
        recordFailure(db, {PermissionCatalogueStep, meaningOf(PermissionCatalogueStep), detail});
        failed << PermissionCatalogueStep;
    }
    return failed;
}

QStringList SchemaUpgrade::bringUpToDate(QSqlDatabase &db, const QList<SchemaStep> &list)
{
    QStringList failed;
    QString error;
    QSet<QString> done = stepsDone(db, &error);
    if (!error.isEmpty()) {
        error.clear();
        done = stepsDone(db, &error);
    }
    if (!error.isEmpty()) {
        qWarning("Account set not brought up to date: %s", qUtf8Printable(error));
        for (const SchemaStep &step : list) {
            failed << step.name;
            unrecorded() << Failure{step.name, step.meaning, error};
        }
        return failed;
    }
    for (const SchemaStep &step : list) {
        if (done.contains(step.name))
            continue;
        QString detail = runStep(db, step);
        // A killed attempt can leave rows of its dead transaction in the catalogue that block a
        // name until the engine has cleaned them up, which the failed statement itself does:
        // a second try from the undo usually gets through at once.
        if (!detail.isEmpty())
            detail = runStep(db, step);
        if (detail.isEmpty()) {
            clearFailure(db, step.name);
            continue;
        }
        qWarning("Account set step %s not done (tried again at the next opening): %s",
                 qUtf8Printable(step.name), qUtf8Printable(detail));
        recordFailure(db, {step.name, step.meaning, detail});
        failed << step.name;
    }
    return failed;
}

QList<SchemaUpgrade::Failure> SchemaUpgrade::unreportedFailures(QSqlDatabase &db)
{
    QList<Failure> list = unrecorded();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT NAME, MEANING, DETAIL FROM SCHEMA_FAILURES WHERE "
                              "REPORTED_DETAIL IS DISTINCT FROM DETAIL ORDER BY FAILED_AT"))) {
        while (q.next()) {
            const QString name = q.value(0).toString().trimmed();
            const QString meaning = q.value(1).toString().trimmed();
            list << Failure{name, meaning.isEmpty() ? meaningOf(name) : meaning,
                            q.value(2).toString()};
        }
    }
    return list;
}

void SchemaUpgrade::markReported(QSqlDatabase &db, const QList<Failure> &failures)
{
    for (const Failure &f : failures) {
        runCommitted(db,
                     QStringLiteral("UPDATE SCHEMA_FAILURES SET REPORTED_DETAIL = DETAIL WHERE "
                                    "NAME = ?"),
                     {f.step});
        unrecorded().removeIf([&](const Failure &u) { return u.step == f.step; });
    }
}

namespace {

// The year statistics read the lines of the first products of a year by their code.
SchemaStep statisticsProductIndex()
{
    return {QStringLiteral("STATS_BUSBILL_2_SPCODE"),
            {SchemaUpgrade::createIndex(
                QStringLiteral("IDX_BUSBILL_2_SPCODE"),
                QStringLiteral("INDEX IDX_BUSBILL_2_SPCODE ON BUSBILL_2 (SPCODE)"))},
            {SchemaUpgrade::dropIndex(QStringLiteral("IDX_BUSBILL_2_SPCODE"))},
            QStringLiteral("年终商品送货统计使用的索引没有建立：按年统计会较慢。")};
}

// The dashboard reads the money of twelve months and the largest debts without going through
// every note (a note's record is several kilobytes wide once read).
//
// MONTH_MONEY holds changes only: a trigger adds a row for each change of an audited note's
// receivable or an audited receipt's amount, and the money of a month is the sum of its rows.
// Nothing is ever updated there, so two workstations saving at once never wait on one another.
//
// BUSBILL_OWED holds one row per audited note whose receivable differs from the money received
// (what the receivables statistics count), with that difference: a note's row changes only with
// the note itself.
SchemaStep dashboardTotals()
{
    // yyyymm of a date.
    const auto month = [](const char *date) {
        return QStringLiteral("EXTRACT(YEAR FROM %1) * 100 + EXTRACT(MONTH FROM %1)")
            .arg(QLatin1String(date));
    };
    // Statements are prepared through QtSql, which would take ":name" for a placeholder: the
    // triggers' inserts repeat the month expression instead of naming a local variable.
    const QString noteTrigger =
        QStringLiteral(
            "CREATE OR ALTER TRIGGER BUSBILL_DASHBOARD FOR BUSBILL ACTIVE "
            "AFTER INSERT OR UPDATE OR DELETE POSITION 100 AS "
            "DECLARE old_month INTEGER; DECLARE new_month INTEGER; "
            "DECLARE old_owes BOOLEAN; DECLARE new_owes BOOLEAN; "
            "BEGIN "
            // Context variables of the missing side are null: an insert has no old row, a delete
            // no new one.
            "  IF (OLD.ISSH IS TRUE AND OLD.YSMONEY IS NOT NULL) THEN old_month = %1; "
            "  IF (NEW.ISSH IS TRUE AND NEW.YSMONEY IS NOT NULL) THEN new_month = %2; "
            "  IF (old_month IS NOT DISTINCT FROM new_month) THEN "
            "  BEGIN "
            "    IF (new_month IS NOT NULL AND OLD.YSMONEY <> NEW.YSMONEY) THEN "
            "      INSERT INTO MONTH_MONEY (YM, DELIVERED, RECEIVED) "
            "      VALUES (%2, NEW.YSMONEY - OLD.YSMONEY, 0); "
            "  END ELSE BEGIN "
            "    IF (old_month IS NOT NULL) THEN "
            "      INSERT INTO MONTH_MONEY (YM, DELIVERED, RECEIVED) "
            "      VALUES (%1, -OLD.YSMONEY, 0); "
            "    IF (new_month IS NOT NULL) THEN "
            "      INSERT INTO MONTH_MONEY (YM, DELIVERED, RECEIVED) "
            "      VALUES (%2, NEW.YSMONEY, 0); "
            "  END "
            // A null amount makes the comparison null: such a note owes nothing countable.
            "  old_owes = COALESCE(OLD.ISSH IS TRUE AND OLD.YSMONEY <> OLD.GETEDMONEY, FALSE); "
            "  new_owes = COALESCE(NEW.ISSH IS TRUE AND NEW.YSMONEY <> NEW.GETEDMONEY, FALSE); "
            "  IF (old_owes AND (NOT new_owes OR OLD.BILLCODE IS DISTINCT FROM NEW.BILLCODE)) "
            "  THEN DELETE FROM BUSBILL_OWED WHERE BILLCODE = OLD.BILLCODE; "
            "  IF (new_owes AND NOT (old_owes AND OLD.BILLCODE = NEW.BILLCODE "
            "      AND OLD.CUSCODE IS NOT DISTINCT FROM NEW.CUSCODE "
            "      AND OLD.YSMONEY - OLD.GETEDMONEY = NEW.YSMONEY - NEW.GETEDMONEY)) THEN "
            "    UPDATE OR INSERT INTO BUSBILL_OWED (BILLCODE, CUSCODE, OWED) "
            "    VALUES (NEW.BILLCODE, NEW.CUSCODE, NEW.YSMONEY - NEW.GETEDMONEY) "
            "    MATCHING (BILLCODE); "
            "END")
            .arg(month("OLD.DDATE"), month("NEW.DDATE"));
    const QString receiptTrigger =
        QStringLiteral("CREATE OR ALTER TRIGGER SKFKBILL_DASHBOARD FOR SKFKBILL ACTIVE "
                       "AFTER INSERT OR UPDATE OR DELETE POSITION 100 AS "
                       "DECLARE old_month INTEGER; DECLARE new_month INTEGER; "
                       "BEGIN "
                       "  IF (OLD.ISSH IS TRUE AND OLD.BILLMONEY IS NOT NULL) THEN old_month = %1; "
                       "  IF (NEW.ISSH IS TRUE AND NEW.BILLMONEY IS NOT NULL) THEN new_month = %2; "
                       "  IF (old_month IS NOT DISTINCT FROM new_month) THEN "
                       "  BEGIN "
                       "    IF (new_month IS NOT NULL AND OLD.BILLMONEY <> NEW.BILLMONEY) THEN "
                       "      INSERT INTO MONTH_MONEY (YM, DELIVERED, RECEIVED) "
                       "      VALUES (%2, 0, NEW.BILLMONEY - OLD.BILLMONEY); "
                       "  END ELSE BEGIN "
                       "    IF (old_month IS NOT NULL) THEN "
                       "      INSERT INTO MONTH_MONEY (YM, DELIVERED, RECEIVED) "
                       "      VALUES (%1, 0, -OLD.BILLMONEY); "
                       "    IF (new_month IS NOT NULL) THEN "
                       "      INSERT INTO MONTH_MONEY (YM, DELIVERED, RECEIVED) "
                       "      VALUES (%2, 0, NEW.BILLMONEY); "
                       "  END "
                       "END")
            .arg(month("OLD.DDATE"), month("NEW.DDATE"));
    // The fill runs in one snapshot: a change committed by another workstation after it began
    // is neither deleted nor counted here, and its trigger's row stands.
    const QString fill =
        QStringLiteral("EXECUTE BLOCK AS BEGIN "
                       "  DELETE FROM MONTH_MONEY; "
                       "  DELETE FROM BUSBILL_OWED; "
                       "  INSERT INTO MONTH_MONEY (YM, DELIVERED, RECEIVED) "
                       "    SELECT YM, SUM(DELIVERED), SUM(RECEIVED) FROM ("
                       "      SELECT %1 AS YM, YSMONEY AS DELIVERED, 0 AS RECEIVED FROM BUSBILL "
                       "      WHERE ISSH IS TRUE AND YSMONEY IS NOT NULL AND DDATE IS NOT NULL "
                       "      UNION ALL "
                       "      SELECT %1, 0, BILLMONEY FROM SKFKBILL "
                       "      WHERE ISSH IS TRUE AND BILLMONEY IS NOT NULL AND DDATE IS NOT NULL) "
                       "    GROUP BY YM; "
                       "  INSERT INTO BUSBILL_OWED (BILLCODE, CUSCODE, OWED) "
                       "    SELECT BILLCODE, CUSCODE, YSMONEY - GETEDMONEY FROM BUSBILL "
                       "    WHERE ISSH IS TRUE AND YSMONEY <> GETEDMONEY; "
                       "END")
            .arg(month("DDATE"));
    return {
        SchemaUpgrade::DashboardTotalsStep,
        {SchemaUpgrade::createTable(QStringLiteral("MONTH_MONEY"),
                                    QStringLiteral("(YM INTEGER NOT NULL, "
                                                   "DELIVERED NUMERIC(18,4) NOT NULL, "
                                                   "RECEIVED NUMERIC(18,4) NOT NULL)")),
         SchemaUpgrade::createIndex(QStringLiteral("IDX_MONTH_MONEY_YM"),
                                    QStringLiteral("INDEX IDX_MONTH_MONEY_YM ON MONTH_MONEY "
                                                   "(YM)")),
         SchemaUpgrade::createTable(QStringLiteral("BUSBILL_OWED"),
                                    QStringLiteral("(BILLCODE VARCHAR(60) NOT NULL, "
                                                   "CUSCODE VARCHAR(60), "
                                                   "OWED NUMERIC(18,4) NOT NULL)")),
         SchemaUpgrade::addPrimaryKey(QStringLiteral("BUSBILL_OWED"), QStringLiteral("BILLCODE")),
         noteTrigger, receiptTrigger, fill},
        {SchemaUpgrade::dropTrigger(QStringLiteral("BUSBILL_DASHBOARD")),
         SchemaUpgrade::dropTrigger(QStringLiteral("SKFKBILL_DASHBOARD")),
         SchemaUpgrade::dropTable(QStringLiteral("MONTH_MONEY")),
         SchemaUpgrade::dropTable(QStringLiteral("BUSBILL_OWED"))},
        QStringLiteral("首页看板的月度金额和欠款没有建立：首页改为逐张单据统计，打开会较慢。")};
}

// Operator names as wide as employee names: an employee with a long name can become an
// operator, and the notes and rows such an operator saves keep the name whole. The engine
// refuses to widen a column of a unique constraint, so the constraint on the login name is
// dropped and made again around the change. Every statement looks at the catalogue first: a
// kill between two of them leaves a set the next opening finishes, and a set made with the wide
// columns changes nothing.
SchemaStep wideOperatorNames()
{
    // The width this step gives, whatever later versions make of FieldLengths.
    const QString width = QStringLiteral("200");
    const auto narrow = [&](const char *table, const char *column) {
        return QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
                              "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE "
                              "rf.RDB$RELATION_NAME = '%1' AND rf.RDB$FIELD_NAME = '%2' AND "
                              "f.RDB$CHARACTER_LENGTH < %3")
            .arg(QLatin1String(table), QLatin1String(column), width);
    };
    const auto widen = [&](const char *table, const char *column) {
        return catalogueGuard(narrow(table, column),
                              QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)")
                                  .arg(QLatin1String(table), QLatin1String(column), width),
                              true);
    };
    // One block, so one transaction: no other workstation ever sees the login name without its
    // constraint, and a kill leaves either the narrow column with it or the wide one with it.
    QStringList statements{
        QStringLiteral(
            "EXECUTE BLOCK AS BEGIN IF (EXISTS(%1)) THEN BEGIN "
            "IF (EXISTS(SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
            "'UQ_ZLUSERINFO_USERNAME')) THEN "
            "EXECUTE STATEMENT 'ALTER TABLE ZLUSERINFO DROP CONSTRAINT UQ_ZLUSERINFO_USERNAME'; "
            "EXECUTE STATEMENT 'ALTER TABLE ZLUSERINFO ALTER COLUMN USERNAME TYPE VARCHAR(%2)'; "
            "EXECUTE STATEMENT 'ALTER TABLE ZLUSERINFO ADD CONSTRAINT UQ_ZLUSERINFO_USERNAME "
            "UNIQUE (USERNAME)'; "
            "END END")
            .arg(narrow("ZLUSERINFO", "USERNAME"), width)};
    for (const char *table : {"ZLSPINFO", "ZLCUSTOM", "ZLEMPLOYEE", "BUSBILL", "SKFKBILL"})
        statements << widen(table, "OPERMAN");
    for (const char *table : {"BUSBILL", "SKFKBILL"})
        statements << widen(table, "SHMAN");
    return {QStringLiteral("WIDE_OPERATOR_NAMES"),
            statements,
            {},
            QStringLiteral("操作员名称没有加宽：名称超过 100 个字的职员不能设为操作员。")};
}

} // namespace

const QString SchemaUpgrade::DashboardTotalsStep = QStringLiteral("DASHBOARD_TOTALS");
const QString SchemaUpgrade::PermissionCatalogueStep = QStringLiteral("PERMISSION_CATALOGUE");

const QList<SchemaStep> &SchemaUpgrade::steps()
{
    // Append new steps at the end; a shipped step is never changed (account sets that ran it
    // would not run it again), a correction is a step of its own.
    static const QList<SchemaStep> list{
        // Product keyword search: one narrow row per product holding its searched columns
        // upper-cased as bytes, scanned instead of the wide product rows (ProductService).
        productSearchStep(),
        // Statistics and the home page's dashboard: the product index of the year statistics,
        // the money of each month and what each note still owes, kept by triggers.
        statisticsProductIndex(),
        dashboardTotals(),
        // Operator names as wide as employee names.
        wideOperatorNames(),
    };
    return list;
}
