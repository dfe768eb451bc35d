/*
 * Tests the data module, which opens an account set, runs statements, reads pages, makes new codes
 * and drops an idle connection, along with DataModuleWindows, which calls it and turns its
 * failures into messages. The module reports a failure by a false result or an exception; the same
 * call through DataModuleWindows leaves a message in the prompter. Tests that need an open set
 * prepare the settings file or the session first and then call connectDm(), while the connection
 * failures use a local Tdm. Nothing waits for real time: setToday() fixes the date, and each call
 * of conOfflineTimerTimer() stands for one tick.
 */
#include "AccountSetConnection.h"
#include "AppError.h"
#include "AppFixture.h"
#include "DataModuleWindows.h"
#include "Decimal.h"
#include "DirectQuery.h"
#include "DirectTransaction.h"
#include "EngineError.h"
#include "FirebirdConnection.h"
#include "IdleTracker.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "Transaction.h"

#include <QAbstractItemModelTester>
#include <QKeyEvent>
#include <QTcpServer>

class TestTdm : public QObject
{
    Q_OBJECT

private:
    // Must outlive dm, which works on its session and settings; the order of declaration and the
    // order in cleanup() both see to that.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    // Opens through DataModuleWindows, so that wait texts, messages and the idle tracker are in
    // place as they are for the windows. A test has to change the settings file or the session's
    // set name before this call for it to take effect on opening.
    void connectDm()
    {
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(DataModuleWindows::open(*dm, fx->prompter), qPrintable(fx->prompter.lastText()));
    }
    // For statements whose result is of no interest; the values are bound to the question marks in
    // order.
    void run(const QString &sql, const QVariantList &values = {}) { dm->exec(sql, values); }

private Q_SLOTS:
    // Makes only the fixture and leaves dm null, so that a test can still decide what the module
    // will find when it opens.
    void init() { fx = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    void firstRunWritesSettingsFile()
    {
        // The missing file is what makes the opening below count as a first run.
        QVERIFY(!fx->settings->fileExists());
        connectDm();
        // Reads the file directly instead of through Settings, whose defaults would hide a key
        // that was never written. The fallback "?" would show such a gap.
        const IniFile ini(fx->settings->filePath());
        // Quantities get no decimals at the first run, while a missing key reads as "0.00".
        QCOMPARE(ini.readString("FloatSet", "CountSet", "?"), QStringLiteral("0."));
        QCOMPARE(fx->session.CountSet, QStringLiteral("0."));
        QCOMPARE(ini.readString("FloatSet", "PriceSet", "?"), QStringLiteral("0.00"));
        QCOMPARE(ini.readString("SysSet", "AutoDir", "?"), fx->appPath + "Backup");
        QCOMPARE(ini.readString("SysSet", "LastLoginUser", "?"), QStringLiteral("admin"));
        QCOMPARE(ini.readInteger("SysSet", "DBType", 0), 326);
        QCOMPARE(ini.readString("Servercfg", "LoginNetName", "?"), QStringLiteral("SYSDBA"));
        QCOMPARE(ini.readString("Servercfg", "ServerIP", "?"), QStringLiteral("127.0.0.1"));
        QCOMPARE(fx->settings->serverPassword(), QStringLiteral("masterkey"));
        // Keys without a first-run value are not written.
        QVERIFY(!ini.readSectionKeys("SysSet").contains("Printer", Qt::CaseInsensitive));
        // Comparing the whole list also fixes the order of the keys and rules out further ones.
        QCOMPARE(ini.readSectionKeys("FloatSet"),
                 QStringList({"PriceSet", "CountSet", "MoneySet"}));
        QCOMPARE(fx->session.CompanyName, QStringLiteral("我的公司"));
        QCOMPARE(fx->prompter.waitTexts.first(), QString());
        QVERIFY(fx->prompter.waitTexts.contains("正在载入软件环境信息......"));
        QCOMPARE(fx->prompter.waitDepth, 0);
        // The catalogue connection is closed once the account set is open.
        QVERIFY(!QSqlDatabase::contains(Tdm::ManagementConnectionName));
    }

    void existingFileKeepsItsValuesAndDefaults()
    {
        QFile f(fx->settings->filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Section and key names are in lower case on purpose: they must be found regardless of
        // case. "abc" is no number, so the page size falls back to 100. CountSet is absent, so it
        // reads as "0.00" and not as the "0." that only a first run writes.
        f.write("[sysset]\nautodir=/备份/目录\nipagesize=abc\nDefaultEmp=张三\n");
        // Closing writes out the buffered text, which has to be on disk before connectDm() reads
        // the file.
        f.close();
        connectDm();
        QCOMPARE(fx->session.AutoDir, QStringLiteral("/备份/目录"));
        QCOMPARE(fx->session.iPageSize, 100);
        QCOMPARE(fx->session.CountSet, QStringLiteral("0.00"));
        // The default employee does not exist: the session forgets it, the file keeps it.
        QCOMPARE(fx->session.DefaultEmp, QString());
        QCOMPARE(fx->settings->readString(Settings::Key::DefaultEmp), QStringLiteral("张三"));

        TestDataBuilder(*dm).employee("E00001").name("张三").add();
        // A value that InitVar() has to overwrite. Now that the employee exists, the name kept in
        // the file is accepted and returns to the session.
        fx->session.DefaultEmp = QStringLiteral("x");
        dm->InitVar();
        QCOMPARE(fx->session.DefaultEmp, QStringLiteral("张三"));
    }

    void emptyCompanyGivesEmptyValues()
    {
        connectDm();
        run("DELETE FROM ZLCOMPANY");
        // Without a company row the values loaded on connecting must be cleared, not left standing
        // with 我的公司.
        dm->InitVar();
        QCOMPARE(fx->session.CompanyName, QString());
        QCOMPARE(fx->session.CompanyYB, QString());
    }

    void missingAccountSetFileIsReported()
    {
        fx->session.CurrentDBName = QStringLiteral("不存在");
        // A local module, because it is meant to fail; dm stays null and cleanup() has nothing to
        // close.
        Tdm module(fx->session, *fx->settings);
        QVERIFY(!DataModuleWindows::open(module, fx->prompter));
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("账套文件不存在，不能启动应用程序！"));
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("错误提示"));
    }

