/*
 * Runs the data-clearing window of a workstation against a private Firebird server and a companion
 * service process, and checks that nothing is deleted until the server has made a backup.
 * initTestCase builds the whole setting once: server, configuration file, set, service and
 * workstation session. The tests then share it and depend on their order, since Qt Test calls
 * slots as declared: notes and backup files left by one test are counted by the next.
 */
#include "AppError.h"
#include "DataInitService.h"
#include "DeliveryBillService.h"
#include "FirebirdConnection.h"
#include "IniFile.h"
#include "PrivateFirebirdServer.h"
#include "ScriptedPrompter.h"
#include "ServerCommands.h"
#include "ServerConfig.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmInitSys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {
// Names the set on the server, the session's current set and the decoy file on the workstation;
// the decoy proves nothing unless all three agree.
const QString SetName = QStringLiteral("公司A");
}

// 系统初始化 on a workstation of the LAN mode: the books are on the server, so the server backs
// them up before anything is deleted. A file of the same name on the workstation (the local
// 默认账套 of a first start, say) is never taken for them.
class TestInitSysServer : public QObject
{
    Q_OBJECT

private:
    PrivateFirebirdServer fb;
    QTemporaryDir dir;
    QString configPath;
    ServerConfig config;
    QProcess companion;
    quint16 servicePort = 0;
    Session session;
    std::unique_ptr<Settings> settings;
    ScriptedPrompter prompter;
    // Declared after the session and the settings it is built from, so it is destroyed before
    // them.
    std::unique_ptr<Tdm> dm;

    // Goes into both the server's configuration and the session, so the two sides name the same
    // folder.
    QString dataDir() const { return dir.path() + QStringLiteral("/data/"); }

    // Runs an administration command inside the test process, not in the companion. The text it
    // prints lands in local strings and is dropped, so callers judge by the exit code, where 0 is
    // success.
    int command(const QStringList &args)
    {
        QString o, e;
        QTextStream os(&o), es(&e);
        ServerCommands c(os, es, [](const QString &, bool) { return QString(); });
        return c.run(QStringList{QStringLiteral("--config"), configPath} + args);
    }

    // The table name is pasted into the statement, so pass plain table names only. -1 means the
    // query gave no row, which keeps a failed count apart from an empty table.
    int rows(const QString &table)
    {
        QSqlQuery q = dm->exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return q.next() ? q.value(0).toInt() : -1;
    }

    QStringList serverBackups() const
    {
        return QDir(config.backupDir).entryList({QStringLiteral("*.fbz")}, QDir::Files);
    }

    // Saves a note with one line whose amounts agree: quantity 1 at price 12 makes 12.
    void addNote()
    {
        DeliveryBill b;
        b.dDate = QDate::currentDate();
        b.cusCode = QStringLiteral("C0001");
        b.cusName = QStringLiteral("客户1");
        b.operMan = QStringLiteral("管理员");
        DeliveryBillLine l;
        l.sh = 1;
        l.spCode = QStringLiteral("P0001");
        l.spName = QStringLiteral("螺丝");
        l.spPrice = l.jkPrice = l.spMoney = Decimal::fromInt(12);
        l.spQty = l.jk = Decimal::fromInt(1);
        b.lines = {l};
        DeliveryBillService(*dm).saveNew(b);
    }

