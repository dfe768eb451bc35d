#include "AccountSetService.h"
#include "AppError.h"
#include "ConnectionParams.h"
#include "DeliveryBillService.h"
#include "ExchangeProof.h"
#include "FirebirdConnection.h"
#include "IniFile.h"
#include "PrivateFirebirdServer.h"
#include "ScriptedPrompter.h"
#include "ServerAccountSets.h"
#include "ServerCommands.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
struct KeyHolder
{
    int id = 0;
    QString key;
    HostedKey parsed;
};

// The result of one statement on a connection of its own: the rows as text, or the error.
struct Outcome
{
    bool ok = false;
    QStringList rows;
    QString error;
};
} // namespace

// A hosting server with two customers, A and B, each with an account set of its own: what A's
// key and A's workstation can reach, in every way a customer could try.
class TestHosted : public QObject
{
    Q_OBJECT

private:
    PrivateFirebirdServer fb;
    QTemporaryDir dir;
    QString configPath;
    ServerConfig config;
    KeyHolder a, b;

    QString dataDir() const { return dir.path() + QStringLiteral("/data/"); }

    int command(const QStringList &args, QStringList answers = {}, QString *out = nullptr,
                QString *err = nullptr)
    {
        QString o, e;
        QTextStream os(&o), es(&e);
        ServerCommands c(os, es, [&answers](const QString &, bool) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        const int code = c.run(QStringList{QStringLiteral("--config"), configPath} + args);
        os.flush();
        es.flush();
        if (out)
            *out = o;
        if (err)
            *err = e;
        return code;
    }

    KeyHolder addCustomer(const QString &name)
    {
        QString out, err;
        KeyHolder k;
        if (command({"add-customer", "--name", name, "--host", "127.0.0.1"}, {}, &out, &err) != 0)
            return k;
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        k.id = lines.value(0).section(QStringLiteral("："), 1).toInt();
        k.key = lines.value(3).trimmed();
        k.parsed = HostedKey::parse(k.key);
        return k;
    }

    // What a workstation holding `key` connects with, on the private server's port.
    FirebirdTarget as(const HostedKey &key, const QString &file) const
    {
        FirebirdTarget t = config.target(file);
        t.user = key.user;
        t.password = key.password;
        return t;
    }

    static Outcome run(const FirebirdTarget &target, const QString &sql)
    {
        Outcome o;
        const QString name = QStringLiteral("probe");
        try {
            QSqlDatabase db = FirebirdConnection::open(name, target);
            {
                QSqlQuery q(db);
                o.ok = q.exec(sql);
                if (!o.ok)
                    o.error = q.lastError().text();
                while (o.ok && q.isSelect() && q.next())
                    o.rows << q.value(0).toString().trimmed();
            }
            db = QSqlDatabase();
        } catch (const AppError &e) {
            o.error = e.fullText();
        }
        FirebirdConnection::close(name);
        return o;
    }

    QStringList listed(const HostedKey &key, const QString &rawKey)
    {
        AccountSetService sets(dir.path() + "/ws-list/");
        sets.connectWith(ConnectionParams::lan(key.password, key.user, "127.0.0.1",
                                               QString::number(fb.port()),
                                               dataDir() + "Mutildb.FDB"));
        QStringList names;
        {
            QSqlQuery q(sets.database());
            if (!q.exec(AccountSetService::listSql(912, rawKey)))
                return {q.lastError().text()};
            while (q.next())
                names << q.value(2).toString().trimmed();
        }
        sets.disconnect();
        names.sort();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString error = fb.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        configPath = dir.path() + QStringLiteral("/qcsale-server.ini");
        IniFile ini(configPath);
        ini.writeString("Server", "DataDir", dataDir());
        ini.writeInteger("Server", "FirebirdPort", fb.port());
        ini.writeString(
            "Server", "PWD",
            QString::fromLatin1(QByteArray(PrivateFirebirdServer::Password).toBase64()));
        QFile::setPermissions(configPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        config = ServerConfig::read(configPath);

        QCOMPARE(command({"init", "--hosted"}), 0);
        a = addCustomer("甲客户");
        b = addCustomer("乙客户");
        QVERIFY(a.id > 0 && b.id > 0 && a.id != b.id);
        QCOMPARE(command({"create", "甲账套", "--customer", QString::number(a.id)}, {"", ""}), 0);
        QCOMPARE(command({"create", "乙账套", "--customer", QString::number(b.id)}, {"", ""}), 0);
        QVERIFY(run(config.target("乙账套.FDB"),
                    "INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('B1', '乙的商品')")
                    .ok);
    }

    void cleanupTestCase() { fb.stop(); }

    // The key names the customer's own user and never the server's SYSDBA password; the catalogue
    // keeps neither the key nor the password.
    void keyCarriesTheCustomersOwnUser()
    {
        QCOMPARE(a.parsed.user, QStringLiteral("QCSALE_C%1").arg(a.id));
        QCOMPARE(a.parsed.host, QStringLiteral("127.0.0.1"));
        QVERIFY(a.parsed.password.size() >= 20);
        QVERIFY(a.parsed.password != QLatin1String(PrivateFirebirdServer::Password));
        QVERIFY(a.parsed.password != b.parsed.password);
        const QString text = QString::fromUtf8(QByteArray::fromBase64(a.key.toLatin1()));
        QCOMPARE(text.split(' ').size(), 5);
        QCOMPARE(text.split(' ').at(3), QStringLiteral("127.0.0.1"));

        const Outcome stored =
            run(config.target("Mutildb.FDB"),
                QStringLiteral("SELECT UKEY || '|' || FBUSER || '|' || EXCHANGEKEY FROM ZLCUSTOM "
                               "WHERE IID=%1")
                    .arg(a.id));
        QVERIFY2(stored.ok, qPrintable(stored.error));
        const QStringList parts = stored.rows.value(0).split('|');
        QCOMPARE(parts.size(), 3);
        QVERIFY(!parts.at(0).contains(a.key) && !parts.at(0).contains(a.parsed.password));
        QCOMPARE(parts.at(1), a.parsed.user);
        // What the exchange checks a workstation's proof against: the secret of the key's
        // credentials.
        QCOMPARE(parts.at(2),
                 QString::fromLatin1(
                     ExchangeProof::secret(a.parsed.user, a.parsed.password).toBase64()));
    }

    // A works in its own set through the program's own services (generators, triggers, the
    // procedure of an audit), as its workstation would.
    void customerWorksInItsOwnSet()
    {
        Session session;
        session.AppPath = dir.path() + QStringLiteral("/ws-a/");
        session.DBType = 929;
        session.ServerDataDir = dataDir();
        session.CurrentDBName = QStringLiteral("甲账套");
        QDir().mkpath(session.AppPath);
        Settings settings(session.AppPath);
        settings.writeFirstRunValues();
        settings.writeString(Settings::Key::ServerIP, QStringLiteral("127.0.0.1"));
        settings.writeString(Settings::Key::ServerPort, QString::number(fb.port()));
        settings.writeString(Settings::Key::LoginName, a.parsed.user);
        settings.writeServerPassword(a.parsed.password);
        settings.writeInteger(Settings::Key::DBType, 929);
        Tdm dm(session, settings);
        QVERIFY2(dm.DataModuleCreate(), qPrintable(dm.lastError().fullText()));

        DeliveryBillService notes(dm);
        DeliveryBill bill;
        bill.dDate = QDate::currentDate();
        bill.cusCode = "C0001";
        bill.cusName = "客户1";
        bill.operMan = "管理员";
        DeliveryBillLine l;
        l.sh = 1;
        l.spCode = "P0001";
        l.spName = "螺丝";
        l.spPrice = l.jkPrice = l.spMoney = Decimal::fromInt(5);
        l.spQty = l.jk = Decimal::fromInt(1);
        bill.lines = {l};
        bill.billMoney = bill.ysMoney = Decimal::fromInt(5);
        bill.billQty = Decimal::fromInt(1);
        bill.getedMoney = Decimal::fromInt(2);
        const QString code = notes.saveNew(bill);
        notes.audit(code, "管理员");
        QVERIFY(notes.load(code).has_value());

        // The SQL console runs on this connection: reaching B's set from here finds nothing,
        // with or without naming another user.
        const QString other = dataDir() + QStringLiteral("乙账套.FDB");
        const QStringList attempts = {
            QStringLiteral("ON EXTERNAL '%1'").arg(other),
            QStringLiteral("ON EXTERNAL '%1' AS USER 'SYSDBA' PASSWORD ''").arg(other),
            QStringLiteral("ON EXTERNAL '%1' AS USER '%2' PASSWORD ''").arg(other, b.parsed.user),
            QStringLiteral("ON EXTERNAL '127.0.0.1/%1:%2' AS USER 'SYSDBA' PASSWORD 'masterkey'")
                .arg(fb.port())
                .arg(other),
            QStringLiteral("ON EXTERNAL '%1'").arg(dataDir() + QStringLiteral("Mutildb.FDB")),
        };
        for (const QString &via : attempts) {
            const QString table = via.contains(QStringLiteral("Mutildb"))
                                      ? QStringLiteral("ZLCUSTOM")
                                      : QStringLiteral("ZLSPINFO");
            QSqlQuery q(dm.database());
            const bool ok =
                q.exec(QStringLiteral("EXECUTE BLOCK RETURNS (S VARCHAR(1000)) AS "
                                      "BEGIN FOR EXECUTE STATEMENT 'SELECT CAST(%1 "
                                      "AS VARCHAR(1000)) FROM %2' %3 INTO :S DO "
                                      "SUSPEND; END")
                           .arg(table == QLatin1String("ZLCUSTOM") ? QStringLiteral("UKEY")
                                                                   : QStringLiteral("SPNAME"),
                                table, via));
            QStringList rows;
            while (ok && q.next())
                rows << q.value(0).toString();
            QVERIFY2(!ok || rows.isEmpty(), qPrintable(via + ": " + rows.join(',')));
        }
        dm.DataModuleDestroy();
    }

    void customerReachesNothingElse()
    {
        // B's set refuses A's connection itself; A gets the set's own reason.
        const FirebirdTarget intoB = as(a.parsed, "乙账套.FDB");
        const Outcome attach = run(intoB, "SELECT MON$PAGES FROM MON$DATABASE");
        QVERIFY(!attach.ok);
        QVERIFY2(attach.error.contains(QStringLiteral("该账套不属于这个云端客户。")),
                 qPrintable(attach.error));
        // B's rows: neither read nor changed.
        QVERIFY(!run(intoB, "SELECT SPNAME FROM ZLSPINFO").ok);
        QVERIFY(!run(intoB, "UPDATE ZLSPINFO SET SPNAME='改了' WHERE SPCODE='B1'").ok);
        QVERIFY(!run(intoB, "CREATE TABLE X (A INTEGER)").ok);
        QCOMPARE(
            run(config.target("乙账套.FDB"), "SELECT SPNAME FROM ZLSPINFO WHERE SPCODE='B1'").rows,
            QStringList{"乙的商品"});
        // The template and the catalogue's tables.
        QVERIFY(!run(as(a.parsed, "qcSale.FDB"), "SELECT COUNT(*) FROM ZLSPINFO").ok);
        const FirebirdTarget catalogue = as(a.parsed, "Mutildb.FDB");
        QVERIFY(!run(catalogue, "SELECT UKEY FROM ZLCUSTOM").ok);
        QVERIFY(!run(catalogue, "SELECT DBNAME FROM MUTILDBTABLE").ok);
        QVERIFY(!run(catalogue, "UPDATE MUTILDBTABLE SET UID=1").ok);
        QCOMPARE(run(catalogue, "SELECT DBNAME FROM CUSTOMERSETS").rows, QStringList{"甲账套"});
        // The server's administrator and other customers stay as they are. User changes take
        // effect at commit, where the driver does not report a refusal: what counts is that
        // every password still works afterwards.
        run(catalogue, "ALTER USER SYSDBA PASSWORD 'locked-out'");
        run(catalogue, QStringLiteral("ALTER USER %1 PASSWORD 'x'").arg(b.parsed.user));
        run(catalogue, QStringLiteral("DROP USER %1").arg(b.parsed.user));
        run(catalogue, "CREATE USER INTRUDER PASSWORD 'intruder'");
        QVERIFY(run(config.target("Mutildb.FDB"), "SELECT 1 FROM RDB$DATABASE").ok);
        FirebirdTarget locked = config.target("Mutildb.FDB");
        locked.password = QStringLiteral("locked-out");
        QVERIFY(!run(locked, "SELECT 1 FROM RDB$DATABASE").ok);
        QVERIFY(run(as(b.parsed, "乙账套.FDB"), "SELECT SPNAME FROM ZLSPINFO").ok);
        HostedKey intruder;
        intruder.user = QStringLiteral("INTRUDER");
        intruder.password = QStringLiteral("intruder");
        QVERIFY(!run(as(intruder, "Mutildb.FDB"), "SELECT 1 FROM RDB$DATABASE").ok);
    }

    // Each key lists its own customer's sets, whoever's workstation it is pasted into; a key made
    // up from B's user and A's password opens nothing.
    void eachKeyListsItsOwnSets()
    {
        QCOMPARE(listed(a.parsed, a.key), QStringList{"甲账套"});
        QCOMPARE(listed(b.parsed, b.key), QStringList{"乙账套"});
        HostedKey forged = b.parsed;
        forged.password = a.parsed.password;
        QVERIFY(!run(as(forged, "Mutildb.FDB"), "SELECT 1 FROM RDB$DATABASE").ok);
        // An old key (SYSDBA) still lists by the key it was registered with.
        const QString old = QString::fromLatin1(
            QByteArray(QByteArray("u c x 127.0.0.1 ") + PrivateFirebirdServer::Password)
                .toBase64());
        QVERIFY(run(config.target("Mutildb.FDB"),
                    QStringLiteral("INSERT INTO ZLCUSTOM (CUSNAME, UKEY) VALUES ('旧客户', '%1')")
                        .arg(old))
                    .ok);
        const QString oldId = run(config.target("Mutildb.FDB"),
                                  QStringLiteral("SELECT IID FROM ZLCUSTOM WHERE CUSNAME='旧客户'"))
                                  .rows.value(0);
        QCOMPARE(command({"create", "旧账套", "--customer", oldId}, {"", ""}), 0);
        QCOMPARE(listed(HostedKey::parse(old), old), QStringList{"旧账套"});
        QString out;
        QCOMPARE(command({"customers"}, {}, &out), 0);
        QCOMPARE(out, QStringLiteral("客户编号\t名称\t数据库用户\t账套数\n"
                                     "%1\t甲客户\t%2\t1\n%3\t乙客户\t%4\t1\n"
                                     "%5\t旧客户\t（旧密匙，请生成新密匙）\t1\n")
                          .arg(a.id)
                          .arg(a.parsed.user)
                          .arg(b.id)
                          .arg(b.parsed.user, oldId));
        QCOMPARE(listed(a.parsed, a.key), QStringList{"甲账套"});
    }

    // A backup of A's set restored as a new set of B carries A's rights inside: after the restore
    // only B works in it.
    void restoreAssignsTheSet()
    {
        ServerAccountSets sets(config);
        const QString fbz = sets.backup("甲账套");
        QString out, err;
        QCOMPARE(command({"restore", "乙新账套", fbz, "--customer", "999"}, {}, &out, &err), 1);
        QCOMPARE(err, QStringLiteral("没有编号为 999 的云端客户。\n"));
        QVERIFY(!QFile::exists(dataDir() + "乙新账套.FDB"));
        QCOMPARE(command({"restore", "乙新账套", fbz, "--customer", QString::number(b.id)}, {},
                         &out, &err),
                 0);
        QVERIFY(run(as(b.parsed, "乙新账套.FDB"), "SELECT COUNT(*) FROM BUSBILL").ok);
        QVERIFY(!run(as(a.parsed, "乙新账套.FDB"), "SELECT COUNT(*) FROM BUSBILL").ok);
        QCOMPARE(listed(b.parsed, b.key), (QStringList{"乙新账套", "乙账套"}));
        QCOMPARE(listed(a.parsed, a.key), QStringList{"甲账套"});
        // Restored again without naming a customer, the set stays B's.
        QCOMPARE(command({"restore", "乙新账套", fbz}, {}, &out, &err), 0);
        QVERIFY(run(as(b.parsed, "乙新账套.FDB"), "SELECT COUNT(*) FROM BUSBILL").ok);
        QVERIFY(!run(as(a.parsed, "乙新账套.FDB"), "SELECT COUNT(*) FROM BUSBILL").ok);
    }

    // A lost or leaked key is replaced: the old one stops working at once, the new one reaches
    // the same sets.
    void newKeyReplacesTheOld()
    {
        QString out, err;
        QCOMPARE(command({"customer-key", QString::number(a.id)}, {}, &out, &err), 1);
        QVERIFY(err.contains("--host"));
        QCOMPARE(
            command({"customer-key", QString::number(a.id), "--host", "127.0.0.1"}, {}, &out, &err),
            0);
        const HostedKey renewed = HostedKey::parse(out.split('\n').value(3).trimmed());
        QCOMPARE(renewed.user, a.parsed.user);
        QVERIFY(!run(as(a.parsed, "甲账套.FDB"), "SELECT COUNT(*) FROM BUSBILL").ok);
        QVERIFY(run(as(renewed, "甲账套.FDB"), "SELECT COUNT(*) FROM BUSBILL").ok);
        a.parsed = renewed;
        QCOMPARE(command({"add-customer", "一个旧式密匙"}, {}, &out, &err), 2);
        QVERIFY(err.startsWith(QStringLiteral("密匙由服务器生成")));
    }

    // A user of the name the next customer would get is already on the server (left by an older
    // catalogue): the customer is refused, and that user keeps its password.
    void existingUserIsNotTakenOver()
    {
        const FirebirdTarget admin = config.target("Mutildb.FDB");
        const QString generator =
            run(admin, "SELECT RDB$GENERATOR_NAME FROM RDB$RELATION_FIELDS WHERE "
                       "RDB$RELATION_NAME='ZLCUSTOM' AND RDB$FIELD_NAME='IID'")
                .rows.value(0);
        const int next = run(admin, QStringLiteral("SELECT GEN_ID(\"%1\", 0) + 1 FROM "
                                                   "RDB$DATABASE")
                                        .arg(generator))
                             .rows.value(0)
                             .toInt();
        QVERIFY(next > b.id);
        const QString taken = QStringLiteral("QCSALE_C%1").arg(next);
        run(admin, QStringLiteral("CREATE USER %1 PASSWORD 'earlier'").arg(taken));
        QString out, err;
        QCOMPARE(command({"add-customer", "--host", "127.0.0.1"}, {}, &out, &err), 1);
        QVERIFY2(err.startsWith(QStringLiteral("建立云端客户的数据库用户 %1 失败：").arg(taken)),
                 qPrintable(err));
        QCOMPARE(
            run(admin, QStringLiteral("SELECT COUNT(*) FROM ZLCUSTOM WHERE IID=%1").arg(next)).rows,
            QStringList{"0"});
        HostedKey earlier;
        earlier.user = taken;
        earlier.password = QStringLiteral("earlier");
        QVERIFY(run(as(earlier, "Mutildb.FDB"), "SELECT 1 FROM RDB$DATABASE").ok);
    }

    // A catalogue from before the customers had users of their own gets the new columns.
    void olderCatalogueIsUpgraded()
    {
        QVERIFY(run(config.target("Mutildb.FDB"), "DROP VIEW CUSTOMERSETS").ok);
        QVERIFY(run(config.target("Mutildb.FDB"), "ALTER TABLE ZLCUSTOM DROP EXCHANGEKEY").ok);
        QCOMPARE(command({"init", "--hosted"}), 0);
        QVERIFY(run(config.target("Mutildb.FDB"), "SELECT EXCHANGEKEY FROM ZLCUSTOM").ok);
        // The view is back, but its grants went with the old one: renewing the key gives them.
        QCOMPARE(command({"customer-key", QString::number(a.id), "--host", "127.0.0.1"}), 0);
    }

    // What a companion killed at work left behind goes when it starts again; the files of a
    // companion still at work and everything else stay.
    void companionRemovesItsLeftovers()
    {
        ServerAccountSets sets(config);
        QDir().mkpath(config.backupDir);
        auto touch = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
        };
        const QString mine =
            QStringLiteral(".tmp-%1-1-0.FDB").arg(QCoreApplication::applicationPid());
        QVERIFY(touch(config.dataDir + ".tmp-999999999-5-3.FDB"));
        QVERIFY(touch(config.backupDir + ".tmp-999999999-5-4.fbk"));
        QVERIFY(touch(config.backupDir + ".download-Ab12Cd.fbz"));
        QVERIFY(touch(config.backupDir + mine));
        QVERIFY(touch(config.backupDir + "甲账套_20240305140709.fbz"));
        QFile serving(config.backupDir + ".download-Held01.fbz");
        QVERIFY(serving.open(QIODevice::WriteOnly));
        QStringList removed;
        for (const QString &p : sets.removeLeftovers())
            removed << QFileInfo(p).fileName();
        removed.sort();
        QCOMPARE(removed, (QStringList{".download-Ab12Cd.fbz", ".tmp-999999999-5-3.FDB",
                                       ".tmp-999999999-5-4.fbk"}));
        QVERIFY(QFile::exists(config.backupDir + mine));
        QVERIFY(QFile::exists(config.backupDir + "甲账套_20240305140709.fbz"));
        QVERIFY(QFile::exists(dataDir() + "甲账套.FDB"));
        serving.close();
        QFile::remove(serving.fileName());
        QFile::remove(config.backupDir + mine);
    }

    // Passwords piped into the companion: both answers of a prompt pair are read.
    void pipedPasswords()
    {
        auto runPiped = [&](const QStringList &args, const QByteArray &input) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(QCSALE_SERVER_BIN),
                    QStringList{QStringLiteral("--config"), configPath} + args);
            p.waitForStarted();
            p.write(input);
            p.closeWriteChannel();
            p.waitForFinished(120000);
            return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
        };
        QCOMPARE(runPiped({"create", "管道账套"}, "口令一\n口令一\n"), QString());
        QCOMPARE(runPiped({"passwd", "管道账套"}, "口令二\n口令二\n"), QString());
        const Outcome stored =
            run(config.target("Mutildb.FDB"), "SELECT DBPWD FROM MUTILDBTABLE WHERE "
                                              "DBNAME='管道账套'");
        QVERIFY(AccountSetService::passwordMatches(stored.rows.value(0), "口令二"));
    }
};

QTEST_GUILESS_MAIN(TestHosted)
#include "tst_hosted.moc"