    void corruptAccountSetFileIsReported()
    {
        QFile f(fx->appPath + "data/坏账套.FDB");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file exists, so it gets past the check for a missing one, but its content is no
        // database. The failure therefore comes from the engine when it tries to open the file.
        f.write(QByteArray(40000, 'x'));
        f.close();
        fx->session.CurrentDBName = QStringLiteral("坏账套");
        Tdm module(fx->session, *fx->settings);
        QVERIFY(!DataModuleWindows::open(module, fx->prompter));
        // The program's words first; the engine's English only on the detail line.
        const QString shown = fx->prompter.lastText();
        // The text is built up from what was attempted, the program's wording for this class of
        // error, and on a new line the lead-in to the detail. What the engine adds after that is
        // only checked for being there, since its wording is not the program's.
        const QString head = QStringLiteral("连接到账套文件失败。") +
                             EngineError::message(EngineErrorKind::DatabaseUnavailable) +
                             QLatin1Char('\n') + AppError::detailLead();
        QVERIFY2(shown.startsWith(head), qPrintable(shown));
        QVERIFY(shown.size() > head.size());
    }

    // A server that does not answer is told as such, not as the engine's half-English text, and
    // the reconnection of an open set reports the same way.
    void stoppedServerIsReported()
    {
        // listen() without a port number lets the system pick a free one. Closing the server again
        // leaves a port number at which a connection is refused at once, so the test does not have
        // to wait for a timeout.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        fx->settings->writeString(Settings::Key::ServerIP, "127.0.0.1");
        fx->settings->writeString(Settings::Key::ServerPort, QString::number(port));
        fx->session.DBType = 929;
        fx->session.ServerDataDir = "/srv/qcsale/";
        Tdm module(fx->session, *fx->settings);
        QVERIFY(!DataModuleWindows::open(module, fx->prompter));
        const QString shown = fx->prompter.lastText();
        // The class must be ServerUnreachable here, whereas the damaged file above gives
        // DatabaseUnavailable, although both go through the same open().
        QVERIFY2(shown.startsWith(QStringLiteral("连接到远程服务器失败。") +
                                  EngineError::message(EngineErrorKind::ServerUnreachable) +
                                  QLatin1Char('\n') + AppError::detailLead()),
                 qPrintable(shown));
        // The failure passes through both the module and its windows' side but may be shown only
        // once.
        QCOMPARE(fx->prompter.messages.size(), 1);
    }

