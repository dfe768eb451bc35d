/*
 * Checks the access layer to Firebird: how engine failures become an EngineErrorKind with a
 * program message, and how open transactions are counted per connection. initTestCase creates one
 * account set in a temporary folder, opens it under the name in Connection and stores the product
 * S1, on which later tests build. Classification is tested first on bare codes and texts, then
 * through real failing statements on the QtSql path and the direct path. The remaining tests
 * follow the counter through nested, failed and unstarted transactions and read through
 * DirectQuery with bound values.
 */
#include "DirectQuery.h"
#include "DirectTransaction.h"
#include "EngineError.h"
#include "FirebirdConnection.h"
#include "OpenTransactions.h"
#include "SchemaBuilder.h"
#include "SqlStatement.h"
#include "Transaction.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Lets the kind travel through test columns inside a QVariant.
Q_DECLARE_METATYPE(EngineErrorKind)

namespace {
const QString Connection = QStringLiteral("tst-access");
}

// The access layer into Firebird: the classes of the engine's failures and their messages, and
// the count of open transactions that every path registers with.
class TestAccess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The false stops QSqlDatabase from opening a closed connection silently, so a lost connection
    // shows up as a failure.
    QSqlDatabase db() { return QSqlDatabase::database(Connection, false); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        FirebirdTarget t;
        t.database = m_dir.filePath(QStringLiteral("access.FDB"));
        try {
            SchemaBuilder::createAccountSet(t);
            FirebirdConnection::open(Connection, t);
        } catch (const AppError &error) {
            QFAIL(qPrintable(error.fullText()));
        }
        // Later tests insert S1 again to provoke a duplicate and read its name back through
        // DirectQuery.
        SqlStatement::run(db(), "INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('S1', '茶')");
    }
    void cleanupTestCase() { FirebirdConnection::close(Connection); }

    void classifiesByCodesAndText_data()
    {
        QTest::addColumn<int>("sqlCode");
        QTest::addColumn<qlonglong>("engineCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<EngineErrorKind>("kind");
        using K = EngineErrorKind;
        // Several rows share -902 but expect different kinds, so the SQL code alone cannot decide;
        // with an engine code of 0 only the text is left to tell them apart.
        QTest::newRow("network by SQL code")
            << -902 << 0LL << "Unable to complete network request to host \"db\"."
            << K::ConnectionLost;
        QTest::newRow("connection lost by status code")
            << 0 << 335544741LL << "Connection lost to database" << K::ConnectionLost;
        QTest::newRow("shutdown") << -902 << 335544528LL << "database shutdown"
                                  << K::ConnectionLost;
        // The login is refused with -902 as well: no reconnecting helps there.
        QTest::newRow("login refused")
            << -902 << 335544472LL
            << "Your user name and password are not defined. Ask your database administrator"
            << K::LoginFailed;
        QTest::newRow("other -902 is no lost connection")
            << -902 << 0LL << "I/O error during \"open\" operation for file \"x.FDB\""
            << K::DatabaseUnavailable;
        QTest::newRow("update conflict")
            << -913 << 335544336LL << "deadlock - update conflicts" << K::LockConflict;
        QTest::newRow("lock conflict by status")
            << -901 << 335544345LL << "lock conflict on no wait transaction" << K::LockConflict;
        QTest::newRow("unique") << -803 << 335544665LL
                                << "violation of PRIMARY or UNIQUE KEY constraint"
                                << K::UniqueViolation;
        QTest::newRow("foreign key") << -530 << 335544466LL << "violation of FOREIGN KEY constraint"
                                     << K::ForeignKeyViolation;
        // This row and the next have the same two codes. The text decides: with the addition
        // "string right truncation" it is a text that is too long, without it a number.
        QTest::newRow("numeric overflow")
            << -802 << 335544321LL << "arithmetic exception, numeric overflow, or string truncation"
            << K::NumericOverflow;
        QTest::newRow("string truncation")
            << -802 << 335544321LL
            << "arithmetic exception, numeric overflow, or string truncation - string right "
               "truncation"
            << K::StringTooLong;
        QTest::newRow("conversion")
            << -413 << 335544334LL << "conversion error from string \"abc\"" << K::InvalidValue;
        QTest::newRow("syntax") << -104 << 335544569LL << "Dynamic SQL Error - Token unknown"
                                << K::Other;
        // A column named like a network word does not make a lost connection.
        QTest::newRow("unknown column")
            << -206 << 335544578LL << "Column unknown - NETWORKID" << K::Other;
    }
    void classifiesByCodesAndText()
    {
        QFETCH(int, sqlCode);
        QFETCH(qlonglong, engineCode);
        QFETCH(QString, text);
        QFETCH(EngineErrorKind, kind);
        QCOMPARE(EngineError::classify(sqlCode, long(engineCode), text), kind);
    }

    void everyClassHasItsOwnMessage()
    {
        using K = EngineErrorKind;
        QStringList messages;
        for (K kind :
             {K::Other, K::ConnectionLost, K::LockConflict, K::UniqueViolation,
              K::ForeignKeyViolation, K::NumericOverflow, K::StringTooLong, K::InvalidValue,
              K::LoginFailed, K::ServerUnreachable, K::DatabaseUnavailable}) {
            const QString m = EngineError::message(kind);
            QVERIFY(!m.isEmpty());
            // Two kinds with one message would leave the user unable to tell them apart. A kind
            // added to the enum has to be added to this list by hand.
            QVERIFY2(!messages.contains(m), qPrintable(m));
            messages << m;
        }
        QCOMPARE(EngineError::message(K::NumericOverflow), QStringLiteral("数值超出范围。"));
    }

    // Real failures of the engine, through the QtSql path and the client-library path: both
    // carry the class, the program's message, and the engine's text only as the detail.
    void realFailuresOnBothPaths_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<EngineErrorKind>("kind");
        QTest::addColumn<bool>("throughQtSql");
        // %1 is the second column, filled in per row, while the two values stay bound parameters.
        const QString insert = QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, %1) VALUES (?, ?)");
        QTest::newRow("duplicate code") << insert.arg("SPNAME") << QVariantList{"S1", "又一个"}
                                        << EngineErrorKind::UniqueViolation << true;
        QTest::newRow("price too large")
            << insert.arg("SPOUTPRICE") << QVariantList{"S2", "99999999999999999"}
            << EngineErrorKind::NumericOverflow
            // The QtSql driver wraps a number text beyond the range of NUMERIC(18,4) around
            // instead of refusing it; the program's decimals never leave that range.
            << false;
        QTest::newRow("name too long")
            << insert.arg("SPNAME") << QVariantList{"S3", QString(201, u'茶')}
            << EngineErrorKind::StringTooLong << true;
        QTest::newRow("no such column") << insert.arg("NOSUCHCOLUMN") << QVariantList{"S4", "x"}
                                        << EngineErrorKind::Other << true;
    }
    void realFailuresOnBothPaths()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(EngineErrorKind, kind);
        // The QtTest macros return from this lambda only, so the direct path is still tried after
        // a failure on the QtSql path.
        const auto check = [&](const char *path, const std::function<void()> &run) {
            try {
                run();
                QFAIL(qPrintable(QStringLiteral("%1: accepted").arg(path)));
            } catch (const DatabaseError &e) {
                QVERIFY2(e.kind() == kind,
                         qPrintable(QStringLiteral("%1: %2").arg(path, e.detail())));
                QCOMPARE(e.message(), EngineError::message(kind));
                QVERIFY(!e.detail().isEmpty());
                // The engine's text and the program's message stay apart, so a caller can show one
                // without the other.
                QVERIFY(!e.detail().contains(EngineError::message(kind)));
            }
        };
        QFETCH(bool, throughQtSql);
        if (throughQtSql)
            check("QtSql", [&] {
                // The statement throws before commit() is reached, so the transaction ends through
                // its destructor.
                Transaction tr(db());
                SqlStatement::run(db(), sql, values);
                tr.commit();
            });
        check("direct", [&] {
            DirectTransaction tr(db());
            tr.execute(sql, values);
            tr.commit();
        });
        // The statements above failed, and neither path may leave its transaction counted. The
        // plain query that follows shows that the connection still works.
        QCOMPARE(OpenTransactions::on(Connection), 0);
        QCOMPARE(SqlStatement::run(db(), "SELECT COUNT(*) FROM ZLSPINFO").next(), true);
    }

    // Each kind of transaction counts on its own connection from its start to its end, however
    // it ends: this is what keeps timers from closing a connection under a transaction.
    void everyTransactionRegisters()
    {
        // total() runs over all connections, so the test measures from the value it finds instead
        // of assuming zero.
        const int before = OpenTransactions::total();
        QCOMPARE(OpenTransactions::on(Connection), 0);
        {
            Transaction a(db());
            QCOMPARE(OpenTransactions::on(Connection), 1);
            {
                DirectTransaction b(db());
                DirectQuery c(db());
                // One each for a, b and c; a DirectQuery counts as soon as it is built, without
                // having run anything.
                QCOMPARE(OpenTransactions::on(Connection), 3);
                QCOMPARE(OpenTransactions::total(), before + 3);
                QCOMPARE(OpenTransactions::on(QStringLiteral("other")), 0);
                // commit() takes b off the count at once, leaving a and c. The end of the block
                // then removes c, and b's destructor must not subtract a second time.
                b.commit();
                QCOMPARE(OpenTransactions::on(Connection), 2);
            }
            QCOMPARE(OpenTransactions::on(Connection), 1);
            a.commit();
            QCOMPARE(OpenTransactions::on(Connection), 0);
        }
        {
            // Rolled back by leaving the scope with an error.
            try {
                // The duplicate S1 makes execute() throw, and tr is destroyed before the handler
                // is entered, so the count is already back to 0 after it.
                DirectTransaction tr(db());
                tr.execute("INSERT INTO ZLSPINFO (SPCODE) VALUES ('S1')");
                QFAIL("duplicate accepted");
            } catch (const DatabaseError &) {
            }
            QCOMPARE(OpenTransactions::on(Connection), 0);
        }
        // A transaction that cannot start does not stay counted.
        QVERIFY_THROWS_EXCEPTION(DirectTransaction::Failure, DirectTransaction{QSqlDatabase()});
        // Compared through total(), since the invalid database has no connection name of its own
        // to ask for.
        QCOMPARE(OpenTransactions::total(), before);
    }

    // The read path binds every kind of value like the write path.
    void directQueryBindsTypedValues()
    {
        DirectQuery reader(db());
        int rows = 0;
        // The date condition holds on any day after 1 January 2000 and the last one compares 1
        // with 1, so the row S1 comes back if text, date and integer are all bound properly.
        reader.run("SELECT SPNAME FROM ZLSPINFO WHERE SPCODE=? AND CURRENT_DATE > ? AND 1=?",
                   {QStringLiteral("S1"), QDate(2000, 1, 1), 1}, [&](const DirectQuery::Row &row) {
                       QCOMPARE(QString::fromUtf8(row.text(0).data(), int(row.text(0).size())),
                                QStringLiteral("茶"));
                       ++rows;
                   });
        // The comparison inside the callback would be skipped if no row came, so the number of
        // calls is checked too.
        QCOMPARE(rows, 1);
    }
};

QTEST_GUILESS_MAIN(TestAccess)
#include "tst_access.moc"