    // Runs "清空业务数据，保留基础资料" and "开始清除(&Y)" with the given port.
    QString clearBusiness(quint16 port)
    {
        TfrmInitSys w(*dm, prompter);
        w.setServicePort(port);
        w.applyPreset(w.findChild<QRadioButton *>(QStringLiteral("RadioButton3")));
        // The confirmation must be queued before start(), which asks for it while running; the
        // outcome is in the status text once start() returns.
        prompter.answers.enqueue(true);
        w.start();
        return w.statusText();
    }

private Q_SLOTS:
    // The order is fixed: the server's port is needed for the file, the file for the commands, and
    // the set must exist before the workstation connects.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString error = fb.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Written to the file for the companion to listen on, and later handed to the window, so
        // both use the same port.
        servicePort = PrivateFirebirdServer::freePort();
        configPath = dir.path() + QStringLiteral("/qcsale-server.ini");
        IniFile ini(configPath);
        ini.writeString("Server", "DataDir", dataDir());
        ini.writeString("Server", "BindAddress", "127.0.0.1");
        ini.writeInteger("Server", "ServicePort", servicePort);
        ini.writeInteger("Server", "FirebirdPort", fb.port());
        // The file keeps the password as Base64 text.
        ini.writeString(
            "Server", "PWD",
            QString::fromLatin1(QByteArray(PrivateFirebirdServer::Password).toBase64()));
        QFile::setPermissions(configPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        config = ServerConfig::read(configPath);
        QCOMPARE(command({"init"}), 0);
        QCOMPARE(command({"create", SetName}), 0);

        companion.setProgram(QStringLiteral(QCSALE_SERVER_BIN));
        companion.setArguments({QStringLiteral("--config"), configPath, QStringLiteral("serve")});
        companion.start();
        QVERIFY(companion.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        // There is no event loop here, so waitForReadyRead has to pump the pipe. Waiting for a
        // whole line matters because the message may arrive in pieces, and a request sent before
        // it could find no service.
        while (!companion.canReadLine() && clock.elapsed() < 20000)
            companion.waitForReadyRead(200);
        QVERIFY(QString::fromUtf8(companion.readLine()).contains(QStringLiteral("已启动")));

        // The workstation: its settings point at the private server, and it has a local file
        // named like the set, which must play no part.
        session.AppPath = dir.path() + QStringLiteral("/ws/");
        QDir().mkpath(session.AppPath + QStringLiteral("data"));
        settings = std::make_unique<Settings>(session.AppPath);
        settings->writeFirstRunValues();
        settings->writeString(Settings::Key::ServerIP, QStringLiteral("127.0.0.1"));
        settings->writeString(Settings::Key::ServerPort, QString::number(fb.port()));
        settings->writeString(Settings::Key::LoginName, QStringLiteral("SYSDBA"));
        settings->writeServerPassword(QLatin1String(PrivateFirebirdServer::Password));
        settings->writeInteger(Settings::Key::DBType, 929);
        // 16384 zero bytes: the file exists and has a size, but holds no books.
        QFile local(session.AppPath + QStringLiteral("data/") + SetName + QStringLiteral(".FDB"));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(QByteArray(16384, '\0'));
        local.close();
        // Fills in by hand what a login would have set; it must be complete before
        // DataModuleCreate connects.
        session.DBType = 929;
        session.ServerIP = QStringLiteral("127.0.0.1");
        session.ServerDataDir = dataDir();
        session.CurrentDBName = SetName;
        session.CurrentUserCode = QStringLiteral("admin");
        session.CurrentUserName = QStringLiteral("管理员");
        dm = std::make_unique<Tdm>(session, *settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(dm->lastError().fullText()));
    }

    // Takes things down in reverse: the workstation's connection and the service go before the
    // database server they use. After a failed start dm may still be null, which reset() accepts.
    void cleanupTestCase()
    {
        dm.reset();
        companion.terminate();
        companion.waitForFinished(5000);
        fb.stop();
    }

    // Without the server's backup nothing is deleted: the service does not answer, the operator
    // is not the administrator.
    void noServerBackupNoDeletion()
    {
        addNote();
        prompter.clear();
        // A port just found free, so no service answers there.
        const QString status = clearBusiness(PrivateFirebirdServer::freePort());
        QCOMPARE(status, QStringLiteral("备份失败，没有清除任何数据。"));
        QCOMPARE(prompter.messages.last().kind, Prompter::MessageKind::Error);
        QVERIFY(
            prompter.lastText().startsWith(QStringLiteral("备份当前账套失败，没有清除任何数据：")));
        QCOMPARE(rows(QStringLiteral("BUSBILL")), 1);

        // Now the port is right and only the user differs. dm was built on this session, and the
        // new code takes effect without rebuilding it.
        session.CurrentUserCode = QStringLiteral("clerk");
        clearBusiness(servicePort);
        QVERIFY2(prompter.lastText().contains(QStringLiteral("请使用admin管理员帐号")),
                 qPrintable(prompter.lastText()));
        QCOMPARE(rows(QStringLiteral("BUSBILL")), 1);
        QVERIFY(serverBackups().isEmpty());
        // Later tests share the session and need the administrator back.
        session.CurrentUserCode = QStringLiteral("admin");
    }

    // In the hosted mode the server is the host named by the hosted-service key.
    void hostedModeAsksTheKeysHost()
    {
        session.DBType = 912;
        // Five fields separated by spaces, then Base64: the fourth is the host and the fifth the
        // password.
        session.HostedKey = QString::fromLatin1(QStringLiteral("云 客户 1 127.0.0.1 %1")
                                                    .arg(PrivateFirebirdServer::Password)
                                                    .toUtf8()
                                                    .toBase64());
        const int before = serverBackups().size();
        DataInitService service(*dm);
        service.setServicePort(servicePort);
        QString report;
        try {
            report = service.backup(QDateTime::currentDateTime());
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.fullText()));
        }
        // Put back before the checks, because a failing check leaves the function at once and the
        // next test needs the LAN mode.
        session.DBType = 929;
        QVERIFY2(report.contains(QStringLiteral("已在服务器上备份至")), qPrintable(report));
        QCOMPARE(serverBackups().size(), before + 1);
    }

    // The server backs the set up, the window says where, and only then are the notes gone;
    // the backup holds them.
    void serverBacksUpFirst()
    {
        addNote();
        // Counted, not assumed: the note of the first test is still there, so this is normally 2.
        const int notes = rows(QStringLiteral("BUSBILL"));
        QVERIFY(notes > 0);
        prompter.clear();
        const QString status = clearBusiness(servicePort);
        QVERIFY2(status.contains(QStringLiteral("已在服务器上备份至")), qPrintable(status));
        const QStringList backups = serverBackups();
        QCOMPARE(backups.size(), 2); // the hosted mode's backup and this one
        // Picks the backup file whose name appears in the status text; it stays empty if the
        // window named none of them.
        QString made;
        for (const QString &b : backups)
            made = status.contains(b) ? b : made;
        QVERIFY(!made.isEmpty());
        QCOMPARE(rows(QStringLiteral("BUSBILL")), 0);
        QCOMPARE(rows(QStringLiteral("BUSBILL_2")), 0);

        // Restored on the server under another name, the backup has the notes.
        QCOMPARE(command({"restore", QStringLiteral("公司A副本"),
                          config.backupDir + QLatin1Char('/') + made}),
                 0);
        // Opens the restored file over a second, named connection, so the count comes from the
        // backup and not from the cleared set.
        QSqlDatabase copy = FirebirdConnection::open(
            QStringLiteral("copy"), config.target(QStringLiteral("公司A副本.FDB")));
        {
            QSqlQuery q(copy);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")) && q.next());
            QCOMPARE(q.value(0).toInt(), notes);
        }
        // Qt drops a named connection cleanly only when no query or handle still uses it: the
        // inner block ends the query, this line lets go of the handle.
        copy = QSqlDatabase();
        FirebirdConnection::close(QStringLiteral("copy"));
    }
};

QTEST_MAIN(TestInitSysServer)
#include "tst_initsysserver.moc"