    // A login refused with the hosted key's own user means the key is wrong or revoked; with the
    // settings' user it is the user name or password. Other failures keep their class.
    void refusedLoginNamesItsCause()
    {
        using C = AccountSetConnection::Credentials;
        // The errors are made by hand, so no server is needed: the kind selects the program's
        // wording, and the English text is carried along as the detail.
        const DatabaseError refused(EngineErrorKind::LoginFailed, "Your user name and password "
                                                                  "are not defined.");
        const DatabaseError gone(EngineErrorKind::ConnectionLost, "Unable to complete network "
                                                                  "request to host");
        const struct
        {
            // A reference, not a copy: copying a DatabaseError into an AppError member would cut
            // off its kind, and throwOpenFailure() could no longer tell the cases apart. Both
            // errors live longer than the table.
            const AppError &error;
            C credentials;
            QString message;
            // The kind expected in the new error, which need not be that of the old one: a
            // ConnectionLost while opening becomes ServerUnreachable, because no connection had
            // been made yet.
            EngineErrorKind kind;
        } cases[] = {
            {refused, C::HostedKey, AccountSetConnection::hostedKeyRefusedMessage(),
             EngineErrorKind::LoginFailed},
            {refused, C::Settings, EngineError::message(EngineErrorKind::LoginFailed),
             EngineErrorKind::LoginFailed},
            {gone, C::HostedKey, EngineError::message(EngineErrorKind::ServerUnreachable),
             EngineErrorKind::ServerUnreachable},
        };
        for (const auto &c : cases) {
            try {
                // Throws a new error made of the prefix and the wording chosen by kind and
                // credentials. The detail must come through unchanged, as the checks below
                // require.
                AccountSetConnection::throwOpenFailure(QStringLiteral("连接到远程服务器失败。"),
                                                       c.error, c.credentials);
            } catch (const DatabaseError &e) {
                QCOMPARE(e.message(), QStringLiteral("连接到远程服务器失败。") + c.message);
                QCOMPARE(e.detail(), c.error.detail());
                QCOMPARE(e.kind(), c.kind);
            }
        }
        // Not the engine's: its own words follow the prefix.
        try {
            // A plain AppError has no engine kind, so no class wording is put between the prefix
            // and its own text.
            AccountSetConnection::throwOpenFailure("连接到账套文件失败。",
                                                   AppError(QString(), "锁文件夹不可用。"));
        } catch (const AppError &e) {
            QCOMPARE(e.fullText(), QStringLiteral("连接到账套文件失败。锁文件夹不可用。"));
        }
    }

