/*
 * Runs the server's command set, its exchange protocol and the workstation services against a
 * private Firebird server in a temporary folder. initTestCase starts the database, writes the
 * configuration, creates one account set and then launches the server binary as a separate
 * process; management commands run inside the test process on the same configuration and data
 * folder. Qt Test calls the slots in the order they are declared, and the order matters: the
 * account-set list is checked before other sets exist, and the reconnect test pages through the
 * table the download test filled. The load tests start real client processes and then check the
 * stored books with SQL.
 */
#include "AccountSetService.h"
#include "AppError.h"
#include "BackupClient.h"
#include "BackupPacking.h"
#include "BackupService.h"
#include "DeliveryBillService.h"
#include "DirectoryClient.h"
#include "ExchangeProof.h"
#include "ExchangeServer.h"
#include "ExchangeSession.h"
#include "FirebirdConnection.h"
#include "OneLineNote.h"
#include "PrivateFirebirdServer.h"
#include "ReceiptService.h"
#include "RecordSetModel.h"
#include "ServerAccountSets.h"
#include "ServerCommands.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QUuid>
#include <QtEndian>
#include <QtTest>

namespace {
const QString SetName = QStringLiteral("公司A");

// A file that cannot be opened gives the same empty array as an empty file, so a client that left
// no codes file simply adds no codes.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What books() counts in one account set after a run. Every field except notes is a number of
// violations and has to be 0.
struct Books
{
    int notes = 0;
    int duplicateNoteCodes = 0;
    int duplicateReceiptCodes = 0;
    // Compared per note, so an excess on one note cannot cancel a shortfall on another.
    int unbalanced = 0; // notes whose received total is not the sum of their audited receipts
    int wrongIsOver = 0;
};
} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private:
    PrivateFirebirdServer fb;
    QTemporaryDir dir;
    QString configPath;
    ServerConfig config;
    QProcess companion;
    // Picked before the configuration is written. The companion learns it from the ini file, the
    // test's own clients take it from here.
    quint16 servicePort = 0;

    // Ends with a slash because callers append file names directly.
    QString dataDir() const { return dir.path() + QStringLiteral("/data/"); }

    // Runs one management command in this process and returns its exit code. The answers are
    // handed out in order, one for each prompt; when they run out, a prompt gets a null string.
    // The list is taken by value, so the lambda can consume it without touching the caller's copy.
    int command(const QStringList &args, QStringList answers, QString *out = nullptr,
                QString *err = nullptr)
    {
        QString o, e;
        QTextStream os(&o), es(&e);
        ServerCommands c(os, es, [&answers](const QString &, bool) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        // The configuration option goes in front of each command, so all of them work on the
        // temporary data folder.
        const int code = c.run(QStringList{QStringLiteral("--config"), configPath} + args);
        os.flush();
        es.flush();
        // Assigned, not appended: a caller that reuses the same string sees the text of the last
        // command alone.
        if (out)
            *out = o;
        if (err)
            *err = e;
        return code;
    }

    // Usable once initTestCase has read the configuration, since the connection details come from
    // there.
    FirebirdTarget target(const QString &file) const { return config.target(file); }

    // The exchange as a workstation of the LAN mode speaks it, with the server's credentials.
    BackupClient server() const
    {
        ExchangeCredentials c;
        c.user = QStringLiteral("SYSDBA");
        c.password = QLatin1String(PrivateFirebirdServer::Password);
        return BackupClient(QStringLiteral("127.0.0.1"), c, servicePort);
    }

    // A workstation's folder whose settings point at the private server (mode 929).
    void writeWorkstation(const QString &appPath)
    {
        QDir().mkpath(appPath);
        Settings s(appPath);
        // The server values are written after the first-run values so that they win for any key
        // both of them write.
        s.writeFirstRunValues();
        s.writeString(Settings::Key::ServerIP, QStringLiteral("127.0.0.1"));
        s.writeString(Settings::Key::ServerPort, QString::number(fb.port()));
        s.writeString(Settings::Key::LoginName, QStringLiteral("SYSDBA"));
        s.writeServerPassword(QLatin1String(PrivateFirebirdServer::Password));
        s.writeInteger(Settings::Key::DBType, 929);
    }

    // Opens a connection of its own to the set's file and runs one counting query per field.
    // Called after the clients have ended, so the figures are final.
    Books books(const QString &name)
    {
        Books b;
        QSqlDatabase db = FirebirdConnection::open(QStringLiteral("books"), target(name + ".FDB"));
        QSqlQuery q(db);
        q.exec("SELECT COUNT(*) FROM BUSBILL WHERE BILLTYPE='XS'");
        q.next();
        b.notes = q.value(0).toInt();
        // The inner query gives one row per repeated code, so the result counts codes and not
        // surplus rows: a code used three times adds 1. The bill type is not filtered here, unlike
        // in the count of notes.
        q.exec("SELECT COUNT(*) FROM (SELECT BILLCODE FROM BUSBILL GROUP BY BILLCODE "
               "HAVING COUNT(*) > 1)");
        q.next();
        b.duplicateNoteCodes = q.value(0).toInt();
        q.exec("SELECT COUNT(*) FROM (SELECT BILLCODE FROM SKFKBILL GROUP BY BILLCODE "
               "HAVING COUNT(*) > 1)");
        q.next();
        b.duplicateReceiptCodes = q.value(0).toInt();
        // Receipts made by the audit of a note carry what was taken at entry; here none was, so
        // a note's received total is exactly the sum of its audited receipts.
        q.exec("SELECT COUNT(*) FROM BUSBILL b WHERE b.BILLTYPE='XS' AND COALESCE(b.GETEDMONEY,0) "
               "<> (SELECT COALESCE(SUM(k.BILLMONEY),0) FROM SKFKBILL k WHERE "
               "k.BUSBILLCODE=b.BILLCODE AND k.ISSH=TRUE)");
        q.next();
        b.unbalanced = q.value(0).toInt();
        // The settled flag has to agree with the money in both directions on audited notes. With
        // 400 receivable, a note marked settled at 380 received is counted, and so is one at 400
        // that is not marked. IS DISTINCT FROM TRUE makes a NULL flag count as not settled; a
        // plain comparison with NULL would leave that note out.
        q.exec("SELECT COUNT(*) FROM BUSBILL WHERE BILLTYPE='XS' AND ISSH=TRUE AND "
               "((ISOVER=TRUE AND COALESCE(GETEDMONEY,0)<>YSMONEY) OR "
               "(ISOVER IS DISTINCT FROM TRUE AND COALESCE(GETEDMONEY,0)=YSMONEY))");
        q.next();
        b.wrongIsOver = q.value(0).toInt();
        // Qt wants no query or database handle left on a connection when it is removed, so both
        // are replaced by empty objects before the close. The same three steps recur wherever this
        // file opens a connection.
        q = QSqlQuery();
        db = QSqlDatabase();
        FirebirdConnection::close(QStringLiteral("books"));
        return b;
    }

    // Starts the server binary and returns true once its first output line reports that it has
    // started. Tests can connect to the service port from then on.
    bool startCompanion()
    {
        companion.setProgram(QStringLiteral(QCSALE_SERVER_BIN));
        companion.setArguments({QStringLiteral("--config"), configPath, QStringLiteral("serve")});
        companion.start();
        if (!companion.waitForStarted(10000))
            return false;
        // It prints one line once it listens.
        QElapsedTimer clock;
        clock.start();
        // Polls in steps of 200 ms for up to 20 seconds, because a single wait could end with only
        // part of the line received.
        while (!companion.canReadLine() && clock.elapsed() < 20000)
            companion.waitForReadyRead(200);
        // After a timeout there is no line to read, the text is empty and the result is false.
        return QString::fromUtf8(companion.readLine()).contains(QStringLiteral("已启动"));
    }

    // Shared notes every workstation of a load run pays into; each gets `receivable`.
    QStringList makeSharedNotes(const QString &name, int count, const QString &receivable)
    {
        Session session;
        session.AppPath = dir.path() + QStringLiteral("/ws-shared/");
        session.DBType = 929;
        session.ServerDataDir = dataDir();
        session.CurrentDBName = name;
        // The settings have to be on disk before the data module below is created from them.
        writeWorkstation(session.AppPath);
        Settings settings(session.AppPath);
        Tdm dm(session, settings);
        // The empty list shows the caller that nothing was made; the load test compares its size
        // with the number it asked for.
        if (!dm.DataModuleCreate())
            return {};
        DeliveryBillService notes(dm);
        QStringList codes;
        for (int i = 0; i < count; ++i) {
            // The code assigned by the save identifies the note for the audit and later for the
            // clients' receipts.
            const QString code = notes.saveNew(oneLineNote(Decimal::fromText(receivable)));
            notes.audit(code, QStringLiteral("管理员"));
            codes << code;
        }
        return codes;
    }

    struct RunResult
    {
        // One entry per client, in client order: its standard output, its error output and "
        // exit=N" at the end.
        QStringList outputs;
        // The codes of all clients together, each still with its type prefix as missingCodes()
        // expects it.
        QStringList storedCodes;
        // Measured from before the first start until the last client was read, so process start-up
        // is included.
        qint64 elapsedMs = 0;
    };

    // Starts `clients` workstation processes on the account set; `during` runs while they work.
    RunResult runClients(const QString &name, int clients, int count, const QStringList &shared,
                         const std::function<void()> &during = {})
    {
        RunResult result;
        // The set's name is part of this path and of the workstation folders, which keeps the runs
        // of different tests apart.
        const QString sharedFile = dir.path() + QStringLiteral("/shared-%1.txt").arg(name);
        QFile f(sharedFile);
        f.open(QIODevice::WriteOnly);
        f.write(shared.join(QLatin1Char('\n')).toUtf8());
        // Closed before any client starts, so that each of them reads the complete list.
        f.close();
        std::vector<std::unique_ptr<QProcess>> processes;
        QElapsedTimer clock;
        clock.start();
        for (int c = 0; c < clients; ++c) {
            const QString app = dir.path() + QStringLiteral("/ws-%1-%2/").arg(name).arg(c);
            writeWorkstation(app);
            // QProcess can be neither copied nor moved, so the vector holds pointers.
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            // The arguments are the workstation folder, data folder, account set, client index,
            // number of rounds, the file of shared notes and the file for the codes the client
            // stored.
            p->start(QStringLiteral(QCSALE_LOADCLIENT_BIN),
                     {app, dataDir(), name, QString::number(c), QString::number(count), sharedFile,
                      app + QStringLiteral("codes.txt")});
            processes.push_back(std::move(p));
        }
        // Runs in this thread after all clients were started and before any is waited for. The
        // kill test uses this window to take the database down.
        if (during)
            during();
        // The clients work in parallel and are only collected one by one. The limit of 240 seconds
        // applies to each wait, not to the whole run.
        for (int c = 0; c < clients; ++c) {
            QProcess &p = *processes[size_t(c)];
            if (!p.waitForFinished(240000))
                p.kill();
            const QString text = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            // The exit code comes last because the tests look for it at the end of the text.
            result.outputs << text + QString::fromUtf8(p.readAllStandardError()).trimmed() +
                                  QStringLiteral(" exit=%1").arg(p.exitCode());
            // Has to be built exactly like the folder in the start loop, otherwise the codes file
            // is not found.
            const QString app = dir.path() + QStringLiteral("/ws-%1-%2/").arg(name).arg(c);
            // Splitting after a final line break leaves an empty last piece, which is skipped.
            for (const QByteArray &line : readFile(app + QStringLiteral("codes.txt")).split('\n'))
                if (!line.isEmpty())
                    result.storedCodes << QString::fromUtf8(line);
        }
        result.elapsedMs = clock.elapsed();
        return result;
    }

    // Counts the codes reported by clients that are not in the database, which would mean a bill
    // was lost after its save had been confirmed. An empty list gives 0, so the load test checks
    // the number of codes first.
    int missingCodes(const QString &name, const QStringList &codes)
    {
        QSqlDatabase db = FirebirdConnection::open(QStringLiteral("codes"), target(name + ".FDB"));
        int missing = 0;
        for (const QString &entry : codes) {
            // An entry is a type letter, one separator character and the bill code. N selects the
            // notes table, any other letter the receipts table, and mid(2) below removes the
            // prefix.
            const bool note = entry.startsWith(QLatin1Char('N'));
            QSqlQuery q(db);
            q.prepare(note ? QStringLiteral("SELECT 1 FROM BUSBILL WHERE BILLCODE=?")
                           : QStringLiteral("SELECT 1 FROM SKFKBILL WHERE BILLCODE=?"));
            q.addBindValue(entry.mid(2));
            q.exec();
            if (!q.next())
                ++missing;
        }
        db = QSqlDatabase();
        FirebirdConnection::close(QStringLiteral("codes"));
        return missing;
    }

private Q_SLOTS:
    // The order is fixed: the database must run before its port is known, the ini file needs both
    // ports, and the commands and the companion need the ini file. If a check fails here, Qt Test
    // does not run the test slots.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString error = fb.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        servicePort = PrivateFirebirdServer::freePort();
        configPath = dir.path() + QStringLiteral("/qcsale-server.ini");
        IniFile ini(configPath);
        ini.writeString("Server", "DataDir", dataDir());
        ini.writeString("Server", "BindAddress", "127.0.0.1");
        ini.writeInteger("Server", "ServicePort", servicePort);
        ini.writeInteger("Server", "FirebirdPort", fb.port());
        // The ini file holds the password as Base64 text, not as plain characters.
        ini.writeString(
            "Server", "PWD",
            QString::fromLatin1(QByteArray(PrivateFirebirdServer::Password).toBase64()));
        ini.writeInteger("Server", "MaxLineLength", 256);
        ini.writeInteger("Server", "MaxClients", 3);
        // The file contains the database password, so only its owner may read or write it.
        QFile::setPermissions(configPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Read back from the file, so target() and the backup folder follow the same configuration
        // as the commands and the companion.
        config = ServerConfig::read(configPath);

        QString out, err;
        QCOMPARE(command({"init"}, {}, &out, &err), 0);
        QCOMPARE(out, "数据文件夹已准备好：" + dataDir() + "\n");
        QCOMPARE(err, QString());
        // Creating a set asks for its password twice; the two answers serve these prompts.
        QCOMPARE(command({"create", SetName, "--note", "测试账套"}, {"", ""}, &out), 0);
        QCOMPARE(out, QStringLiteral("建立账套成功：公司A\n"));
        // Started last, when the data folder and the first account set already exist.
        QVERIFY(startCompanion());
    }

    void cleanupTestCase()
    {
        // The companion goes first, while its database server is still running.
        companion.terminate();
        companion.waitForFinished(5000);
        fb.stop();
    }

    // Without a bind address the exchange listens only where the LAN can reach it.
    void lanAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("lan");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("10/8") << "10.1.2.3" << true;
        QTest::newRow("172.16/12") << "172.31.255.1" << true;
        QTest::newRow("just past 172.16/12") << "172.32.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.20" << true;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        // Unique local addresses are fc00::/7. The prefix covers seven bits, so fd belongs to it
        // as well as fc.
        QTest::newRow("IPv6 unique local") << "fd12::1" << true;
        QTest::newRow("IPv6 public") << "2001:db8::1" << false;
    }
    void lanAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, lan);
        QCOMPARE(ExchangeServer::isLanAddress(QHostAddress(address)), lan);
    }

    void serverBackupIsARealDatabase()
    {
        // Kept as UTF-8 bytes because the failure message below needs a plain char pointer.
        const QByteArray reply = server().requestServerBackup(SetName).toUtf8();
        // The folder is escaped because a path can contain characters with a meaning in a pattern,
        // such as the dot. The 14 digits are the time stamp in the file name, and the captured
        // group is the full path used below.
        const QRegularExpression shape(
            QStringLiteral("^账套 \\[公司A\\] 已在服务器上备份至：(%1公司A_\\d{14}\\.fbz)$")
                .arg(QRegularExpression::escape(config.backupDir)));
        const QRegularExpressionMatch m = shape.match(QString::fromUtf8(reply));
        QVERIFY2(m.hasMatch(), reply.constData());
        QByteArray data = readFile(m.captured(1));
        // Unpacks in place: afterwards data holds the database file itself, which is written out
        // next.
        QVERIFY(UnpackStream(data));
        // The unpacked backup opens as an account set of its own.
        const QString copy = dir.path() + QStringLiteral("/unpacked.FDB");
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // Only the file path is set and the other fields keep their defaults, while target() fills
        // them from the configuration.
        FirebirdTarget local;
        local.database = copy;
        QSqlDatabase db = FirebirdConnection::open("unpacked", local);
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT COUNT(*) FROM ZLUSERINFO"));
        QVERIFY(q.next());
        // An empty user table would mean the copy opens but does not hold a usable account set.
        QVERIFY(q.value(0).toInt() > 0);
        q = QSqlQuery();
        db = QSqlDatabase();
        FirebirdConnection::close("unpacked");
    }

    // The download as the hosted workstation's exit window runs it, on a set large enough for
    // many blocks; the saved ".fbz" is what a local restore unpacks.
    void downloadOfALargeSet()
    {
        {
            QSqlDatabase db = FirebirdConnection::open("fill", target(SetName + ".FDB"));
            QSqlQuery q(db);
            // One transaction around all inserts spares a commit for each of the 4000 rows.
            QVERIFY(db.transaction());
            q.prepare("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPNOTE) VALUES (?, ?, ?)");
            // The codes run from LP00000 to LP03999. The rows stay in the set, and
            // reconnectAfterServerRestart later expects full pages of 50 from this table.
            for (int i = 0; i < 4000; ++i) {
                q.addBindValue(QStringLiteral("LP%1").arg(i, 5, 10, QLatin1Char('0')));
                q.addBindValue(QStringLiteral("商品%1").arg(i));
                // A new UUID per row gives text that differs from row to row and so packs less
                // well. That helps the packed file exceed the eight blocks required below.
                q.addBindValue(QUuid::createUuid().toString().repeated(4));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            QVERIFY(db.commit());
            q = QSqlQuery();
            db = QSqlDatabase();
            FirebirdConnection::close("fill");
        }
        QList<qint64> progress;
        const QByteArray packed =
            server().downloadPackedBackup(SetName, [&](qint64 got, qint64) { progress << got; });
        QVERIFY2(packed.size() > 8 * ExchangeSession::BlockSize,
                 qPrintable(QString::number(packed.size())));
        // The last progress report has to reach the full size, or a progress bar would stop short
        // of its end.
        QCOMPARE(progress.last(), qint64(packed.size()));
        // From here on the name means this path and hides the method target(), which the block
        // above still used.
        const QString target = dir.path() + QStringLiteral("/DBK_公司A_Dbak20240305140709.fbz");
        BackupService::saveDownload(packed, target);
        QByteArray data = readFile(target);
        QCOMPARE(data, packed);
        QVERIFY(UnpackStream(data));
        // The packed file starts with the unpacked length as four bytes, lowest first: 65536 bytes
        // would begin 00 00 01 00. The data was unpacked in place one line earlier, so its size is
        // the length to compare with.
        QCOMPARE(qFromLittleEndian<quint32>(packed.constData()), quint32(data.size()));

        // Blocks are served by the offset the client asks for, whatever the order.
        QTcpSocket s;
        s.connectToHost("127.0.0.1", servicePort);
        QVERIFY(s.waitForConnected(5000));
        // The opening line is the command DBK directly followed by the set's name, then a tab and
        // the user.
        s.write(QStringLiteral("DBK公司A\tSYSDBA\r\n").toUtf8());
        // Returns the next line without its line ending, or an empty array after 60 seconds of
        // silence. An empty size line then reads as 0 and fails the size check.
        auto nextLine = [&] {
            while (!s.canReadLine())
                if (!s.waitForReadyRead(60000))
                    return QByteArray();
            return s.readLine().trimmed();
        };
        // The nonce is Base64 text after a prefix of six characters.
        const QByteArray nonce = QByteArray::fromBase64(nextLine().mid(6));
        // The answer is computed from the user's secret, the nonce, the command and the set's
        // name. It therefore fits this one request, and the password itself is not sent.
        s.write(
            "PROOF " +
            ExchangeProof::answer(ExchangeProof::secret("SYSDBA", PrivateFirebirdServer::Password),
                                  nonce, "DBK", SetName)
                .toBase64() +
            "\r\n");
        QByteArray sizeLine = nextLine();
        // Any number of progress lines may come before the size while the backup is being made.
        while (sizeLine.startsWith("PROGRESS"))
            sizeLine = nextLine();
        const qint64 total = sizeLine.toLongLong();
        QVERIFY(total > 2 * ExchangeSession::BlockSize);
        // Only the offset is sent; size is what the caller expects back. The reply is raw bytes
        // without an end mark, so the loop counts them and returns a short block after 10 seconds
        // without data.
        auto block = [&](qint64 offset, qint64 size) {
            s.write(QByteArray::number(offset) + "\r\n");
            QByteArray got;
            while (got.size() < size && s.waitForReadyRead(10000))
                got += s.read(size - got.size());
            return got;
        };
        // The second block is fetched before the first and then once more. A server that simply
        // sent the next block each time would fail the comparison.
        const QByteArray second = block(32768, 32768);
        const QByteArray first = block(0, 32768);
        QCOMPARE(block(32768, 32768), second);
        QCOMPARE(first.size(), 32768);
        QCOMPARE(first.at(4), char(0x78)); // the zlib header after the length
        // The last block is shorter than the others: with a total of 300000 the offset is 299990
        // and 10 bytes remain.
        QCOMPARE(block(total - 10, 10).size(), 10);
        // END finishes the download, and the server is expected to close the connection itself.
        s.write("END\r\n");
        s.waitForDisconnected(5000);
        QCOMPARE(s.state(), QAbstractSocket::UnconnectedState);
    }

    // The account-set window's list, in the LAN mode and in the hosted mode.
    void accountSetListInBothModes()
    {
        // The folder is asked from the running service, as a workstation would do it, and then
        // used to open the catalogue.
        const QString served = DirectoryClient::fetchDataDir("127.0.0.1", servicePort);
        QCOMPARE(served, dataDir());
        auto names = [&](int dbType, const QString &key) {
            AccountSetService sets(dir.path() + "/ws-list/");
            sets.connectWith(ConnectionParams::lan(PrivateFirebirdServer::Password, "SYSDBA",
                                                   "127.0.0.1", QString::number(fb.port()),
                                                   served + "Mutildb.FDB"));
            QSqlQuery q(sets.database());
            // A failed query returns its error text as the only name, so the comparison in the
            // test shows the reason.
            if (!q.exec(AccountSetService::listSql(dbType, key)))
                return QStringList{q.lastError().text()};
            QStringList result;
            while (q.next())
                result << q.value(2).toString();
            q = QSqlQuery();
            sets.disconnect();
            // Sorted here so that the comparison does not depend on the order of the SQL. QString
            // sorts by character code, which puts 云 (4E91) before 公 (516C) in the last check.
            result.sort();
            return result;
        };
        // Holds only while no test has created a second set, so this slot has to stay before
        // managementCommands.
        QCOMPARE(names(929, QString()), QStringList{SetName});

        // A hosted catalogue: a set of a customer is listed in the LAN mode like any other. What a
        // hosted customer's key lists is tested in tst_hosted.
        QString out, err;
        // Init runs a second time on a folder already in use; the last check of this test shows
        // that the existing set is still listed.
        QCOMPARE(command({"init", "--hosted"}, {}), 0);
        QCOMPARE(command({"add-customer", "--name", "云客户", "--host", "127.0.0.1"}, {}, &out), 0);
        // Takes the new customer's number from the command's output: the text after the first
        // full-width colon, up to the end of that line.
        const QString id = out.section(QStringLiteral("："), 1).section('\n', 0, 0).trimmed();
        QCOMPARE(command({"create", "云账套", "--customer", id}, {"", ""}, &out, &err), 0);
        QCOMPARE(command({"create", "他人账套", "--customer", "999"}, {"", ""}, &out, &err), 1);
        QCOMPARE(err, QStringLiteral("没有编号为 999 的云端客户。\n"));
        QVERIFY(!QFile::exists(dataDir() + "他人账套.FDB"));

        QCOMPARE(names(929, QString()), (QStringList{"云账套", SetName}));
    }

    void managementCommands()
    {
        QString out, err;
        // Refusals, each with its reason and nothing created.
        QCOMPARE(command({"create", "../x"}, {}, &out, &err), 1);
        QCOMPARE(err, QStringLiteral("账套名称不能包含路径符号（/ \\ :）或控制字符。\n"));
        QCOMPARE(command({"create", "qcSale"}, {}, &out, &err), 1);
        QCOMPARE(err, QStringLiteral("该名称为系统内置账套，不能使用这个名称。\n"));
        QCOMPARE(command({"create", SetName}, {"", ""}, &out, &err), 1);
        QCOMPARE(err, QStringLiteral("该账套文件已存在，请重新输入。\n"));
        // The two answers differ, so the command has to stop before it creates the file.
        QCOMPARE(command({"create", "公司C"}, {"a", "b"}, &out, &err), 1);
        QCOMPARE(err, QStringLiteral("两次输入的新密码不一样，请重新输入。\n"));
        QVERIFY(!QFile::exists(dataDir() + "公司C.FDB"));

        QCOMPARE(command({"create", "公司C"}, {"口令甲", "口令甲"}, &out, &err), 0);
        QCOMPARE(command({"list"}, {}, &out), 0);
        // The list prints the name, a tab and then the date. The tab in the pattern keeps a longer
        // name with the same beginning from matching.
        QVERIFY(
            out.contains(QStringLiteral("公司C\t") + QDate::currentDate().toString("yyyy-MM-dd")));
        // Passwords are never printed.
        QVERIFY(!out.contains(QStringLiteral("口令甲")));
        QCOMPARE(command({"passwd", "公司C"}, {"口令乙", "口令乙"}, &out), 0);
        QCOMPARE(out, QStringLiteral("该账套的新密码修改成功，请记住新密码。\n"));
        {
            QSqlDatabase db = FirebirdConnection::open("cat", target("Mutildb.FDB"));
            QSqlQuery q(db);
            q.exec("SELECT DBPWD FROM MUTILDBTABLE WHERE DBNAME='公司C'");
            QVERIFY(q.next());
            // Compared through the service's own check, so the test does not depend on the form in
            // which the catalogue stores passwords.
            QVERIFY(AccountSetService::passwordMatches(q.value(0).toString(), "口令乙"));
            q = QSqlQuery();
            db = QSqlDatabase();
            FirebirdConnection::close("cat");
        }

        // A delete asks first, and is refused while a workstation has the set open.
        QCOMPARE(command({"delete", "公司C"}, {"no"}, &out), 1);
        QCOMPARE(out, QStringLiteral("没有删除账套。\n"));
        // This open connection plays the workstation. It has to be closed again before the delete
        // further down can succeed.
        QSqlDatabase open = FirebirdConnection::open("user", target("公司C.FDB"));
        QCOMPARE(command({"delete", "公司C", "--yes"}, {}, &out, &err), 1);
        QVERIFY2(err.startsWith(QStringLiteral("删除账套失败，可能还有工作站在使用该账套。")),
                 qPrintable(err));
        QVERIFY(QFile::exists(dataDir() + "公司C.FDB"));
        open = QSqlDatabase();
        FirebirdConnection::close("user");
        QCOMPARE(command({"delete", "公司C"}, {"yes"}, &out, &err), 0);
        QVERIFY(!QFile::exists(dataDir() + "公司C.FDB"));
        // A delete first makes a backup and prints its path after this label. The restore below
        // uses that file.
        const QString kept = out.section(QStringLiteral("删除前的备份："), 1).trimmed();
        QVERIFY2(QFile::exists(kept), qPrintable(out));
        QCOMPARE(command({"list"}, {}, &out), 0);
        QVERIFY(!out.contains(QStringLiteral("公司C")));

        // Restoring the kept backup brings the set back, registered again.
        QCOMPARE(command({"restore", "公司C", kept}, {}, &out, &err), 0);
        QCOMPARE(out, QStringLiteral("账套 [公司C] 恢复成功，请重新启动各工作站的软件。\n"));
        QVERIFY(QFile::exists(dataDir() + "公司C.FDB"));
        QCOMPARE(command({"list"}, {}, &out), 0);
        QVERIFY(out.contains(QStringLiteral("公司C\t")));
        // A file that is no backup is refused and changes nothing.
        const QString junk = dir.path() + "/junk.fbz";
        QFile j(junk);
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write("not a backup");
        j.close();
        // The set exists at this point, so the refusal is tested where a restore would have had
        // something to overwrite.
        QCOMPARE(command({"restore", "公司C", junk}, {}, &out, &err), 1);
        QCOMPARE(err, QStringLiteral("恢复失败：文件不是有效的账套备份（.fbz）。\n"));
    }

    // A workstation keeps working across a restart of the database server: a paged list and a
    // bill save each reconnect on their own; while the server is down the action reports one
    // error and the next action after it came back works.
    void reconnectAfterServerRestart()
    {
        Session session;
        session.AppPath = dir.path() + QStringLiteral("/ws-reconnect/");
        session.DBType = 929;
        session.ServerDataDir = dataDir();
        session.CurrentDBName = SetName;
        session.iPageSize = 50;
        writeWorkstation(session.AppPath);
        Settings settings(session.AppPath);
        Tdm dm(session, settings);
        QVERIFY(dm.DataModuleCreate());
        // Set again because the data module was created in between; the row counts below depend on
        // a page size of 50.
        session.iPageSize = 50;
        RecordSetModel model;
        const QString sql = QStringLiteral("SELECT SPCODE FROM ZLSPINFO ORDER BY SPCODE");
        dm.PageQuery(model, sql, 1);
        QCOMPARE(model.rowCount(), 50);

        // The same data module lives through the restart, so its open connection is now dead. The
        // workstation's settings were written once, so the server has to come back on the same
        // port.
        fb.stop();
        QVERIFY(fb.start().isEmpty());
        dm.PageQuery(model, sql, 2);
        QCOMPARE(model.rowCount(), 50);

        DeliveryBillService notes(dm);
        DeliveryBill b;
        b.dDate = QDate::currentDate();
        b.cusCode = "C0001";
        b.cusName = "客户1";
        b.operMan = "管理员";
        DeliveryBillLine l;
        l.sh = 1;
        l.spCode = "P0001";
        l.spName = "螺丝";
        // Price 5 times quantity 1 gives 5, the same amount as in the totals of the bill below.
        // The bill is reused for each save in this test.
        l.spPrice = l.jkPrice = l.spMoney = Decimal::fromInt(5);
        l.spQty = l.jk = Decimal::fromInt(1);
        b.lines = {l};
        b.billMoney = b.ysMoney = Decimal::fromInt(5);
        b.billQty = Decimal::fromInt(1);
        const QString first = notes.saveNew(b);
        fb.stop();
        QVERIFY(fb.start().isEmpty());
        const QString second = notes.saveNew(b);
        // Each save assigns a new code, and codes grow in text order even across the restart.
        QVERIFY(second > first);
        QVERIFY(notes.load(second).has_value());

        // Server down: the action fails once with the connection message; the data stays.
        fb.stop();
        QVERIFY_THROWS_EXCEPTION(AppError, notes.saveNew(b));
        try {
            // QFAIL records the failure and returns from the test without throwing, so the handler
            // below sees only the error of the query.
            dm.PageQuery(model, sql, 0);
            QFAIL("a page was read with the server down");
        } catch (const AppError &e) {
            QVERIFY2(e.fullText().startsWith(QStringLiteral("连接到远程服务器失败。")),
                     qPrintable(e.fullText()));
        }
        // A failed query leaves the model empty instead of showing the rows of the previous page
        // as if they were current.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(fb.start().isEmpty());
        // The same service object is used again: the failed save before must not have left it in a
        // state that blocks the next one.
        QVERIFY(!notes.saveNew(b).isEmpty());
        dm.PageQuery(model, sql, 0);
        QCOMPARE(model.rowCount(), 50);
    }

    // Two workstation processes write notes and receipts against the same notes at once.
    void twoWorkstationsUnderLoad()
    {
        constexpr int Count = 50; // per workstation
        constexpr int Shared = 5; // each gets 2 × 50 / 5 = 20 receipts of 20.00
        QCOMPARE(command({"create", "负载测试"}, {"", ""}), 0);
        const QStringList shared = makeSharedNotes("负载测试", Shared, "400");
        QCOMPARE(shared.size(), Shared);
        const RunResult run = runClients("负载测试", 2, Count, shared);
        for (const QString &o : run.outputs) {
            qInfo().noquote() << "workstation:" << o;
            QVERIFY2(o.endsWith(" exit=0"), qPrintable(o));
        }
        const double seconds = run.elapsedMs / 1000.0;
        // Each arg() call fills all places with the lowest remaining number, so three values are
        // enough for five places. With 100 notes in 20 seconds the rate printed is 5.0.
        qInfo().noquote() << QStringLiteral("load: %1 notes and %1 receipts in %2 s: %3 notes/s, "
                                            "%3 receipts/s")
                                 .arg(2 * Count)
                                 .arg(seconds, 0, 'f', 1)
                                 .arg(2 * Count / seconds, 0, 'f', 1);
        // Two workstations store 50 notes and 50 receipts each, 200 codes in all. This also rules
        // out that the check below passes on a short list.
        QCOMPARE(run.storedCodes.size(), 4 * Count);
        QCOMPARE(missingCodes("负载测试", run.storedCodes), 0);
        const Books b = books("负载测试");
        // 5 shared notes and 2 × 50 new ones make 105. A lower count means a lost note, a higher
        // one a note saved twice.
        QCOMPARE(b.notes, Shared + 2 * Count);
        QCOMPARE(b.duplicateNoteCodes, 0);
        QCOMPARE(b.duplicateReceiptCodes, 0);
        QCOMPARE(b.unbalanced, 0);
        QCOMPARE(b.wrongIsOver, 0);
        // Every shared note got exactly its receivable: settled.
        QSqlDatabase db = FirebirdConnection::open("over", target("负载测试.FDB"));
        QSqlQuery q(db);
        q.exec("SELECT COUNT(*) FROM BUSBILL WHERE ISOVER=TRUE AND GETEDMONEY=400");
        q.next();
        QCOMPARE(q.value(0).toInt(), Shared);
        q = QSqlQuery();
        db = QSqlDatabase();
        FirebirdConnection::close("over");
    }

    // The database server dies in the middle of the run and comes back: the workstations
    // reconnect by themselves and the books still balance.
    void databaseServerKilledMidRun()
    {
        constexpr int Count = 30;
        constexpr int Shared = 3;
        QCOMPARE(command({"create", "断线测试"}, {"", ""}), 0);
        const QStringList shared = makeSharedNotes("断线测试", Shared, "400");
        // The server is killed 2.5 seconds after the clients were started and stays down for at
        // least 1.5 seconds. kill() is used instead of stop() so that the clients lose it without
        // an orderly shutdown.
        const RunResult run = runClients("断线测试", 2, Count, shared, [&] {
            QTest::qWait(2500);
            fb.kill();
            QTest::qWait(1500);
            QVERIFY(fb.start().isEmpty());
        });
        for (const QString &o : run.outputs) {
            qInfo().noquote() << "workstation:" << o;
            QVERIFY2(o.endsWith(" exit=0"), qPrintable(o));
        }
        // The kill really hit them: steps failed and were done again after the restart.
        int failedSteps = 0;
        // Reads the number between "failed_steps=" and the next space, so "failed_steps=3 exit=0"
        // gives 3. Output without that text adds 0.
        for (const QString &o : run.outputs)
            failedSteps += o.section(QStringLiteral("failed_steps="), 1).section(' ', 0, 0).toInt();
        QVERIFY(failedSteps > 0);
        QCOMPARE(missingCodes("断线测试", run.storedCodes), 0);
        const Books b = books("断线测试");
        // At least 3 + 2 × 30 = 63, not exactly: a commit can succeed just before its reply is
        // lost, and the repeated step then stores a second note under another code. For the same
        // reason the shared notes are not required to be settled exactly here.
        QVERIFY(b.notes >= Shared + 2 * Count);
        QCOMPARE(b.duplicateNoteCodes, 0);
        QCOMPARE(b.duplicateReceiptCodes, 0);
        QCOMPARE(b.unbalanced, 0);
        QCOMPARE(b.wrongIsOver, 0);
    }
};

// Runs the tests with an event loop but without a GUI, so no display is needed. The moc output is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
