/*
 * Checks the databases that SchemaBuilder creates and SchemaUpgrade brings up to date, largely by
 * reading Firebird's own system tables. initTestCase creates one account set and one management
 * database in a temporary folder and opens both under fixed connection names, which most tests
 * share. Tests that change the shared databases roll back or clean up after themselves;
 * directRowsInBlocks instead commits its rows under codes of its own. Upgrade tests build older
 * sets from the first release's scripts in separate files. The rest covers values on the QtSql and
 * direct paths, the permission catalogue, script splitting and failed creation or opening.
 */
#include "AppError.h"
#include "DirectTransaction.h"
#include "FieldLengths.h"
#include "FirebirdConnection.h"
#include "PermissionCatalogue.h"
#include "SchemaBuilder.h"
#include "SchemaUpgrade.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString AccountConnection = QStringLiteral("tst-account-set");
const QString ManagementConnection = QStringLiteral("tst-management");

// The same spelling serves both sides of the column test: the expected lists and the text rebuilt
// from the system tables.
QString vc(int length)
{
    return QStringLiteral("VARCHAR(%1)").arg(length);
}
const QString Integer = QStringLiteral("INTEGER");
// Identity columns are NOT NULL by nature.
const QString Identity = QStringLiteral("INTEGER IDENTITY NOT NULL");
const QString Decimal = QStringLiteral("NUMERIC(18,4)");
const QString Boolean = QStringLiteral("BOOLEAN");
const QString Date = QStringLiteral("DATE");
const QString Binary = QStringLiteral("BLOB BINARY");

QString required(const QString &type)
{
    return type + QStringLiteral(" NOT NULL");
}

// "NAME TYPE" lines of a table, in column order.
using Columns = QList<QPair<QString, QString>>;
// Turns a pair such as CLASSID and INTEGER into the line "CLASSID INTEGER", so that a mismatch
// reads as plain text in the test's output.
QStringList describe(const Columns &columns)
{
    QStringList lines;
    for (const auto &column : columns)
        lines << column.first + QLatin1Char(' ') + column.second;
    return lines;
}

// Gives the prefix with the numbers 1 to 5, for example SPFIELD1 to SPFIELD5, all of the same
// width. Callers append them last because the column order is compared too.
Columns spares(const QString &prefix)
{
    Columns columns;
    for (int i = 1; i <= 5; ++i)
        columns << qMakePair(prefix + QString::number(i), vc(FieldLengths::Spare));
    return columns;
}

// An error is only logged, and the query comes back without rows; the caller notices through its
// own check of the result.
QSqlQuery run(const QString &connection, const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(connection));
    if (!query.exec(sql))
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