    void serverModeParameters()
    {
        // The blanks around the address here and around the password below must not reach the
        // connection parameters.
        fx->settings->writeString(Settings::Key::ServerIP, " 192.168.1.5 ");
        fx->settings->writeString(Settings::Key::ServerPort, "3050");
        fx->settings->writeString(Settings::Key::LoginName, "SYSDBA");
        fx->settings->writeServerPassword(" 秘密 ");
        fx->session.ServerDataDir = "/srv/qcsale/";
        fx->session.CurrentDBName = "甲公司";
        // This module is never opened. netParams() and yunParams() only put together parameters
        // from the settings and the session as they are at the time of the call, which is why the
        // changes further down take effect on the same object.
        Tdm module(fx->session, *fx->settings);
        QCOMPARE(module.netParams().items(),
                 QStringList({"DriverID=FB", "CharacterSet=UNICODE_FSS", "PassWord=秘密",
                              "User_Name=SYSDBA", "Protocol=TCPIP", "Server=192.168.1.5/3050",
                              "database=/srv/qcsale/甲公司.FDB"}));
        const FirebirdTarget t = module.netParams().target();
        QCOMPARE(t.host, QStringLiteral("192.168.1.5"));
        QCOMPARE(t.port, 3050);

        // A hosted key is Base64 of words separated by blanks. Of the six here, the fourth becomes
        // the server and the fifth the password. The port comes out as 9291 although the settings
        // say 3050, so it is not taken from them.
        fx->session.HostedKey =
            QString::fromLatin1(QByteArray("a b c cloud.example.com pw9 f").toBase64());
        QCOMPARE(module.yunParams().items(),
                 QStringList({"DriverID=FB", "CharacterSet=UNICODE_FSS", "PassWord=pw9",
                              "User_Name=SYSDBA", "Protocol=TCPIP", "Server=cloud.example.com/9291",
                              "database=/srv/qcsale/甲公司.FDB"}));
        // With four words the server is there but the password is missing, so the key is refused
        // instead of giving incomplete parameters.
        fx->session.HostedKey = QString::fromLatin1(QByteArray("a b c d").toBase64());
        QVERIFY_THROWS_EXCEPTION(AppError, module.yunParams());

        // A settings file without server values reads the documented defaults.
        QFile::remove(fx->settings->filePath());
        QCOMPARE(module.netParams().value("Server"), QStringLiteral("127.0.0.1/9291"));
        QCOMPARE(module.netParams().value("PassWord"), QStringLiteral("masterkey"));
    }

    void pageQueryReturnsOnePage()
    {
        connectDm();
        TestDataBuilder data(*dm);
        for (int i = 1; i <= 250; ++i)
            data.lookupEntry(99, QString::number(i));
        // Sorting by ID keeps the order of insertion, which the expected first rows rely on.
        // Sorting by the name would compare text and put "10" before "2".
        const QString sql = "SELECT TYPENAME FROM ZLTYPE WHERE TYPE=99 ORDER BY ID";
        RecordSetModel model;
        // Every reload of a page resets the grid's model; the views rely on it being consistent.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        struct Case
        {
            int page;
            int rows;
            QString first;
        };
        // 250 entries at 100 to a page: page 0 has entries 1 to 100, page 2 starts at 2 * 100 + 1
        // = 201 and has the last 50, and page 3 lies past the end and is empty without counting as
        // an error.
        for (const Case &c : {Case{0, 100, "1"}, Case{2, 50, "201"}, Case{3, 0, ""}}) {
            QCOMPARE(dm->PageQuery(model, sql, c.page), c.page);
            QCOMPARE(model.rowCount(), c.rows);
            if (c.rows > 0)
                QCOMPARE(model.text(0, "TYPENAME"), c.first);
        }
        QVERIFY(fx->prompter.messages.isEmpty());

        // The same statement makes Tdm::PageQuery throw, as dataModuleIsSilent() shows; here the
        // error is caught, shown to the user and answered with page 0.
        QCOMPARE(DataModuleWindows::PageQuery(*dm, fx->prompter, model,
                                              "SELECT NOSUCHCOLUMN FROM ZLTYPE", 0),
                 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("错误提示"));
        QCOMPARE(fx->prompter.waitDepth, 0);
    }

    // The data module itself never shows anything: it connects, pages and numbers silently and
    // throws, and its windows' side tells the user.
    void dataModuleIsSilent()
    {
        const QString name = fx->session.CurrentDBName;
        // The real name is put back further down, because connectDm() opens the set that the
        // session names.
        fx->session.CurrentDBName = QStringLiteral("不存在");
        {
            // The inner block ends this module before dm is opened on the same session.
            Tdm module(fx->session, *fx->settings);
            // Opening does not throw: it returns false and keeps the reason in lastError() for the
            // caller to show.
            QVERIFY(!module.DataModuleCreate());
            QCOMPARE(module.lastError().message(),
                     QStringLiteral("账套文件不存在，不能启动应用程序！"));
        }
        fx->session.CurrentDBName = name;
        connectDm();
        // Opening through the windows' side has left wait texts behind. They are cleared so that
        // whatever is found at the end must come from the calls below.
        fx->prompter.messages.clear();
        fx->prompter.waitTexts.clear();
        RecordSetModel model;
        dm->PageQuery(model, "SELECT TYPENAME FROM ZLTYPE", 0);
        // The model has to hold rows at this point; otherwise the count of 0 after the failing
        // page would not prove that the failure empties it.
        QVERIFY(model.rowCount() > 0);
        try {
            dm->PageQuery(model, "SELECT NOSUCHCOLUMN FROM ZLTYPE", 0);
            QFAIL("a failing page was accepted");
        } catch (const DatabaseError &e) {
            // The program's own message, the engine's text only as the detail.
            QCOMPARE(e.message(), EngineError::message(EngineErrorKind::Other));
            QVERIFY(e.detail().contains("NOSUCHCOLUMN", Qt::CaseInsensitive));
        }
        QCOMPARE(model.rowCount(), 0);
        // After the prefix "K" the rest of this code is "H100", which is no number, so the next
        // code cannot be worked out and GetAutoCode() throws.
        TestDataBuilder(*dm).customer("KH100").name("x").add();
        QVERIFY_THROWS_EXCEPTION(AppError, dm->GetAutoCode("ZlCustom", "CusCode", "K"));
        QVERIFY(fx->prompter.messages.isEmpty());
        QVERIFY(fx->prompter.waitTexts.isEmpty());
    }

    void haveValueAndCategoryNames()
    {
        connectDm();
        TestDataBuilder data(*dm);
        // The apostrophe would end a text literal in SQL, so finding this name shows that the
        // value reaches the database intact.
        data.customer("K00001").name("O'Brien 五金").add();
        QVERIFY(dm->HaveValue("ZLCUSTOM", "CUSNAME", " O'Brien 五金 "));
        // Only the complete name counts; its beginning must not be found.
        QVERIFY(!dm->HaveValue("ZLCUSTOM", "CUSNAME", "O'Brien"));

        // The blanks around the name are left out of the result, which reads like "12)五金" for a
        // category with the number 12.
        const int classId = data.category(TestDataBuilder::Tree::Products, " 五金 ");
        QCOMPARE(dm->GetZlClassCodeAndName("ZlSpClass", classId),
                 QString::number(classId) + QStringLiteral(")五金"));
        // An unknown number gives an empty text, not a number followed by a bracket.
        QCOMPARE(dm->GetZlClassCodeAndName("ZlSpClass", 987654), QString());
    }