// Returns the first column of every row as text. A failed statement gives an empty list, so a
// broken query differs from a count of 0, which gives a list with one element.
QStringList column(const QString &connection, const QString &sql)
{
    QSqlQuery query = run(connection, sql);
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// Opening with WriteOnly empties an existing file, and the QFile destructor closes it, so the
// content can be read back when the function returns. A QVERIFY failing here ends this helper, not
// the test that called it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private:
    // Removed with its content when the test object goes; cleanupTestCase closes the two shared
    // connections before that.
    QTemporaryDir m_dir;
    FirebirdTarget target(const QString &fileName) const
    {
        FirebirdTarget t;
        t.database = m_dir.filePath(fileName);
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Exceptions must not escape into QtTest, so they become a failure with the full text. A
        // failure here skips the remaining tests, which could not work without the two databases.
        try {
            SchemaBuilder::createAccountSet(target(QStringLiteral("qcSale.FDB")));
            SchemaBuilder::createManagementDatabase(target(QStringLiteral("MUTILDB.FDB")));
            FirebirdConnection::open(AccountConnection, target(QStringLiteral("qcSale.FDB")));
            FirebirdConnection::open(ManagementConnection, target(QStringLiteral("MUTILDB.FDB")));
        } catch (const AppError &error) {
            QFAIL(qPrintable(error.fullText()));
        }
    }

    void cleanupTestCase()
    {
        FirebirdConnection::close(AccountConnection);
        FirebirdConnection::close(ManagementConnection);
    }

    // The name of each row is the table to inspect: the test reads it back through
    // currentDataTag(), so it has to be spelled as Firebird stores it, in capitals. The expected
    // list holds the columns in their physical order.
    void tablesHaveExactlyTheirColumnsInOrder_data()
    {
        using namespace FieldLengths;
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QStringList>("expected");
        const QString a = AccountConnection;
        // Input and change times are text columns, not timestamps, and recur in several tables
        // with the same width; the pairs keep those tables in step.
        const QPair<QString, QString> inputDate{QStringLiteral("INPUTDATE"), vc(DateTimeText)};
        const QPair<QString, QString> lastDate{QStringLiteral("LASTDATE"), vc(DateTimeText)};
        const QPair<QString, QString> operMan{QStringLiteral("OPERMAN"), vc(Operator)};

        QTest::newRow("ZLSPINFO") << a
                                  << describe(Columns{{"SPCODE", required(vc(Code))},
                                                      {"SPNAME", vc(Name)},
                                                      {"SPPINPAI", vc(Name)},
                                                      {"SPCOLOR", vc(Name)},
                                                      {"SPKG", vc(Name)},
                                                      {"SPSN", vc(Code)},
                                                      {"CLASSID", Integer},
                                                      {"SPDW", vc(Name)},
                                                      {"SPINPRICE", Decimal},
                                                      {"SPOUTPRICE", Decimal},
                                                      {"SPNOTE", vc(Note)},
                                                      inputDate,
                                                      lastDate,
                                                      operMan,
                                                      {"SPSTATE", Boolean},
                                                      {"SPLOW", Decimal},
                                                      {"SPHI", Decimal},
                                                      {"IMCODE", vc(Name)}} +
                                              spares("SPFIELD"));
        QTest::newRow("ZLCUSTOM") << a
                                  << describe(Columns{{"CUSCODE", required(vc(Code))},
                                                      {"CUSNAME", vc(Name)},
                                                      {"CUSADDR", vc(Address)},
                                                      {"CUSPHONE", vc(Phone)},
                                                      {"CUSEMAIL", vc(Email)},
                                                      {"CUSURL", vc(Url)},
                                                      {"CUSFAX", vc(Phone)},
                                                      {"CUSNOTE", vc(Note)},
                                                      {"CUSBANK", vc(ShortText)},
                                                      {"CUSACCNO", vc(ShortText)},
                                                      {"CUSTAXNO", vc(ShortText)},
                                                      {"CUSSTATE", Boolean},
                                                      inputDate,
                                                      lastDate,
                                                      operMan,
                                                      {"YSMONEY", Decimal},
                                                      {"YFMONEY", Decimal},
                                                      {"CLASSID", Integer},
                                                      {"CUSMAN", vc(Name)},
                                                      {"IMCODE", vc(Name)}} +
                                              spares("CUSFIELD"));
        // EMPCODE may be NULL here, unlike SPCODE and CUSCODE, although codesAreUnique expects a
        // second row with the same code to be refused.
        QTest::newRow("ZLEMPLOYEE") << a
                                    << describe(Columns{{"EMPCODE", vc(Code)},
                                                        {"EMPNAME", vc(Name)},
                                                        {"EMPSEX", vc(ShortText)},
                                                        {"EMPPHONE", vc(Phone)},
                                                        {"EMPADDR", vc(Address)},
                                                        {"EMPINDATE", Date},
                                                        {"EMPNOTE", vc(Note)},
                                                        {"EMPSTATE", Boolean},
                                                        operMan,
                                                        {"CLASSID", Integer},
                                                        {"IMCODE", vc(Name)},
                                                        inputDate,
                                                        lastDate});
        // The three category tables are identical, which lets them share one expectation. PARENTID
        // has no NOT NULL, and ID numbers itself.
        const Columns classTable{{"ID", Identity}, {"PARENTID", Integer}, {"CLASSNAME", vc(Name)}};
        QTest::newRow("ZLSPCLASS") << a << describe(classTable);
        QTest::newRow("ZLCUSTOMCLASS") << a << describe(classTable);
        QTest::newRow("ZLEMPLOYEECLASS") << a << describe(classTable);
        QTest::newRow("ZLTYPE")
            << a << describe(Columns{{"ID", Identity}, {"TYPENAME", vc(Name)}, {"TYPE", Integer}});
        QTest::newRow("BUSBILL") << a
                                 << describe(Columns{{"BILLCODE", required(vc(Code))},
                                                     {"DDATE", Date},
                                                     {"BILLMAN", vc(Name)},
                                                     {"CUSCODE", vc(Code)},
                                                     {"CUSNAME", vc(Name)},
                                                     {"CUSADDR", vc(Address)},
                                                     {"CUSPHONE", vc(Phone)},
                                                     {"CUSMAN", vc(Name)},
                                                     {"DBILLCODE", vc(Code)},
                                                     {"BILLMONEY", Decimal},
                                                     {"BILLQTY", Decimal},
                                                     {"YHMONEY", Decimal},
                                                     {"YSMONEY", Decimal},
                                                     {"GETEDMONEY", Decimal},
                                                     {"BILLNOTE", vc(Note)},
                                                     {"ISSH", Boolean},
                                                     {"ISPRINT", Boolean},
                                                     operMan,
                                                     inputDate,
                                                     lastDate,
                                                     {"FPCODE", vc(Code)},
                                                     {"SHMAN", vc(Operator)},
                                                     {"MONEYTYPE", vc(Name)},
                                                     {"SHTYPE", vc(Name)},
                                                     {"WLMONEY", Decimal},
                                                     {"BILLTYPE", vc(Code)},
                                                     {"ISOVER", Boolean},
                                                     {"MYBILLCODE", vc(Code)},
                                                     {"CARNO", vc(Name)}} +
                                             spares("FIELD"));
        // BILLCODE repeats over the lines of one note (directRowsInBlocks stores many rows under
        // one code), so unlike in BUSBILL it is an ordinary nullable column.
        QTest::newRow("BUSBILL_2") << a
                                   << describe(Columns{{"BILLCODE", vc(Code)},
                                                       {"SPCODE", vc(Code)},
                                                       {"SPNAME", vc(Name)},
                                                       {"SPKG", vc(Name)},
                                                       {"SPDW", vc(Name)},
                                                       {"SPPINPAI", vc(Name)},
                                                       {"SPCOLOR", vc(Name)},
                                                       {"SPSN", vc(Code)},
                                                       {"SPPRICE", Decimal},
                                                       {"SPQTY", Decimal},
                                                       {"JK", Decimal},
                                                       {"JKPRICE", Decimal},
                                                       {"SPMONEY", Decimal},
                                                       {"SH", Integer},
                                                       {"SPNOTE", vc(Note)},
                                                       {"SPINPRICE", Decimal},
                                                       {"SPINMONEY", Decimal}} +
                                               spares("FIELD"));
        QTest::newRow("SKFKBILL") << a
                                  << describe(Columns{{"BILLCODE", required(vc(Code))},
                                                      {"DDATE", Date},
                                                      {"SKMAN", vc(Name)},
                                                      {"UNITCODE", vc(Code)},
                                                      {"UNITNAME", vc(Name)},
                                                      {"BILLTYPE", vc(Code)},
                                                      {"BUSBILLCODE", vc(Code)},
                                                      {"BILLMONEY", Decimal},
                                                      inputDate,
                                                      lastDate,
                                                      {"ISSH", Boolean},
                                                      {"SHMAN", vc(Operator)},
                                                      operMan,
                                                      {"BILLNOTE", vc(Note)}} +
                                              spares("SKFIELD"));
        QTest::newRow("ZLUSERINFO") << a
                                    << describe(Columns{{"USERNAME", required(vc(Operator))},
                                                        {"USERPASSWORD", vc(Password)},
                                                        {"USERNOTE", vc(UserNote)},
                                                        {"USESTATE", Integer},
                                                        {"USERWENTI", vc(ShortText)},
                                                        {"USERDAAN", vc(Password)},
                                                        {"USERCODE", required(vc(UserCode))}});
        // ZLUSERMODULE repeats these columns between USERCODE and CANPOP, so a catalogue entry can
        // be copied for an operator by a plain INSERT from SELECT, as firstReleaseSet does.
        const Columns catalogue{{"MAINKEY", Integer},
                                {"UPKEY", Integer},
                                {"MODULEENNAME", vc(Identifier)},
                                {"MODULECHNAME", vc(Name)},
                                {"IFFORM", Integer}};
        QTest::newRow("ZLFUNMODULE") << a << describe(catalogue);
        QTest::newRow("ZLUSERMODULE") << a
                                      << describe(Columns{{"USERCODE", vc(UserCode)}} + catalogue +
                                                  Columns{{"CANPOP", Integer}});
        QTest::newRow("ZLCOMPANY") << a
                                   << describe(Columns{{"COMPANYNAME", required(vc(Name))},
                                                       {"COMPANYMAN", vc(Name)},
                                                       {"COMPANYADDR", vc(Address)},
                                                       {"COMPANYPHONE", vc(Phone)},
                                                       {"COMPANYFAX", vc(Phone)},
                                                       {"COMPANYEMAIL", vc(Email)},
                                                       {"COMPANYURL", vc(Url)},
                                                       {"COMPANYYB", vc(Code)},
                                                       {"COMPANYNOTE", vc(Note)}});
        QTest::newRow("REPORTS") << a
                                 << describe(Columns{{"REPORTNAME", required(vc(ReportName))},
                                                     {"ISVISIBLE", Boolean},
                                                     {"ORDERNO", Integer},
                                                     {"TYPE", Integer},
                                                     {"REPORTOBJ", Binary}});
        QTest::newRow("SYSFIELDINFO") << a
                                      << describe(Columns{{"FTABLENAME", vc(Identifier)},
                                                          {"FFIELDNAME", vc(Identifier)},
                                                          {"SHOWNAME", vc(Name)}});
        QTest::newRow("MUTILDBTABLE") << ManagementConnection
                                      << describe(Columns{{"ID", Identity},
                                                          {"DBPWD", vc(Password)},
                                                          {"DBNAME", vc(Name)},
                                                          {"DBNOTE", vc(Note)},
                                                          {"DBDATE", Date}});
    }

    // Reads the columns from the system tables, writes each one back as "NAME TYPE" and compares
    // the whole list, so an extra, missing, moved or retyped column fails alike.
    void tablesHaveExactlyTheirColumnsInOrder()
    {
        QFETCH(QString, connection);
        QFETCH(QStringList, expected);
        QSqlQuery query(QSqlDatabase::database(connection));
        // The outer join keeps columns without a character set, such as numbers. NOT NULL can be
        // recorded on the column or on its underlying field, so both flags are asked before
        // falling back to 0. TRIM removes the padding of the system names.
        QVERIFY(query.prepare(QStringLiteral(
            "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
            "f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, f.RDB$CHARACTER_LENGTH, "
            "TRIM(cs.RDB$CHARACTER_SET_NAME), COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
            "rf.RDB$IDENTITY_TYPE "
            "FROM RDB$RELATION_FIELDS rf "
            "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
            "WHERE rf.RDB$RELATION_NAME = :t ORDER BY rf.RDB$FIELD_POSITION")));
        query.bindValue(QStringLiteral(":t"), QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QStringList actual;
        while (query.next()) {
            const int type = query.value(1).toInt();
            const int subType = query.value(2).toInt();
            QString text;
            // The engine's type numbers are mapped to the constants above. Lengths are taken in
            // characters, not bytes, and the scale is stored negative, so -4 becomes the 4 in
            // NUMERIC(18,4). A type outside the list is written with its raw numbers, which makes
            // the failed comparison readable.
            if (type == 37 && query.value(6).toString() == QLatin1String("UTF8"))
                text = vc(query.value(5).toInt());
            else if (type == 8)
                text = query.value(8).isNull() || query.value(8).toInt() != 1 ? Integer : Identity;
            else if (type == 16 && subType == 1)
                text = QStringLiteral("NUMERIC(%1,%2)")
                           .arg(query.value(3).toInt())
                           .arg(-query.value(4).toInt());
            else if (type == 12)
                text = Date;
            else if (type == 23)
                text = Boolean;
            else if (type == 261 && subType == 0)
                text = Binary;
            else
                text = QStringLiteral("type %1/%2 charset %3")
                           .arg(type)
                           .arg(subType)
                           .arg(query.value(6).toString());
            // Identity already ends in NOT NULL; without the exception the line would carry it
            // twice.
            if (query.value(7).toInt() == 1 && text != Identity)
                text = required(text);
            actual << query.value(0).toString() + QLatin1Char(' ') + text;
        }
        QCOMPARE(actual, expected);
    }

    // Lists user tables only: relations flagged as system are left out, and so are views, which
    // are the ones with a RDB$VIEW_BLR. A new table has to be added to the expected list.
    void databasesHoldNoOtherTables()
    {
        const QString sql = QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
        // The list is in the order the query sorts by. It also names tables without a column test
        // above, among them MONTH_MONEY, SCHEMA_STEPS and ZLSPSEARCH.
        QCOMPARE(column(AccountConnection, sql),
                 QStringList({"BUSBILL",      "BUSBILL_2",       "BUSBILL_OWED", "MONTH_MONEY",
                              "REPORTS",      "SCHEMA_FAILURES", "SCHEMA_STEPS", "SKFKBILL",
                              "SYSFIELDINFO", "ZLCOMPANY",       "ZLCUSTOM",     "ZLCUSTOMCLASS",
                              "ZLEMPLOYEE",   "ZLEMPLOYEECLASS", "ZLFUNMODULE",  "ZLSPCLASS",
                              "ZLSPINFO",     "ZLSPSEARCH",      "ZLTYPE",       "ZLUSERINFO",
                              "ZLUSERMODULE"}));
        QCOMPARE(column(ManagementConnection, sql), QStringList({"MUTILDBTABLE"}));
    }

    // Every index slows each save; only the ones measured to matter belong in the schema.
    void onlyTheMeasuredIndexesExist_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QStringList>("expected");
        // An entry is the table, the column in brackets and DESC for a descending index. The list
        // is sorted like the actual one, where the bracket comes before the underscore, so
        // BUSBILL( stands before BUSBILL_2(.
        QTest::newRow("account set")
            << AccountConnection
            << QStringList{"BUSBILL(BILLCODE) DESC", "BUSBILL(DDATE)",  "BUSBILL_2(BILLCODE)",
                           "BUSBILL_2(SPCODE)",      "MONTH_MONEY(YM)", "SKFKBILL(BUSBILLCODE)",
                           "ZLSPINFO(SPCODE) DESC",  "ZLSPSEARCH(POS)", "ZLSPSEARCH(TXN)"};
        QTest::newRow("management") << ManagementConnection << QStringList{};
    }

    void onlyTheMeasuredIndexesExist()
    {
        QFETCH(QString, connection);
        QFETCH(QStringList, expected);
        // Indexes that back a constraint, such as a primary or unique key, are left out by the NOT
        // EXISTS; what remains are those created on their own. An index over several columns would
        // give one line per column.
        QSqlQuery query =
            run(connection,
                QStringLiteral(
                    "SELECT TRIM(i.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME), "
                    "COALESCE(i.RDB$INDEX_TYPE, 0) FROM RDB$INDICES i "
                    "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                    "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                    "RDB$RELATION_CONSTRAINTS c WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)"));
        QStringList actual;
        while (query.next())
            actual << query.value(0).toString() + QLatin1Char('(') + query.value(1).toString() +
                          QLatin1Char(')') +
                          (query.value(2).toInt() == 1 ? QStringLiteral(" DESC") : QString());
        actual.sort();
        QCOMPARE(actual, expected);
    }

    // A step runs once, is recorded, and a failed one is rolled back, reported and tried again at
    // the next opening; guarded statements run twice without harm (a step cut short).
    void upgradeStepsRunOnceAndRetryAfterFailure()
    {
        QSqlDatabase db = QSqlDatabase::database(AccountConnection);
        // The two create statements come from the guarded helpers and can be repeated; the INSERT
        // has no guard, so each run of it leaves a countable row.
        const SchemaStep table{
            QStringLiteral("TEST_TABLE"),
            {SchemaUpgrade::createTable(QStringLiteral("TST_UPGRADE"),
                                        QStringLiteral("(K INTEGER)")),
             SchemaUpgrade::createIndex(QStringLiteral("IDX_TST_UPGRADE"),
                                        QStringLiteral("INDEX IDX_TST_UPGRADE ON TST_UPGRADE (K)")),
             QStringLiteral("INSERT INTO TST_UPGRADE (K) VALUES (1)")},
            {},
            {}};
        // The first statement works and the second does not, so the step fails halfway with one
        // statement already done.
        SchemaStep broken{QStringLiteral("TEST_BROKEN"),
                          {QStringLiteral("INSERT INTO TST_UPGRADE (K) VALUES (2)"),
                           QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")},
                          {},
                          QStringLiteral("测试")};
        const auto count = [&](const QString &sql) {
            return column(AccountConnection, sql).value(0).toInt();
        };
        // The guards let the first two statements run again after a cut-short attempt.
        QVERIFY(SchemaUpgrade::bringUpToDate(db, {{table.name, table.statements.mid(0, 2), {}, {}}})
                    .isEmpty());
        // Forgetting the record while table and index remain imitates an opening that was cut
        // short before the step was recorded. The next call runs all three statements, and the
        // guarded two must pass over what exists.
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM SCHEMA_STEPS WHERE NAME = 'TEST_TABLE'"));
        QCOMPARE(SchemaUpgrade::bringUpToDate(db, {table, broken}), QStringList{"TEST_BROKEN"});
        // Each statement commits on its own: the failed step's first insert stands, once for
        // each of its two tries in the opening.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TST_UPGRADE")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                      "'IDX_TST_UPGRADE'")),
                 1);
        // Done steps do not run again; the failed one does, and is recorded once it succeeds.
        broken.statements[1] = QStringLiteral("INSERT INTO TST_UPGRADE (K) VALUES (3)");
        // The repaired step starts again from its first statement, adding a third 2 and then the
        // 3. The second call finds both steps recorded and adds nothing.
        QVERIFY(SchemaUpgrade::bringUpToDate(db, {table, broken}).isEmpty());
        QVERIFY(SchemaUpgrade::bringUpToDate(db, {table, broken}).isEmpty());
        // 1 once, 2 three times, 3 once: a repeated run of a finished step would lengthen this
        // list.
        QCOMPARE(
            column(AccountConnection,
                   QStringLiteral("SELECT LIST(K) FROM (SELECT K FROM TST_UPGRADE ORDER BY K)")),
            QStringList{"1,2,2,2,3"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SCHEMA_STEPS WHERE NAME STARTING WITH "
                                      "'TEST_'")),
                 2);
        // The account set is shared, and databasesHoldNoOtherTables expects it without this table;
        // the records go too, so the step names are free again.
        for (const char *sql : {"DELETE FROM SCHEMA_STEPS WHERE NAME STARTING WITH 'TEST_'",
                                "DROP TABLE TST_UPGRADE"})
            QVERIFY(QSqlQuery(db).exec(QString::fromLatin1(sql)));
    }

    // An account set written by the first release: its own scripts, and an operator whose
    // switches were copied from that release's catalogue.
    QString firstReleaseSet(const QString &fileName, const QString &connection)
    {
        // Builds the set from the scripts kept for the first release, not from the current ones.
        // Returns an empty text on success and the engine's error if an insert fails, and leaves
        // the connection open for the caller to close. QtTest runs only slots without parameters
        // that return nothing, so this helper among the slots is not taken for a test.
        SchemaBuilder::createFromScripts(target(fileName),
                                         {QStringLiteral(":/first-release/AccountSet.sql"),
                                          QStringLiteral(":/first-release/AccountSetSeed.sql")});
        QSqlDatabase db = FirebirdConnection::open(connection, target(fileName));
        for (const char *code : {"0001", "0002"}) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO ZLUSERINFO (USERNAME, USERCODE, USESTATE) "
                                     "VALUES (?, ?, 1)"));
            q.addBindValue(QStringLiteral("操作员") + QLatin1String(code));
            q.addBindValue(QLatin1String(code));
            if (!q.exec())
                return FirebirdConnection::errorText(q.lastError());
            // 0001 may audit and read the receivables; 0002 may do nothing.
            const QString grants = QLatin1String(code) == QLatin1String("0001")
                                       ? QStringLiteral("MAINKEY IN (2017, 302, 3021)")
                                       : QStringLiteral("1 = 0");
            // Copies the whole catalogue for the operator. The condition goes into IIF: entries it
            // matches get CANPOP 1, the others 0, so 1 = 0 gives an operator with a row for every
            // entry and no right. Both markers are replaced in one call to arg().
            if (!q.exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, "
                                       "MODULEENNAME, MODULECHNAME, IFFORM, CANPOP) SELECT '%1', "
                                       "MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, "
                                       "IIF(%2, 1, 0) FROM ZLFUNMODULE")
                            .arg(QLatin1String(code), grants)))
                return FirebirdConnection::errorText(q.lastError());
        }
        return QString();
    }

    // Commands added after the first release reach its account sets: the same catalogue as a
    // new set, a switch for each operator, copied from the command it repeats, and a second
    // opening adds nothing twice.
    void firstReleaseSetGetsTheWholeCatalogue()
    {
        const QString connection = QStringLiteral("tst-first-release");
        QCOMPARE(firstReleaseSet(QStringLiteral("old.FDB"), connection), QString());
        QSqlDatabase db = QSqlDatabase::database(connection);
        // Folds the catalogue into a single text, entries in key order joined by a bar, so two
        // databases can be compared with one value. TRIM keeps padding from making a difference.
        const QString catalogue = QStringLiteral(
            "SELECT LIST(MAINKEY || ' ' || UPKEY || ' ' || TRIM(MODULEENNAME) || ' ' || "
            "TRIM(MODULECHNAME) || ' ' || IFFORM, '|') FROM (SELECT * FROM ZLFUNMODULE ORDER BY "
            "MAINKEY)");
        // The old set must differ at first, otherwise the comparison after the upgrade would prove
        // nothing.
        QVERIFY(column(connection, catalogue) != column(AccountConnection, catalogue));
        QCOMPARE(SchemaUpgrade::bringUpToDate(db), QStringList());
        QCOMPARE(column(connection, catalogue), column(AccountConnection, catalogue));
        // Three entries are joined by two bars, hence the plus one. This ties the stored table to
        // the list in the program.
        QCOMPARE(column(connection, catalogue).value(0).count(QLatin1Char('|')) + 1,
                 PermissionCatalogue::entries().size());

        // The key joins the control's name and its parent, since a name like btnExcel appears
        // under several windows. Two rows with the same key would collapse into one and show in
        // the size check below.
        const auto switches = [&](const QString &code) {
            QHash<QString, int> result;
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT TRIM(MODULEENNAME) || '@' || UPKEY, CANPOP FROM "
                                  "ZLUSERMODULE WHERE USERCODE = '%1'")
                       .arg(code));
            while (q.next())
                result.insert(q.value(0).toString(), q.value(1).toInt());
            return result;
        };
        const QHash<QString, int> first = switches(QStringLiteral("0001"));
        QCOMPARE(first.size(), PermissionCatalogue::entries().size());
        // Added commands take over the switch of the command they repeat: mmAuditPage and btnSh
        // are 1 like btnConfir, mmUnauditPage is 0 like btnCancel, and mmCusStatement is 1 like
        // mmYs.
        const QHash<QString, int> expected{
            {"btnConfir@201", 1}, {"mmAuditPage@201", 1},   {"btnSh@201", 1},
            {"btnCancel@201", 0}, {"mmUnauditPage@201", 0}, {"mmReceipt@201", 0},
            {"mmSettle@201", 0},  {"mmSettlePage@201", 0},  {"mmCusStatement@3", 1},
            {"btnExcel@310", 1},  {"btnPrint@310", 0},      {"mmYs@3", 1}};
        // The default -1 equals neither switch value, so a missing entry fails as well as a wrong
        // one.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(first.value(it.key(), -1) == it.value(), qPrintable(it.key()));
        const QHash<QString, int> second = switches(QStringLiteral("0002"));
        QCOMPARE(second.size(), PermissionCatalogue::entries().size());
        QCOMPARE(std::count(second.cbegin(), second.cend(), 1), 0);
        QVERIFY(switches(QStringLiteral("admin")).isEmpty());

        // After the second pass the total must still be two operators times the number of entries;
        // doubled rows would hide in the hash but not in this count.
        QCOMPARE(SchemaUpgrade::bringUpToDate(db), QStringList());
        QCOMPARE(column(connection, QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE")),
                 QStringList{QString::number(2 * PermissionCatalogue::entries().size())});
        FirebirdConnection::close(connection);

        // New sets are copies of the template: an old template is brought up to date first.
        const QString templateConnection = QStringLiteral("tst-first-release-template");
        QCOMPARE(firstReleaseSet(QStringLiteral("oldTemplate.FDB"), templateConnection), QString());
        // The upgrade below takes a target, not an open connection, so the file is released first
        // and opened again afterwards to look at the result.
        FirebirdConnection::close(templateConnection);
        QCOMPARE(SchemaBuilder::upgradeAccountSet(target(QStringLiteral("oldTemplate.FDB"))),
                 QStringList());
        FirebirdConnection::open(templateConnection, target(QStringLiteral("oldTemplate.FDB")));
        QCOMPARE(column(templateConnection, catalogue), column(AccountConnection, catalogue));
        FirebirdConnection::close(templateConnection);
    }

    // Operator names of an old set become as wide as employee names, and two operators still
    // cannot share a login name.
    void firstReleaseSetGetsWideOperatorNames()
    {
        const QString connection = QStringLiteral("tst-wide-operators");
        QCOMPARE(firstReleaseSet(QStringLiteral("wide.FDB"), connection), QString());
        QSqlDatabase db = QSqlDatabase::database(connection);
        // Gives table, dot, column, blank and width for each operator column in the database, plus
        // the login name, sorted by that text.
        const QString widths = QStringLiteral(
            "SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || "
            "f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
            "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$FIELD_NAME IN ('OPERMAN', "
            "'SHMAN') OR (rf.RDB$RELATION_NAME = 'ZLUSERINFO' AND rf.RDB$FIELD_NAME = "
            "'USERNAME') ORDER BY 1");
        const QString width = QString::number(FieldLengths::Operator);
        QStringList wide;
        // Written in alphabetical order, as the query sorts. All of them share the one width, so a
        // column left narrow shows up by name.
        for (const char *c :
             {"BUSBILL.OPERMAN", "BUSBILL.SHMAN", "SKFKBILL.OPERMAN", "SKFKBILL.SHMAN",
              "ZLCUSTOM.OPERMAN", "ZLEMPLOYEE.OPERMAN", "ZLSPINFO.OPERMAN", "ZLUSERINFO.USERNAME"})
            wide << QLatin1String(c) + QLatin1Char(' ') + width;
        QVERIFY(column(connection, widths) != wide);
        QCOMPARE(SchemaUpgrade::bringUpToDate(db), QStringList());
        QCOMPARE(column(connection, widths), wide);
        // A new set is made wide at once.
        QCOMPARE(column(AccountConnection, widths), wide);

        // 180 characters are 540 bytes in UTF-8. The same name is inserted twice below, with
        // different operator codes.
        const QString longName = QString(180, QChar(0x674E));
        {
            QSqlQuery q(db);
            QVERIFY(
                q.prepare(QStringLiteral("INSERT INTO ZLUSERINFO (USERNAME, USERCODE, USESTATE) "
                                         "VALUES (?, ?, 1)")));
            // The prepared statement is used for both codes; after an exec the next addBindValue
            // starts again at the first placeholder.
            for (const char *code : {"0003", "0004"}) {
                q.addBindValue(longName);
                q.addBindValue(QLatin1String(code));
                const bool stored = q.exec();
                // 0003 must be stored, which proves the new width, and 0004 must be refused for
                // the same name.
                QVERIFY2(stored == (QLatin1String(code) == QLatin1String("0003")),
                         qPrintable(FirebirdConnection::errorText(q.lastError())));
                // The constraint's name in the error shows that the login name caused the refusal,
                // not the code or the length.
                if (!stored)
                    QVERIFY(FirebirdConnection::errorText(q.lastError())
                                .contains(QStringLiteral("UQ_ZLUSERINFO_USERNAME")));
            }
        }
        // Two unique constraints must remain: widening the column may neither lose the one on the
        // login name nor leave a duplicate of it.
        QCOMPARE(column(connection, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                                   "WHERE RDB$RELATION_NAME = 'ZLUSERINFO' AND "
                                                   "RDB$CONSTRAINT_TYPE = 'UNIQUE'")),
                 QStringList{"2"});
        FirebirdConnection::close(connection);
    }

    // A kill or a power cut can stop the first opening after any statement of a step, and can
    // leave a table the engine made without its columns: the next opening finishes the step.
    void upgradeFinishesFromAnyPartialState()
    {
        const QString connection = QStringLiteral("tst-partial");
        QCOMPARE(firstReleaseSet(QStringLiteral("partial.FDB"), connection), QString());
        QSqlDatabase db = QSqlDatabase::database(connection);
        // Starts from a finished upgrade, so that undoing a step below finds something to undo.
        QCOMPARE(SchemaUpgrade::bringUpToDate(db), QStringList());
        // QVERIFY2 returns from the lambda only; a failed statement is recorded as a failure, and
        // the loop goes on.
        const auto exec = [&](const QString &sql) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql + FirebirdConnection::errorText(q.lastError())));
        };
        for (const SchemaStep &step : SchemaUpgrade::steps()) {
            // A step with three statements is tried in four states: after 0, 1, 2 and 3 of them.
            // The last one is a step carried out completely whose record was not written any more.
            for (int done = 0; done <= step.statements.size(); ++done) {
                // Undoing first clears what the previous round built, then the first statements
                // are replayed to reach the wanted state.
                for (const QString &sql : step.undo + step.statements.mid(0, done))
                    exec(sql);
                // Without its record the step counts as not done, while the others keep theirs and
                // are left alone.
                exec(QStringLiteral("DELETE FROM SCHEMA_STEPS WHERE NAME = '%1'").arg(step.name));
                QVERIFY2(SchemaUpgrade::bringUpToDate(db).isEmpty(),
                         qPrintable(step.name + QLatin1Char(' ') + QString::number(done)));
            }
        }
        // Now the steps are all taken back, one after the other in their listed order, and all
        // records go, so the next opening has to do the whole upgrade.
        for (const SchemaStep &step : SchemaUpgrade::steps()) {
            for (const QString &sql : step.undo)
                exec(sql);
        }
        exec(QStringLiteral("DELETE FROM SCHEMA_STEPS"));
        // Stands for a table left without its proper columns: the name exists, but YM does not. A
        // creation guarded by the name alone would accept it, and the count over YM would then
        // fail to run and give an empty list instead of 0.
        exec(QStringLiteral("CREATE TABLE MONTH_MONEY (X INTEGER)"));
        QCOMPARE(SchemaUpgrade::bringUpToDate(db), QStringList());
        // The month totals work again: the filled table has its columns.
        QCOMPARE(column(connection, QStringLiteral("SELECT COUNT(YM) FROM MONTH_MONEY")),
                 QStringList{"0"});
        // PERMISSION_CATALOGUE is recorded in the same table although steps() does not contain it,
        // so it is left out of the comparison.
        QCOMPARE(column(connection, QStringLiteral("SELECT COUNT(*) FROM SCHEMA_STEPS WHERE NAME "
                                                   "<> 'PERMISSION_CATALOGUE'")),
                 QStringList{QString::number(SchemaUpgrade::steps().size())});
        FirebirdConnection::close(connection);
    }

    // A step that cannot be done is told once, with what it means; told again only when it
    // fails differently, and forgotten once it succeeds.
    void failedStepIsToldOnce()
    {
        QSqlDatabase db = QSqlDatabase::database(AccountConnection);
        // The table does not exist, so the step fails at every try until its statements are
        // replaced.
        SchemaStep broken{QStringLiteral("TEST_TOLD"),
                          {QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")},
                          {},
                          QStringLiteral("测试项目没有建立。")};
        QCOMPARE(SchemaUpgrade::bringUpToDate(db, {broken}), QStringList{"TEST_TOLD"});
        // bringUpToDate returns the failing step on each call, but telling the user goes by this
        // second list, which markReported empties.
        QList<SchemaUpgrade::Failure> told = SchemaUpgrade::unreportedFailures(db);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).step, QStringLiteral("TEST_TOLD"));
        QVERIFY(told.at(0).detail.contains(QStringLiteral("NO_SUCH_TABLE")));
        SchemaUpgrade::markReported(db, told);
        // Same step, same error: it fails again, yet nothing new is to be told.
        QCOMPARE(SchemaUpgrade::bringUpToDate(db, {broken}), QStringList{"TEST_TOLD"});
        QVERIFY(SchemaUpgrade::unreportedFailures(db).isEmpty());
        // Another table name changes the error, so the step is due to be told once more.
        broken.statements = {QStringLiteral("INSERT INTO OTHER_MISSING_TABLE VALUES (1)")};
        QCOMPARE(SchemaUpgrade::bringUpToDate(db, {broken}), QStringList{"TEST_TOLD"});
        QCOMPARE(SchemaUpgrade::unreportedFailures(db).size(), 1);
        // A harmless query lets the step succeed. Its failure must then disappear from the table
        // entirely, not just be marked.
        broken.statements = {QStringLiteral("SELECT 1 FROM RDB$DATABASE")};
        QVERIFY(SchemaUpgrade::bringUpToDate(db, {broken}).isEmpty());
        QVERIFY(SchemaUpgrade::unreportedFailures(db).isEmpty());
        QCOMPARE(column(AccountConnection, QStringLiteral("SELECT COUNT(*) FROM SCHEMA_FAILURES")),
                 QStringList{"0"});
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM SCHEMA_STEPS WHERE NAME = "
                                                  "'TEST_TOLD'")));
    }

    void databasesUse16KPagesAndUtf8_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::newRow("account set") << AccountConnection;
        QTest::newRow("management") << ManagementConnection;
    }

    void databasesUse16KPagesAndUtf8()
    {
        QFETCH(QString, connection);
        QSqlQuery query =
            run(connection, QStringLiteral("SELECT m.MON$PAGE_SIZE, m.MON$SQL_DIALECT, "
                                           "TRIM(r.RDB$CHARACTER_SET_NAME) FROM MON$DATABASE m "
                                           "CROSS JOIN RDB$DATABASE r"));
        QVERIFY(query.next());
        // 16 times 1024 bytes. Firebird fixes the page size when a database is created, so an
        // existing file cannot be brought to it by an upgrade statement.
        QCOMPARE(query.value(0).toInt(), 16384);
        QCOMPARE(query.value(1).toInt(), 3);
        QCOMPARE(query.value(2).toString(), QStringLiteral("UTF8"));
    }

    void codesAreUnique_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString a = AccountConnection;
        // The second insert of a pair repeats the value under test and changes the rest where
        // there is more, so the refusal can come from that value alone. The administrator row is
        // different: its second insert collides with the template's own admin.
        QTest::newRow("product code")
            << a << "INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('SP0001', '矿泉水')"
            << "INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('SP0001', '可乐')";
        QTest::newRow("customer code")
            << a << "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME) VALUES ('C0001', '甲公司')"
            << "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME) VALUES ('C0001', '乙公司')";
        QTest::newRow("employee code")
            << a << "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E0001', '张三')"
            << "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E0001', '李四')";
        QTest::newRow("delivery note code")
            << a << "INSERT INTO BUSBILL (BILLCODE) VALUES ('XS.20240101.0001')"
            << "INSERT INTO BUSBILL (BILLCODE) VALUES ('XS.20240101.0001')";
        QTest::newRow("receipt code") << a
                                      << "INSERT INTO SKFKBILL (BILLCODE, BUSBILLCODE) VALUES "
                                         "('SK.20240101.0001', 'XS.20240101.0001')"
                                      << "INSERT INTO SKFKBILL (BILLCODE, BUSBILLCODE) VALUES "
                                         "('SK.20240101.0001', 'XS.20240101.0002')";
        // Operators are unique in two ways: this row repeats the name under a new code, the next
        // repeats the code under a new name.
        QTest::newRow("operator name")
            << a << "INSERT INTO ZLUSERINFO (USERNAME, USERCODE) VALUES ('张三', 'E0001')"
            << "INSERT INTO ZLUSERINFO (USERNAME, USERCODE) VALUES ('张三', 'E0002')";
        QTest::newRow("operator code")
            << a << "INSERT INTO ZLUSERINFO (USERNAME, USERCODE) VALUES ('张三', 'E0001')"
            << "INSERT INTO ZLUSERINFO (USERNAME, USERCODE) VALUES ('李四', 'E0001')";
        // The administrator comes with the template; no operator may take its code.
        QTest::newRow("administrator code")
            << a << "INSERT INTO ZLUSERINFO (USERNAME, USERCODE) VALUES ('张三', 'E0001')"
            << "INSERT INTO ZLUSERINFO (USERNAME, USERCODE) VALUES ('管理员', 'admin')";
        // TYPE differs, 0 against 1, and the name is still refused: uniqueness spans the kinds of
        // templates.
        QTest::newRow("template name across kinds")
            << a << "INSERT INTO REPORTS (REPORTNAME, TYPE) VALUES ('标准送货单', 0)"
            << "INSERT INTO REPORTS (REPORTNAME, TYPE) VALUES ('标准送货单', 1)";
        QTest::newRow("account-set name")
            << ManagementConnection << "INSERT INTO MUTILDBTABLE (DBNAME) VALUES ('2024年账套')"
            << "INSERT INTO MUTILDBTABLE (DBNAME) VALUES ('2024年账套')";
    }

    void codesAreUnique()
    {
        QFETCH(QString, connection);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QSqlDatabase db = QSqlDatabase::database(connection);
        // Both inserts run in a transaction that is rolled back, so nothing is kept. The three
        // operator rows rely on it, as all of them insert E0001 first.
        QVERIFY(db.transaction());
        QSqlQuery query(db);
        QVERIFY2(query.exec(first), qPrintable(query.lastError().text()));
        QVERIFY(!query.exec(second));
        const QString error = FirebirdConnection::errorText(query.lastError());
        // Refusal alone is not enough, since a misspelt column would be refused too. The text must
        // speak of the unique key.
        QVERIFY2(error.contains(QLatin1String("UNIQUE KEY")), qPrintable(error));
        // The query is closed before the rollback, so no active statement holds on to the
        // transaction.
        query.finish();
        QVERIFY(db.rollback());
    }

    // Rows are inserted with only their data; the database numbers them upward, past any
    // row the template already holds, which the category tree loader relies on.
    void identityNumbersNewRowsUpward_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        // RETURNING ID delivers the number the database chose as a result row of the insert
        // itself.
        const QString classInsert = QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) "
                                                   "VALUES (0, '饮料') RETURNING ID");
        for (const char *table : {"ZLSPCLASS", "ZLCUSTOMCLASS", "ZLEMPLOYEECLASS"})
            QTest::newRow(table) << AccountConnection << table
                                 << classInsert.arg(QLatin1String(table));
        QTest::newRow("ZLTYPE") << AccountConnection << "ZLTYPE"
                                << "INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('红色', 1) "
                                   "RETURNING ID";
        // DBNAME must be unique and the same text is run twice, so a fresh UUID makes the name
        // different each time.
        QTest::newRow("MUTILDBTABLE")
            << ManagementConnection << "MUTILDBTABLE"
            << "INSERT INTO MUTILDBTABLE (DBNAME, DBDATE) "
               "VALUES ('账套' || UUID_TO_CHAR(GEN_UUID()), CURRENT_DATE) "
               "RETURNING ID";
    }

    void identityNumbersNewRowsUpward()
    {
        QFETCH(QString, connection);
        QFETCH(QString, table);
        QFETCH(QString, insert);
        const int before =
            column(connection, QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM ") + table)
                .value(0)
                .toInt();
        QSqlDatabase db = QSqlDatabase::database(connection);
        // The inserts are rolled back, but Firebird does not take back numbers an identity column
        // has handed out. That is why the checks ask for larger numbers and not for the next one.
        QVERIFY(db.transaction());
        QList<int> ids;
        for (int i = 0; i < 2; ++i) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(insert), qPrintable(query.lastError().text()));
            QVERIFY(query.next());
            ids << query.value(0).toInt();
        }
        QVERIFY(db.rollback());
        QVERIFY2(ids[0] > before, qPrintable(QStringLiteral("%1 <= %2").arg(ids[0]).arg(before)));
        QVERIFY(ids[1] > ids[0]);
    }

    void valuesRoundTrip()
    {
        QSqlDatabase db = QSqlDatabase::database(AccountConnection);
        // The whole test runs in one transaction, rolled back at the end, so the rows do not stay
        // in the shared set.
        QVERIFY(db.transaction());
        // A name of exactly the declared width in Chinese characters (three bytes each in
        // UTF8), with a four-byte character and a quote: lengths count characters.
        QString name = QStringLiteral("𠮷野家's");
        // The start has five characters, though QString counts six units, because the first one is
        // a surrogate pair. toUcs4() counts real characters, so with a width of 200 the filling is
        // 195 long.
        name += QString(FieldLengths::Name - name.toUcs4().size(), QChar(0x8336));
        QCOMPARE(name.toUcs4().size(), FieldLengths::Name);
        // The length is given because the data begins with a zero byte, where a plain C string
        // would end.
        const QByteArray blob("\x00\x01<报表/>\xff", 11);
        QSqlQuery insert(db);
        // The two prices stand as literals in the statement, so they reach the column without a
        // conversion of bound values. The first fills all 18 digits: 14 before the point and 4
        // behind.
        QVERIFY(insert.prepare(
            QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE, SPINPRICE, SPOUTPRICE) "
                           "VALUES (:code, :name, :state, 99999999999999.9999, -0.0001)")));
        insert.bindValue(QStringLiteral(":code"), QStringLiteral("测试-01"));
        insert.bindValue(QStringLiteral(":name"), name);
        insert.bindValue(QStringLiteral(":state"), false);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, REPORTOBJ) VALUES (:n, :v, :o)")));
        insert.bindValue(QStringLiteral(":n"), QStringLiteral("送货单（二联）"));
        insert.bindValue(QStringLiteral(":v"), true);
        insert.bindValue(QStringLiteral(":o"), blob);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        QVERIFY(insert.prepare(
            QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPINDATE) VALUES ('E9', :d)")));
        insert.bindValue(QStringLiteral(":d"), QDate(2024, 2, 29));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

        // Decimals are read as text in SQL here: the driver passes NUMERIC through a double, which
        // cannot hold 18 digits; the column itself must keep every one of them.
        QSqlQuery query(db);
        // SPSTATE = FALSE in the condition finds the row only if a real FALSE was stored; NULL
        // would not match.
        QVERIFY(query.exec(QStringLiteral("SELECT SPNAME, SPSTATE, CAST(SPINPRICE AS VARCHAR(30)), "
                                          "CAST(SPOUTPRICE AS VARCHAR(30)) FROM ZLSPINFO "
                                          "WHERE SPCODE = '测试-01' AND SPSTATE = FALSE")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), name);
        // The type is checked as well as the value, since a 0 would also convert to false.
        QCOMPARE(query.value(1).typeId(), QMetaType::Bool);
        QCOMPARE(query.value(1).toBool(), false);
        QCOMPARE(query.value(2).toString(), QStringLiteral("99999999999999.9999"));
        QCOMPARE(query.value(3).toString(), QStringLiteral("-0.0001"));
        QVERIFY(query.exec(QStringLiteral(
            "SELECT ISVISIBLE, REPORTOBJ FROM REPORTS WHERE REPORTNAME = '送货单（二联）'")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toBool(), true);
        QCOMPARE(query.value(1).toByteArray(), blob);
        QVERIFY(
            query.exec(QStringLiteral("SELECT EMPINDATE FROM ZLEMPLOYEE WHERE EMPCODE = 'E9'")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toDate(), QDate(2024, 2, 29));

        // One character more than the declared width is refused, not cut.
        QVERIFY(insert.prepare(
            QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('测试-02', :name)")));
        insert.bindValue(QStringLiteral(":name"), name + QStringLiteral("茶"));
        QVERIFY(!insert.exec());
        // Both queries are finished before the rollback, which then removes the rows of this test,
        // the employee and the print template included.
        insert.finish();
        query.finish();
        QVERIFY(db.rollback());
    }

    // Values go through the direct path exactly: scaled numbers as their text (also beyond
    // what a double holds, and with more decimals than the column keeps, which the engine
    // rounds), dates, booleans, texts with quotes and four-byte characters, NULLs.
    void directValuesRoundTrip_data()
    {
        // The test writes value into the named column and reads it back as expected. Both are
        // QVariants, so the type counts too: a NUMERIC comes back as text with four decimals.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("18 digits")
            << "SPINPRICE" << QVariant("99999999999999.9999") << QVariant("99999999999999.9999");
        QTest::newRow("negative fraction")
            << "SPINPRICE" << QVariant("-0.0001") << QVariant("-0.0001");
        QTest::newRow("no decimals") << "SPINPRICE" << QVariant("12") << QVariant("12.0000");
        // The fifth decimal is 6, so rounding gives 1.2346; cutting would give 1.2345.
        QTest::newRow("rounded by the engine")
            << "SPINPRICE" << QVariant("1.23456") << QVariant("1.2346");
        // An integer goes into the scaled column as a whole number: 7 becomes 7.0000 and not
        // 0.0007, which is what its raw value would mean at scale 4.
        QTest::newRow("integer") << "SPINPRICE" << QVariant(7) << QVariant("7.0000");
        QTest::newRow("null number") << "SPINPRICE" << QVariant() << QVariant();
        QTest::newRow("text") << "SPNAME" << QVariant(QStringLiteral("𠮷野家's 茶"))
                              << QVariant(QStringLiteral("𠮷野家's 茶"));
        QTest::newRow("empty text") << "SPNAME" << QVariant(QString("")) << QVariant(QString(""));
        QTest::newRow("boolean") << "SPSTATE" << QVariant(false) << QVariant(false);
        QTest::newRow("null text") << "SPNAME" << QVariant() << QVariant();
        // A null QDateTime still has a type, but has to arrive as NULL like a QVariant without
        // one.
        QTest::newRow("null stamp") << "INPUTDATE" << QVariant(QDateTime()) << QVariant();
        // SPNAME holds 200 characters, 800 bytes of UTF-8.
        QTest::newRow("text filling the column")
            << "SPNAME" << QVariant(QString(200, u'茶')) << QVariant(QString(200, u'茶'));
    }

    // A text longer than its column is refused, also when its bytes would fit the column.
    void directTextTooLong()
    {
        // The column takes 200 characters, up to 800 bytes. 201 letters are 201 bytes and 201
        // Chinese characters 603 bytes, so both would fit by size and are refused by count; 801
        // letters exceed both limits.
        for (const QString &text : {QString(201, u'a'), QString(201, u'茶'), QString(801, u'a')}) {
            // A transaction per text, since each one ends with an error; nothing is committed, so
            // the code is free for the next round.
            DirectTransaction tr(QSqlDatabase::database(AccountConnection));
            QVERIFY_THROWS_EXCEPTION(
                DirectTransaction::Failure,
                tr.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('长', ?)"),
                           {text}));
        }
    }
    void directValuesRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        try {
            DirectTransaction tr(QSqlDatabase::database(AccountConnection));
            // The column name has to be put into the text, as SQL takes no placeholder there; the
            // value itself is bound.
            tr.execute(
                QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, %1) VALUES ('直-1', ?)").arg(column),
                {value});
            const QVariantList row =
                tr.firstRow(QStringLiteral("SELECT %1 FROM ZLSPINFO WHERE SPCODE = ?").arg(column),
                            {QStringLiteral("直-1")});
            QCOMPARE(row.size(), 1);
            QCOMPARE(row.first(), expected);
            QVERIFY(tr.firstRow(QStringLiteral("SELECT SPCODE FROM ZLSPINFO WHERE SPCODE = ?"),
                                {QStringLiteral("none")})
                        .isEmpty());
            // Not committed: the destructor rolls back.
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.fullText()));
        }
        // Looks from outside the finished transaction. The row must be gone, which also leaves the
        // code free for the next data row.
        QSqlQuery q(QSqlDatabase::database(AccountConnection));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE = '直-1'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // Rows inserted in blocks arrive complete and in order whatever their number; a failing row
    // takes none of the others with it into the database; statements prepared on a connection
    // that was closed and opened again are prepared anew.
    void directRowsInBlocks()
    {
        const QStringList columns = {QStringLiteral("BILLCODE"), QStringLiteral("SH"),
                                     QStringLiteral("SPPRICE")};
        // Numbers the rows from 1 and prices them half above their number: three rows have SH 1,
        // 2, 3 and prices 1.5, 2.5, 3.5.
        const auto rows = [](const QString &code, int n) {
            QList<QVariantList> r;
            for (int i = 1; i <= n; ++i)
                r.append({code, i, QStringLiteral("%1.5").arg(i)});
            return r;
        };
        // Sums up a code as count, sum of SH and sum of prices, so lost, doubled or garbled rows
        // show without comparing them one by one. Without rows the count is 0 and both sums are
        // NULL, which reads as 0 and an empty text.
        const auto stored = [](const QString &code) {
            QSqlQuery q(QSqlDatabase::database(AccountConnection));
            q.exec(QStringLiteral("SELECT COUNT(*), SUM(SH), CAST(SUM(SPPRICE) AS VARCHAR(30)) "
                                  "FROM BUSBILL_2 "
                                  "WHERE BILLCODE = '%1'")
                       .arg(code));
            q.next();
            return QStringLiteral("%1 %2 %3")
                .arg(q.value(0).toInt())
                .arg(q.value(1).toInt())
                .arg(q.value(2).toString());
        };
        try {
            // The sizes sit at the edges of the block logic: a single row, exactly one small
            // block, one row more, and two big blocks with three rows left over.
            for (const int n :
                 {1, DirectTransaction::SmallBlockRows, DirectTransaction::SmallBlockRows + 1,
                  2 * DirectTransaction::BigBlockRows + 3}) {
                DirectTransaction tr(QSqlDatabase::database(AccountConnection));
                // The size itself serves as BILLCODE, so the committed rows of one size are not
                // counted with another's.
                tr.insertRows(QStringLiteral("BUSBILL_2"), columns, rows(QString::number(n), n));
                tr.commit();
                // The numbers 1 to n add up to n(n+1)/2, and each price adds 0.5. For n = 3 that
                // is 6 and 7.5, written with the four decimals of the column.
                QCOMPARE(stored(QString::number(n)),
                         QStringLiteral("%1 %2 %3")
                             .arg(n)
                             .arg(n * (n + 1) / 2)
                             .arg(QString::number(n * (n + 1) / 2.0 + n * 0.5, 'f', 4)));
            }
            {
                // Row 26 of 30 carries a price that is no number, so good rows stand before and
                // after it.
                QList<QVariantList> bad = rows(QStringLiteral("bad"), 30);
                bad[25][2] = QStringLiteral("不是数字");
                DirectTransaction tr(QSqlDatabase::database(AccountConnection));
                QVERIFY_THROWS_EXCEPTION(DirectTransaction::Failure,
                                         tr.insertRows(QStringLiteral("BUSBILL_2"), columns, bad));
            }
            // The transaction above ended without commit, so the good rows are gone too: a count
            // of 0 and two NULL sums.
            QCOMPARE(stored(QStringLiteral("bad")), QStringLiteral("0 0 "));

            QSqlDatabase db = QSqlDatabase::database(AccountConnection);
            // Prepared statements end with their connection. The same name is opened again, so
            // anything remembered under it from the loop above is stale, and the insert that
            // follows must not use it.
            db.close();
            QVERIFY(db.open());
            DirectTransaction tr(db);
            tr.insertRows(QStringLiteral("BUSBILL_2"), columns, rows(QStringLiteral("again"), 3));
            tr.commit();
            QCOMPARE(stored(QStringLiteral("again")), QStringLiteral("3 6 7.5000"));
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.fullText()));
        }
    }

    void templateHoldsItsInitialRows()
    {
        QSqlQuery admin =
            run(AccountConnection, QStringLiteral("SELECT USERNAME, USESTATE, USERPASSWORD FROM "
                                                  "ZLUSERINFO WHERE USERCODE = 'admin'"));
        QVERIFY(admin.next());
        QCOMPARE(admin.value(0).toString(), QStringLiteral("admin"));
        QCOMPARE(admin.value(1).toInt(), 1);
        QVERIFY(!admin.isNull(2));
        QCOMPARE(admin.value(2).toString(), QString());
        QVERIFY(!admin.next());

        QCOMPARE(column(AccountConnection, QStringLiteral("SELECT COMPANYNAME FROM ZLCOMPANY")),
                 QStringList{QStringLiteral("我的公司")});

        // Several lookup lists share ZLTYPE and are told apart by TYPE. Sorting by ID makes the
        // test check the order of seeding too, not just the words.
        const QString lookup =
            QStringLiteral("SELECT TYPENAME FROM ZLTYPE WHERE TYPE = %1 ORDER BY ID");
        QCOMPARE(column(AccountConnection, lookup.arg(6)),
                 QStringList({"个", "件", "箱", "包", "千克", "米", "台", "套"}));
        QCOMPARE(column(AccountConnection, lookup.arg(7)),
                 QStringList({"现金", "转账", "微信", "支付宝", "月结"}));
        QCOMPARE(column(AccountConnection, lookup.arg(8)),
                 QStringList({"送货上门", "客户自提", "物流托运"}));

        // The category windows draw the root "所有类别" themselves; a stored row would show up
        // as a second, deletable top category.
        for (const char *table : {"ZLSPCLASS", "ZLCUSTOMCLASS", "ZLEMPLOYEECLASS"})
            QCOMPARE(column(AccountConnection,
                            QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)),
                     QStringList{QStringLiteral("0")});
    }

    // The operator window builds the permission tree from rows ordered by UPKEY and hangs each
    // row under the node of its UPKEY; that works only if every parent exists and sorts first.
    void permissionCatalogueIsAWellFormedTree()
    {
        struct Entry
        {
            int upKey;
            QString name;
            int ifForm;
        };
        QHash<int, Entry> entries;
        QSqlQuery query =
            run(AccountConnection, QStringLiteral("SELECT MAINKEY, UPKEY, MODULEENNAME, IFFORM "
                                                  "FROM ZLFUNMODULE ORDER BY UPKEY, MAINKEY"));
        while (query.next()) {
            const int key = query.value(0).toInt();
            // A NULL key would read as 0, the number that stands for no parent, and a repeated key
            // would overwrite the earlier entry in the hash.
            QVERIFY2(!query.isNull(0) && !entries.contains(key), qPrintable(QString::number(key)));
            entries.insert(
                key, {query.value(1).toInt(), query.value(2).toString(), query.value(3).toInt()});
        }
        QVERIFY(!entries.isEmpty());
        // Two scopes: menu and command names must be unique in the whole catalogue, control names
        // only within their window.
        QSet<QString> moduleNames;
        QSet<QString> siblingNames;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const Entry &entry = it.value();
            const QString where = QString::number(it.key()) + QLatin1Char(' ') + entry.name;
            // The tree is read by UPKEY, so a parent has to have the smaller key. A command 302
            // under menu 3 is read with the rows of UPKEY 3, before its own controls with UPKEY
            // 302. The rule also excludes circles and an entry that is its own parent.
            QVERIFY2(it.key() > entry.upKey, qPrintable(where));
            QVERIFY2(entry.upKey == 0 || entries.contains(entry.upKey), qPrintable(where));
            // The parent was checked just before, and has to be: operator[] would insert a default
            // entry for a missing key into the hash that is being walked. The condition takes in
            // menus, with parent 0, and the commands directly beneath one.
            if (entry.upKey == 0 || entries[entry.upKey].upKey == 0) {
                // Menus and menu commands are module entries, matched by name ignoring case.
                QCOMPARE(entry.ifForm, 1);
                QVERIFY2(!moduleNames.contains(entry.name.toLower()), qPrintable(where));
                moduleNames.insert(entry.name.toLower());
            } else {
                // A control belongs directly to a menu command's window.
                QCOMPARE(entry.ifForm, 0);
                // The parent of the parent must be a menu, which limits the tree to three levels:
                // menu, command, control.
                QCOMPARE(entries[entries[entry.upKey].upKey].upKey, 0);
                // Parent and name together, for example 201/btnsh, so btnExcel may occur in
                // several windows but once in each.
                const QString sibling =
                    QString::number(entry.upKey) + QLatin1Char('/') + entry.name.toLower();
                QVERIFY2(!siblingNames.contains(sibling), qPrintable(where));
                siblingNames.insert(sibling);
            }
        }
    }

    void permissionCatalogueHasEveryMenuCommand_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        // Menu caption, internal name and command caption. The internal name becomes the row's
        // tag, and the test searches for it by that tag.
        const char *const commands[][3] = {
            {"系统管理", "mmSysSet", "系统参数设置"},
            {"系统管理", "mmOperMan", "操作员管理"},
            {"系统管理", "mmModWenTi", "修改密码提示问题"},
            {"系统管理", "mmModPas", "修改我的登陆密码"},
            {"系统管理", "mmBackup", "备份当前账套"},
            {"系统管理", "mmRest", "恢复旧的账套"},
            {"系统管理", "mmSQL", "SQL脚本维护工具"},
            {"系统管理", "mmClean", "系统初始化"},
            {"系统管理", "mmClose", "关闭所有页面"},
            {"系统管理", "N9", "重启软件"},
            {"系统管理", "mmLock", "锁定系统"},
            {"系统管理", "mmOut", "退出系统"},
            {"业务管理", "mmSXCH", "送货单据管理"},
            {"业务管理", "mmSK", "送货收款单管理"},
            {"业务管理", "mmSpInfo", "商品资料管理"},
            {"业务管理", "mmCustom", "客户资料管理"},
            {"业务管理", "mmEmp", "员工资料管理"},
            {"业务管理", "mmColor", "商品颜色管理"},
            {"业务管理", "mmPinPai", "商品品牌管理"},
            {"业务管理", "mmSpKG", "规格型号管理"},
            {"业务管理", "mmDW", "计量单位管理"},
            {"业务管理", "mmMoneyType", "结算方式管理"},
            {"业务管理", "mmShType", "送货方式管理"},
            {"业务管理", "mmCarNO", "送货车号管理"},
            {"对账分析", "mmSXCHDetail", "送货明细对账单"},
            {"对账分析", "mmYs", "客户应收款统计"},
            {"对账分析", "mmCusStatement", "客户对账单"},
            {"对账分析", "mmSpLR", "送货商品利润明细"},
            {"对账分析", "mmBillLR", "整张送货单利润统计"},
            {"对账分析", "mmDaySaleReport", "每日商品送货统计"},
            {"对账分析", "mmMonthSaleReport", "每月商品送货统计"},
            {"对账分析", "mmYearSaleReport", "年终商品送货统计"},
            {"对账分析", "mmkhsum", "按客户统计送货"},
            {"对账分析", "mmEmpSum", "按经手人统计送货"},
            {"系统帮助", "mmHelp", "操作手册"},
            {"系统帮助", "N11", "联系我们"},
            {"系统帮助", "mmAbout", "关于..."},
        };
        for (const auto &command : commands)
            QTest::newRow(command[1])
                << QString::fromUtf8(command[0]) << QString::fromUtf8(command[2]);
    }

    void permissionCatalogueHasEveryMenuCommand()
    {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QSqlQuery query(QSqlDatabase::database(AccountConnection));
        // Joins the command to its menu. A missing command, or one whose parent does not exist,
        // gives no row and fails at next().
        QVERIFY(query.prepare(
            QStringLiteral("SELECT c.MODULECHNAME, c.IFFORM, m.MODULECHNAME, m.UPKEY, m.IFFORM "
                           "FROM ZLFUNMODULE c JOIN ZLFUNMODULE m ON m.MAINKEY = c.UPKEY "
                           "WHERE c.MODULEENNAME = :name")));
        query.bindValue(QStringLiteral(":name"), QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(query.exec());
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), caption);
        QCOMPARE(query.value(1).toInt(), 1);
        QCOMPARE(query.value(2).toString(), menu);
        // A parent key of 0 proves that the entry above is a menu and not another command.
        QCOMPARE(query.value(3).toInt(), 0);
        QCOMPARE(query.value(4).toInt(), 1);
        QVERIFY(!query.next());
    }

    // Windows look their entry up by the name they were opened under, ignoring case (the
    // receivables window asks for "mmYS"), and disable the controls listed beneath it.
    void permissionCatalogueGuardsWindowControls_data()
    {
        // The lists are in the order of MAINKEY, as the query sorts, so an added control belongs
        // at the place its key gives it. Each text is the control's name, a blank and its caption.
        QTest::addColumn<QStringList>("controls");
        // btnPrint carries 导入 here and 打印 in the lists below: the caption belongs to the window,
        // not to the control's name.
        const QStringList master{"btnAdd 新增",  "btnMod 修改",   "btnDel 删除",
                                 "btnView 查看", "btnExcel 导出", "btnPrint 导入"};
        const QStringList documents{"btnAdd 新建",    "btnMod 修改",   "btnDel 删除",
                                    "btnView 查看",   "btnExcel 导出", "btnPrint 打印",
                                    "btnConfir 审核", "btnCancel 去审"};
        const QStringList report{"btnExcel 导出", "btnPrint 打印"};
        QTest::newRow("mmSXCH") << documents + QStringList{"btnSh 录入窗口审核",
                                                           "mmReceipt 为当前送货单收款",
                                                           "mmViewReceipts 查看收款明细",
                                                           "mmSettle 结算当前选中的单据",
                                                           "mmSettlePage 批量结算",
                                                           "mmAuditPage 批量审核",
                                                           "mmUnauditPage 批量去审"};
        QTest::newRow("mmSK") << documents + QStringList{"btnSh 录入窗口审核"};
        const QStringList classes{"btnClass 分类操作", "BitBtn1 生成拼音简码"};
        QTest::newRow("mmSpInfo") << master + classes +
                                         QStringList{"btnPrintBarCode 打印标签条码",
                                                     "mmBatchDisable 批量停用商品",
                                                     "mmBatchEnable 批量启用商品",
                                                     "mmBatchClass 批量设置商品分类"};
        QTest::newRow("mmCustom") << master + classes;
        QTest::newRow("mmEmp") << master + classes;
        // The statement and the line profit open what a row stands for; the others have no
        // "查看".
        for (const char *window : {"mmSXCHDetail", "mmSpLR"})
            QTest::newRow(window) << report + QStringList{"btnView 查看"};
        for (const char *window : {"mmYS", "mmCusStatement", "mmDaySaleReport", "mmMonthSaleReport",
                                   "mmYearSaleReport", "mmkhSum", "mmEmpSum", "mmBillLR"})
            QTest::newRow(window) << report;
        QTest::newRow("mmSysSet (no window controls)") << QStringList{};
    }

    void permissionCatalogueGuardsWindowControls()
    {
        QFETCH(QStringList, controls);
        // Leaves mmSysSet from "mmSysSet (no window controls)"; tags without a blank stay whole.
        const QString window = QString::fromLatin1(QTest::currentDataTag()).section(' ', 0, 0);
        QSqlQuery query(QSqlDatabase::database(AccountConnection));
        // Both names are put in capitals, so the tag mmYS finds the entry mmYs. m is the window's
        // entry and c the controls hanging beneath it; IFFORM = 1 keeps a control of the same name
        // from acting as the window.
        QVERIFY(query.prepare(QStringLiteral(
            "SELECT c.MODULEENNAME, c.MODULECHNAME, c.IFFORM FROM ZLFUNMODULE m "
            "JOIN ZLFUNMODULE c ON c.UPKEY = m.MAINKEY "
            "WHERE UPPER(m.MODULEENNAME) = UPPER(:name) AND m.IFFORM = 1 ORDER BY c.MAINKEY")));
        query.bindValue(QStringLiteral(":name"), window);
        QVERIFY(query.exec());
        QStringList actual;
        while (query.next()) {
            QCOMPARE(query.value(2).toInt(), 0);
            actual << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
        }
        QCOMPARE(actual, controls);
    }

    void statementsSplitAtSemicolonsEndingALine_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("multi-line statement")
            << QByteArray("CREATE TABLE T (\n    A INTEGER,\n    B INTEGER\n);\n")
            << QStringList{"CREATE TABLE T (\n    A INTEGER,\n    B INTEGER\n)"};
        // The semicolon ends a line, but in a comment; it must neither close a statement nor leave
        // the comment text in the next one.
        QTest::newRow("comment ending in a semicolon")
            << QByteArray("-- first the table;\nDROP TABLE T;\n") << QStringList{"DROP TABLE T"};
        // Only a semicolon at the end of a line separates, so the one inside the quotes stays part
        // of the value.
        QTest::newRow("semicolon inside a line")
            << QByteArray("INSERT INTO T VALUES ('a;b');\nINSERT INTO T VALUES ('c');\n")
            << QStringList{"INSERT INTO T VALUES ('a;b')", "INSERT INTO T VALUES ('c')"};
        // The blank before the semicolon goes as well, and empty lines make no empty statements.
        QTest::newRow("CRLF, blanks and empty lines")
            << QByteArray("\r\n  DROP TABLE A ;  \r\n\r\nDROP TABLE B;\r\n")
            << QStringList{"DROP TABLE A", "DROP TABLE B"};
        QTest::newRow("last statement without semicolon")
            << QByteArray("DROP TABLE A;\nDROP TABLE B")
            << QStringList{"DROP TABLE A", "DROP TABLE B"};
        QTest::newRow("only comments") << QByteArray("-- nothing\n\n") << QStringList{};
        QTest::newRow("Chinese text") << QByteArray("INSERT INTO T VALUES ('个');")
                                      << QStringList{"INSERT INTO T VALUES ('个')"};
    }

    void statementsSplitAtSemicolonsEndingALine()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, expected);
        const QString path = m_dir.filePath(QStringLiteral("split.sql"));
        writeFile(path, script);
        QCOMPARE(SchemaBuilder::statements(path), expected);
    }

    void failedCreationLeavesNoFileBehind_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder")
            << "缺少的目录/新账套.FDB" << SchemaBuilder::AccountSetScript << "建立数据库文件失败。";
        QTest::newRow("statement refused") << "坏脚本.FDB"
                                           << "broken.sql"
                                           << "建立数据库结构失败。";
        QTest::newRow("missing script") << "无脚本.FDB"
                                        << "no-such.sql"
                                        << "读取数据库脚本失败。";
    }

    void failedCreationLeavesNoFileBehind()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, script);
        QFETCH(QString, message);
        const QString broken = m_dir.filePath(QStringLiteral("broken.sql"));
        // The first statement is valid and the second names an unknown type, so the script fails
        // partway, when a database with one table has already been built.
        writeFile(broken, "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y NO_SUCH_TYPE);\n");
        // Paths with a colon in front are Qt resources and stay as they are; the others are placed
        // in the temporary folder, where no-such.sql is not written by this test.
        if (!script.startsWith(QLatin1Char(':')))
            script = m_dir.filePath(script);
        // Creation may open connections of its own; comparing the names afterwards shows that none
        // is left registered after the error.
        const QStringList connectionsBefore = QSqlDatabase::connectionNames();
        const FirebirdTarget t = target(fileName);
        try {
            SchemaBuilder::createFromScripts(t, {script});
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), message);
            QVERIFY(!error.detail().isEmpty());
        }
        QVERIFY(!QFile::exists(t.database));
        QCOMPARE(QSqlDatabase::connectionNames(), connectionsBefore);
    }

    // Creating over an existing file (say, an account set of the same name) must fail and
    // leave that file exactly as it was.
    void existingFileIsNeverTouched()
    {
        const FirebirdTarget t = target(QStringLiteral("已有账套.FDB"));
        const QByteArray content("the books of another company");
        writeFile(t.database, content);
        try {
            SchemaBuilder::createAccountSet(t);
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("建立数据库文件失败。"));
        }
        // The error alone does not prove that the file was spared: the clean-up tested in
        // failedCreationLeavesNoFileBehind removes files, and it must not reach one that was there
        // before.
        QFile file(t.database);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // Account sets are named by their users, in Chinese, and may contain quotes.
    void chineseFileNameWithQuote()
    {
        // The folder must exist first; creation does not make folders, as the missing-folder case
        // above shows.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("数据 目录")));
        // Blank, Chinese characters and an apostrophe together; the last would end a quoted file
        // name in SQL if it were not doubled.
        const FirebirdTarget t = target(QStringLiteral("数据 目录/张三's 账套.FDB"));
        try {
            SchemaBuilder::createManagementDatabase(t);
            FirebirdConnection::open(QStringLiteral("tst-chinese"), t);
        } catch (const AppError &error) {
            QFAIL(qPrintable(error.fullText()));
        }
        QVERIFY(QFile::exists(t.database));
        // Reading the table shows that the connection reached the created database and not just
        // that a file appeared.
        QCOMPARE(column(QStringLiteral("tst-chinese"),
                        QStringLiteral("SELECT COUNT(*) FROM MUTILDBTABLE")),
                 QStringList{QStringLiteral("0")});
        FirebirdConnection::close(QStringLiteral("tst-chinese"));
        // close() must also take the name out of Qt's registry, so that it can be used again.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("tst-chinese")));
    }

    void failedOpenRemovesTheConnection()
    {
        const QString name = QStringLiteral("tst-missing");
        try {
            FirebirdConnection::open(name, target(QStringLiteral("没有这个文件.FDB")));
            QFAIL("no error");
        } catch (const AppError &error) {
            // open() gives the engine's text alone and leaves the message empty, so it is the
            // caller who says what failed.
            QVERIFY(error.message().isEmpty());
            QVERIFY(!error.detail().isEmpty());
            // Two separators in a row would mean that empty parts were joined into the text.
            QVERIFY(!error.detail().contains(QLatin1String(" -  - ")));
        }
        QVERIFY(!QSqlDatabase::contains(name));
        // Closing a name that is no longer registered has to be tolerated, so callers can close
        // without asking first.
        FirebirdConnection::close(name);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