    void billCodes_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        // Bills of earlier days do not count for today's serial.
        QTest::newRow("first of the day") << QStringList{"XS.20240304-00007"} << "BUSBILL"
                                          << "XS."
                                          << "XS.20240305-00001";
        // The highest serial counts, not the number of bills: 00001 and 00009 lead to 00010, where
        // counting the two rows would give 00003.
        QTest::newRow("after nine")
            << QStringList{"XS.20240305-00001", "XS.20240305-00009"} << "BUSBILL"
            << "XS."
            << "XS.20240305-00010";
        // Receipts count on their own.
        QTest::newRow("receipts separate") << QStringList{"XS.20240305-00004"} << "SKFKBILL"
                                           << "SK."
                                           << "SK.20240305-00001";
        // The prefix is taken literally: "_" is no wildcard that would count another prefix's
        // codes.
        QTest::newRow("prefix taken literally") << QStringList{"XA.20240305-00005"} << "BUSBILL"
                                                << "X_."
                                                << "X_.20240305-00001";
        // The serial is filled up to five digits but not cut to five: 99999 + 1 gives 100000.
        QTest::newRow("six digits after 99999") << QStringList{"XS.20240305-99999"} << "BUSBILL"
                                                << "XS."
                                                << "XS.20240305-100000";
    }
    void billCodes()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, table);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        connectDm();
        // Fixes the day that goes into the code as 20240305. It can only be set after connectDm(),
        // which creates dm.
        dm->setToday([] { return QDate(2024, 3, 5); });
        // Codes of other days and prefixes, which the services do not make today.
        for (const QString &code : stored)
            run("INSERT INTO BUSBILL (BILLCODE, BILLTYPE) VALUES (?, 'XS')", {code});
        // The stored codes go into BUSBILL in each row, whatever table is asked here. That is why
        // the row for SKFKBILL expects 00001 in spite of a stored 00004.
        QCOMPARE(dm->GetBillCode(table, "BillCode", prefix), expected);
        // A blank prefix gives an empty code, without an exception.
        QCOMPARE(dm->GetBillCode(table, "BillCode", " "), QString());
    }

    void autoCodes_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("message");
        QTest::newRow("first") << QStringList{} << "K00001" << false;
        // The next code follows the highest one, 99 + 1 = 100; the gap between 1 and 99 is not
        // filled.
        QTest::newRow("after 99") << QStringList{"K00001", "K00099"} << "K00100" << false;
        // A hand-typed code that is not numeric after the prefix makes the rule fail.
        QTest::newRow("hand typed") << QStringList{"K00003", "KH100"} << "" << true;
    }
    void autoCodes()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        QFETCH(bool, message);
        connectDm();
        TestDataBuilder data(*dm);
        for (const QString &code : stored)
            data.customer(code).name("x").add();
        // The windows' side catches the exception of the module and returns an empty code together
        // with a message asking for a code typed by hand.
        QCOMPARE(DataModuleWindows::GetAutoCode(*dm, fx->prompter, "ZlCustom", "CusCode", "K"),
                 expected);
        QCOMPARE(!fx->prompter.messages.isEmpty(), message);
        if (message)
            QCOMPARE(
                fx->prompter.lastText(),
                QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"));
    }

    void billCodeWithTextSerialFails()
    {
        connectDm();
        dm->setToday([] { return QDate(2024, 3, 5); });
        // A code the services never make.
        run("INSERT INTO BUSBILL (BILLCODE, BILLTYPE) VALUES ('XS.20240305-ABCDE', 'XS')");
        // "ABCDE" cannot be counted on from, and the numbering throws instead of starting again at
        // 00001.
        QVERIFY_THROWS_EXCEPTION(AppError, dm->GetBillCode("BUSBILL", "BILLCODE", "XS."));
    }

    void idleDisconnectsAndReconnects()
    {
        connectDm();
        // The limit is 90 ticks without input, so 89 is the highest count at which the connection
        // must still be open.
        for (int i = 0; i < 89; ++i)
            dm->conOfflineTimerTimer();
        QVERIFY(!dm->isOffline());
        // A key press resets the count.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        // The windows' tracker watches the whole application's input.
        auto *tracker = dm->findChild<IdleTracker *>();
        QVERIFY(tracker);
        // sendEvent() delivers the event before it returns, so the count is already back at 0 in
        // the next line.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &press);
        QCOMPARE(dm->appNoOps(), 0);
        // If the key press had not reset the count, the first of these ticks would be the 90th and
        // close the connection.
        for (int i = 0; i < 89; ++i)
            dm->conOfflineTimerTimer();
        QVERIFY(!dm->isOffline());
        dm->conOfflineTimerTimer();
        QVERIFY(dm->isOffline());
        // The argument false keeps database() from opening the connection again while it is being
        // checked.
        QVERIFY(!QSqlDatabase::database(Tdm::ConnectionName, false).isOpen());
        // The next use reconnects without a word to the user.
        QVERIFY(dm->exec("SELECT COUNT(*) FROM ZLUSERINFO").next());
        QVERIFY(!dm->isOffline());
        QVERIFY(fx->prompter.messages.isEmpty());
    }

    void idleWaitsForRunningTransaction()
    {
        connectDm();
        // Runs on the module's own connection, so closing that would take the transaction down
        // with it.
        Transaction tr(dm->database());
        for (int i = 0; i < 120; ++i)
            dm->conOfflineTimerTimer();
        QVERIFY(!dm->isOffline());
        tr.commit();
        // One tick is enough: the count went on during the transaction and is well past 90, and
        // only the closing was put off.
        dm->conOfflineTimerTimer();
        QVERIFY(dm->isOffline());
    }

    // Every kind of transaction keeps the connection through the idle ticks: closing it closed
    // a direct transaction of the import under it, whose commit then failed and lost its rows.
    void idleWaitsForEveryKindOfTransaction()
    {
        connectDm();
        {
            DirectTransaction tr(dm->database());
            // The row stays uncommitted during the ticks that follow, so it can be found
            // afterwards only if the connection survived them and the commit went through.
            tr.execute("INSERT INTO ZLTYPE (TYPE, TYPENAME) VALUES (98, ?)", {"直接"});
            for (int i = 0; i < 120; ++i)
                dm->conOfflineTimerTimer();
            QVERIFY(!dm->isOffline());
            QVERIFY(QSqlDatabase::database(Tdm::ConnectionName, false).isOpen());
            tr.commit();
        }
        QSqlQuery stored = dm->exec("SELECT TYPENAME FROM ZLTYPE WHERE TYPE=98");
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("直接"));
        {
            // The reader keeps the connection from the moment it is made: the ticks come before
            // its first run() and must not close anything.
            DirectQuery reader(dm->database());
            for (int i = 0; i < 120; ++i)
                dm->conOfflineTimerTimer();
            QVERIFY(!dm->isOffline());
            int rows = 0;
            // The function is called once per row. The single row is the one committed above, so
            // the reader still works after 120 ticks.
            reader.run("SELECT TYPENAME FROM ZLTYPE WHERE TYPE=?", {98},
                       [&](const DirectQuery::Row &) { ++rows; });
            QCOMPARE(rows, 1);
        }
        // Once they are done, the next tick takes the connection offline.
        dm->conOfflineTimerTimer();
        QVERIFY(dm->isOffline());
    }

    void outstandingAmount()
    {
        // The second amount is taken off the first: 100 - 30.5 = 69.5. A missing second amount
        // counts as zero and leaves 100, but a missing first amount gives no result at all, not
        // -100.
        const Decimal hundred = Decimal::fromInt(100);
        QCOMPARE(Tdm::CalcNoGet(hundred, std::nullopt).value(), hundred);
        QCOMPARE(Tdm::CalcNoGet(hundred, Decimal::fromText("30.5")).value(),
                 Decimal::fromText("69.5"));
        QVERIFY(!Tdm::CalcNoGet(std::nullopt, hundred).has_value());
    }
};

// Runs with a QCoreApplication only, so tests added here must not create widgets; messages are
// checked through the prompter instead.
QTEST_GUILESS_MAIN(TestTdm)
#include "tst_tdm.moc"
