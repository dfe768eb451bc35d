#include "AppError.h"
#include "BackupClient.h"
#include "BackupPacking.h"
#include "DirectoryClient.h"
#include "ExchangeProof.h"
#include "FirebirdConnection.h"
#include "IniFile.h"
#include "PrivateFirebirdServer.h"
#include "ServerAccountSets.h"
#include "ServerBackupJobs.h"
#include "ServerCommands.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest>

#include <limits>

namespace {
const QString SetName = QStringLiteral("公司A");
const QString Password = QLatin1String(PrivateFirebirdServer::Password);

// A raw connection to the exchange, from a loopback source address of the test's choice, so that
// one test plays several peers while all traffic stays on 127.0.0.1.
class Peer
{
public:
    explicit Peer(quint16 port, const QString &from = QStringLiteral("127.0.0.1"))
    {
        m_socket.bind(QHostAddress(from), 0);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_connected = m_socket.waitForConnected(5000);
    }
    bool connected() const { return m_connected; }
    QTcpSocket &socket() { return m_socket; }
    void send(const QByteArray &bytes)
    {
        // A peer the server has already turned away just has nothing to send to.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return;
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(2000);
    }
    // One line without CR LF; a null array when none came within the time.
    QByteArray line(int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_socket.canReadLine()) {
            if (clock.elapsed() > timeoutMs ||
                (!m_socket.waitForReadyRead(200) &&
                 m_socket.state() != QAbstractSocket::ConnectedState && !m_socket.canReadLine()))
                return QByteArray();
        }
        return m_socket.readLine().trimmed();
    }
    // Everything until the server closes.
    QByteArray rest(int timeoutMs = 10000)
    {
        QByteArray all;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (!m_socket.waitForReadyRead(200) &&
                m_socket.state() != QAbstractSocket::ConnectedState)
                break;
            all += m_socket.readAll();
        }
        return all + m_socket.readAll();
    }
    bool closedByServer(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            m_socket.readAll();
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return true;
            m_socket.waitForReadyRead(100);
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    // The request line with the user, the challenge and the proof computed from `password`;
    // returns the challenge line's verdict: the nonce, or the refusal.
    QByteArray prove(const QString &verb, const QString &set, const QString &user,
                     const QString &password)
    {
        send((verb + set + QLatin1Char('\t') + user + QStringLiteral("\r\n")).toUtf8());
        const QByteArray challenge = line();
        if (!challenge.startsWith("NONCE "))
            return challenge;
        const QByteArray nonce = QByteArray::fromBase64(challenge.mid(6));
        send("PROOF " +
             ExchangeProof::answer(ExchangeProof::secret(user, password), nonce, verb, set)
                 .toBase64() +
             "\r\n");
        return nonce;
    }

private:
    QTcpSocket m_socket;
    bool m_connected = false;
};

// Every file below a folder, with its size: what the attack may not add to.
QMap<QString, qint64> filesBelow(const QString &root)
{
    QMap<QString, qint64> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(it.filePath(), it.fileInfo().size());
    }
    return files;
}

ExchangeCredentials credentials(const QString &user, const QString &password)
{
    ExchangeCredentials c;
    c.user = user;
    c.password = password;
    c.refusal = QStringLiteral("拒绝");
    return c;
}
} // namespace

class TestExchange : public QObject
{
    Q_OBJECT

private:
    PrivateFirebirdServer fb;
    QTemporaryDir dir;
    QString configPath;
    ServerConfig config;
    QProcess companion;
    quint16 servicePort = 0;
    QString log; // what the companion logged so far

    QString dataDir() const { return dir.path() + QStringLiteral("/data/"); }
    QString backupDir() const { return dataDir() + QStringLiteral("Backup/"); }

    int command(const QStringList &args, QStringList answers = {}, QString *out = nullptr,
                const QString &configFile = QString())
    {
        QString o, e;
        QTextStream os(&o), es(&e);
        ServerCommands c(os, es, [&answers](const QString &, bool) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        const int code = c.run(QStringList{QStringLiteral("--config"),
                                           configFile.isEmpty() ? configPath : configFile} +
                               args);
        os.flush();
        es.flush();
        if (out)
            *out = o + e;
        return code;
    }

    QString writeConfig(const QString &name, quint16 port, const QString &gbak = QString())
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        IniFile ini(path);
        ini.writeString("Server", "DataDir", dataDir());
        ini.writeString("Server", "BindAddress", "127.0.0.1");
        ini.writeInteger("Server", "ServicePort", port);
        ini.writeInteger("Server", "FirebirdPort", fb.port());
        ini.writeString("Server", "PWD", QString::fromLatin1(Password.toUtf8().toBase64()));
        ini.writeInteger("Server", "MaxLineLength", 256);
        ini.writeInteger("Server", "MaxClients", 6);
        ini.writeInteger("Server", "MaxClientsPerAddress", 3);
        ini.writeInteger("Server", "RequestTimeoutSeconds", 2);
        ini.writeInteger("Server", "StallTimeoutSeconds", 3);
        ini.writeInteger("Server", "BackupMinIntervalSeconds", 60);
        ini.writeInteger("Server", "MinFreeMB", 1);
        if (!gbak.isEmpty())
            ini.writeString("Server", "Gbak", gbak);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    static bool startCompanion(QProcess &process, const QString &config)
    {
        process.setProgram(QStringLiteral(QCSALE_SERVER_BIN));
        process.setArguments({QStringLiteral("--config"), config, QStringLiteral("serve")});
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!process.canReadLine() && clock.elapsed() < 20000)
            process.waitForReadyRead(200);
        return QString::fromUtf8(process.readLine()).contains(QStringLiteral("已启动"));
    }

    // The log lines the companion wrote since the last call, waiting up to `wanted` of them.
    QStringList newLogLines(int wanted = 0)
    {
        QString more;
        QElapsedTimer clock;
        clock.start();
        do {
            companion.waitForReadyRead(100);
            more += QString::fromUtf8(companion.readAllStandardError());
        } while (more.count(QLatin1Char('\n')) < wanted && clock.elapsed() < 5000);
        log += more;
        return more.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList backupsOf(const QString &name) const
    {
        QStringList result;
        for (const QString &f : QDir(backupDir()).entryList({name + "_*.fbz"}, QDir::Files))
            result << f;
        return result;
    }

    // The catalogue as the hosted installation keeps it: customers with their own Firebird user
    // and the secret of the exchange. Returns the customer's number.
    int addHostedCustomer(const QString &user, const QString &password)
    {
        QSqlDatabase db = FirebirdConnection::open("cat", config.target("Mutildb.FDB"));
        QSqlQuery q(db);
        auto has = [&](const char *column) {
            q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                  "RDB$RELATION_NAME='ZLCUSTOM' AND RDB$FIELD_NAME='%1'")
                       .arg(QLatin1String(column)));
            return q.next() && q.value(0).toInt() > 0;
        };
        if (!has("FBUSER"))
            q.exec("ALTER TABLE ZLCUSTOM ADD FBUSER VARCHAR(63)");
        if (!has("EXCHANGEKEY"))
            q.exec("ALTER TABLE ZLCUSTOM ADD EXCHANGEKEY VARCHAR(64)");
        q.prepare("INSERT INTO ZLCUSTOM (CUSNAME, UKEY, FBUSER, EXCHANGEKEY) VALUES (?, ?, ?, ?) "
                  "RETURNING IID");
        q.addBindValue(user);
        q.addBindValue(QStringLiteral("key-of-") + user);
        q.addBindValue(user);
        q.addBindValue(QString::fromLatin1(ExchangeProof::secret(user, password).toBase64()));
        int id = 0;
        if (q.exec() && q.next())
            id = q.value(0).toInt();
        else
            qWarning() << q.lastError().text();
        q = QSqlQuery();
        db = QSqlDatabase();
        FirebirdConnection::close("cat");
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString error = fb.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        servicePort = PrivateFirebirdServer::freePort();
        configPath = writeConfig("qcsale-server.ini", servicePort);
        config = ServerConfig::read(configPath);
        QCOMPARE(command({"init"}), 0);
        QCOMPARE(command({"create", SetName}, {"", ""}), 0);
        QVERIFY(startCompanion(companion, configPath));
    }

    // systemctl stop sends SIGTERM: the companion ends cleanly also after it has used the
    // Firebird client, whose own handlers would swallow the signal.
    void cleanupTestCase()
    {
        companion.terminate();
        const bool stopped = companion.waitForFinished(10000);
        if (!stopped)
            companion.kill();
        companion.waitForFinished(5000);
        fb.stop();
        QVERIFY(stopped);
        QCOMPARE(companion.exitStatus(), QProcess::NormalExit);
        QCOMPARE(companion.exitCode(), 0);
    }

    // What an unproven peer gets, byte for byte: "dir" as the workstations have always read it,
    // and a refusal for everything that hands out or touches the books.
    void unprovenRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("dir") << QByteArray("dir\r\n") << (dataDir() + "\r\n").toUtf8();
        QTest::newRow("unknown request")
            << QByteArray("list\r\n") << QStringLiteral("服务器不认识这个请求。\r\n").toUtf8();
        const QByteArray denied =
            QStringLiteral("DENIED 服务器拒绝了请求：工作站没有证明持有服务器的登录凭据。\r\n")
                .toUtf8();
        QTest::newRow("bak without proof") << QStringLiteral("bak公司A\r\n").toUtf8() << denied;
        QTest::newRow("DBK without proof") << QStringLiteral("DBK公司A\r\n").toUtf8() << denied;
        // Whether a set exists is nobody's business before the proof.
        QTest::newRow("unknown set without proof")
            << QStringLiteral("DBK公司B\r\n").toUtf8() << denied;
        QTest::newRow("leaves the data folder")
            << QByteArray("bak../data/Mutildb\tSYSDBA\r\n")
            << QStringLiteral("FAIL 账套名称不能包含路径符号（/ \\ :）或控制字符。\r\n").toUtf8();
        QTest::newRow("catalogue") << QByteArray("DBKMutildb\tSYSDBA\r\n")
                                   << QStringLiteral("FAIL 该名称为系统内置账套，不能使用这个名称。"
                                                     "\r\n")
                                          .toUtf8();
        QTest::newRow("line too long") << QByteArray(300, 'd') + "\r\n" << QByteArray();
    }
    void unprovenRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        Peer p(servicePort);
        QVERIFY(p.connected());
        p.send(request);
        QCOMPARE(p.rest(), reply);
        QCOMPARE(DirectoryClient::fetchDataDir("127.0.0.1", servicePort), dataDir());
    }

    // Only the server's own credentials get a backup; the refusal is the workstation's text.
    void proofDecides_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("server's credentials") << "SYSDBA" << Password << SetName << "ok";
        QTest::newRow("user typed in small letters") << "sysdba" << Password << SetName << "ok";
        QTest::newRow("wrong password") << "SYSDBA"
                                        << "masterkey" << SetName << "拒绝";
        QTest::newRow("unknown user") << "MALLORY" << Password << SetName << "拒绝";
        QTest::newRow("missing set") << "SYSDBA" << Password << "公司Z"
                                     << "服务器上没有账套 [公司Z]。";
    }
    void proofDecides()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, set);
        QFETCH(QString, outcome);
        newLogLines();
        const BackupClient client("127.0.0.1", credentials(user, password), servicePort);
        QString got;
        try {
            got = client.requestServerBackup(set);
        } catch (const AppError &e) {
            got = e.fullText();
        }
        if (outcome == QLatin1String("ok"))
            QVERIFY2(got.startsWith(QStringLiteral("账套 [公司A] 已在服务器上备份至：")),
                     qPrintable(got));
        else
            QCOMPARE(got, outcome);
        // Every request is logged, never with a secret.
        const QStringList lines = newLogLines(1);
        QVERIFY2(lines.size() == 1 && lines.first().contains(" verb=bak set=[" + set + "] "),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.first().contains(" peer=127.0.0.1 "));
        QVERIFY(!log.contains(Password));
    }

    // A recorded answer does not open the next connection, nor one for another request.
    void answersCannotBeReplayed()
    {
        Peer first(servicePort);
        const QByteArray nonce = first.prove("bak", SetName, "SYSDBA", Password);
        QCOMPARE(nonce.size(), ExchangeProof::NonceBytes);
        const QByteArray answer =
            ExchangeProof::answer(ExchangeProof::secret("SYSDBA", Password), nonce, "DBK", SetName);
        first.rest();

        Peer replay(servicePort);
        replay.send(QStringLiteral("DBK公司A\tSYSDBA\r\n").toUtf8());
        QVERIFY(replay.line().startsWith("NONCE "));
        replay.send("PROOF " + answer.toBase64() + "\r\n");
        QVERIFY(replay.rest().startsWith("DENIED "));

        // No proof line within the time-out: dropped.
        Peer silent(servicePort);
        silent.send(QStringLiteral("bak公司A\tSYSDBA\r\n").toUtf8());
        QVERIFY(silent.line().startsWith("NONCE "));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(silent.closedByServer(5000));
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    }

    // One job per set: requests at once share one backup; one soon after gets the same report.
    void backupRequestsShareOneJob()
    {
        // Past the minimum interval of the backup made above, a new job starts.
        const QStringList before = backupsOf(SetName);
        const QString cfg = writeConfig("jobs.ini", PrivateFirebirdServer::freePort());
        IniFile(cfg).writeInteger("Server", "BackupMinIntervalSeconds", 0);
        QProcess second;
        QVERIFY(startCompanion(second, cfg));
        const quint16 port = quint16(IniFile(cfg).readInteger("Server", "ServicePort", 0));
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < 3; ++i) {
            peers.push_back(std::make_unique<Peer>(port));
            peers.back()->prove("bak", SetName, "SYSDBA", Password);
        }
        QStringList reports;
        bool joined = false;
        for (auto &p : peers) {
            for (QByteArray l = p->line(60000); !l.isNull(); l = p->line(60000)) {
                if (l == "PROGRESS 正在备份")
                    joined = true;
                if (!l.startsWith("PROGRESS")) {
                    reports << QString::fromUtf8(l);
                    break;
                }
            }
        }
        second.terminate();
        second.waitForFinished(5000);
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports.count(reports.first()), 3);
        QVERIFY(joined);
        QCOMPARE(backupsOf(SetName).size(), before.size() + 1);

        // With the minimum interval of the main companion: no new file, the last report.
        const BackupClient client("127.0.0.1", credentials("SYSDBA", Password), servicePort);
        const QString a = client.requestServerBackup(SetName);
        const int afterA = int(backupsOf(SetName).size());
        const QString b = client.requestServerBackup(SetName);
        QCOMPARE(b, a);
        QCOMPARE(backupsOf(SetName).size(), afterA);
    }

    // Retention keeps the newest backups of the set (and never the one just made), removes
    // nothing of other sets or of other names; the free-space floor refuses before any work.
    void retentionAndFreeSpace()
    {
        ServerConfig c = config;
        c.backupDir = dir.path() + "/retention/";
        QDir().mkpath(c.backupDir);
        const QStringList names = {
            "公司A_20240101120000.fbz", "公司A_20240102120000.fbz", "公司A_20240102120000_2.fbz",
            "公司A_20240103120000.fbz", "公司A_20240104120000.fbz", "公司AB_20240101120000.fbz",
            "公司A_手工.fbz",           "公司A_20240101120000.FDB"};
        for (const QString &n : names) {
            QFile f(c.backupDir + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        c.backupKeepCount = 2;
        ServerAccountSets sets(c);
        ServerBackupJobs jobs(sets);
        // The one kept on purpose is the oldest: it stays and counts.
        jobs.prune("公司A", c.backupDir + "公司A_20240101120000.fbz");
        QStringList left = QDir(c.backupDir).entryList(QDir::Files);
        left.sort();
        QStringList expected = {"公司AB_20240101120000.fbz", "公司A_20240101120000.FDB",
                                "公司A_20240101120000.fbz",  "公司A_20240103120000.fbz",
                                "公司A_20240104120000.fbz",  "公司A_手工.fbz"};
        expected.sort();
        QCOMPARE(left, expected);
        c.backupKeepCount = 0;
        c.backupKeepDays = 30;
        ServerAccountSets byDays(c);
        ServerBackupJobs(byDays).prune("公司A", c.backupDir + "公司A_20240104120000.fbz");
        QVERIFY(!QFile::exists(c.backupDir + "公司A_20240101120000.fbz"));
        QVERIFY(!QFile::exists(c.backupDir + "公司A_20240103120000.fbz"));
        QVERIFY(QFile::exists(c.backupDir + "公司A_20240104120000.fbz"));

        c.minFreeBytes = std::numeric_limits<qint64>::max() / 4;
        ServerAccountSets full(c);
        ServerBackupJobs floor(full);
        const std::shared_ptr<ServerBackupJobs::Job> job = floor.request(SetName);
        QVERIFY(job->waitFor(10000));
        QVERIFY(!job->result().ok);
        QVERIFY2(job->result().text.contains(QStringLiteral("剩余空间不足")),
                 qPrintable(job->result().text));
        QCOMPARE(QDir(c.backupDir).entryList({"公司A_2*.fbz"}, QDir::Files).size(), 1);
    }

    // A server job longer than the workstation's read limit: the progress lines keep the
    // exchange alive, the report is the truth, and a wait the user stops leaves the backup to
    // finish on the server.
    void slowJobsReportTheTruth()
    {
        const QString slow = dir.path() + "/slow-gbak.sh";
        {
            QFile f(slow);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nsleep 3\nexec gbak \"$@\"\n");
        }
        QFile::setPermissions(slow, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        const quint16 port = PrivateFirebirdServer::freePort();
        const QString cfg = writeConfig("slow.ini", port, slow);
        IniFile(cfg).writeInteger("Server", "BackupMinIntervalSeconds", 0);
        QProcess slowCompanion;
        QVERIFY(startCompanion(slowCompanion, cfg));
        // Two gbak runs of three seconds each against a read limit of three and a half.
        const BackupClient client("127.0.0.1", credentials("SYSDBA", Password), port, 3500, 3500);
        QStringList progress;
        QElapsedTimer clock;
        clock.start();
        const QString report = client.requestServerBackup(SetName, [&](const QString &t) {
            if (!t.isEmpty())
                progress << t;
            return true;
        });
        QVERIFY(clock.elapsed() > 6000);
        QVERIFY2(report.startsWith(QStringLiteral("账套 [公司A] 已在服务器上备份至：")),
                 qPrintable(report));
        QVERIFY(QFile::exists(report.section(QStringLiteral("："), 1)));
        QVERIFY(progress.size() >= 2);
        QVERIFY2(progress.last().startsWith(QStringLiteral("服务器正在备份账套 [公司A]，已用时")),
                 qPrintable(progress.last()));

        // The download waits the same way before its size line.
        QList<qint64> got;
        const QByteArray packed =
            client.downloadPackedBackup(SetName, [&](qint64 r, qint64) { got << r; }, {});
        QByteArray data = packed;
        QVERIFY(UnpackStream(data));
        QCOMPARE(got.last(), qint64(packed.size()));

        // Stopping the wait: the client returns at once, the server finishes the backup.
        const int before = backupsOf(SetName).size();
        clock.restart();
        QVERIFY_THROWS_EXCEPTION(BackupClient::Cancelled,
                                 client.requestServerBackup(SetName, [&](const QString &) {
                                     return clock.elapsed() < 1000;
                                 }));
        QVERIFY(clock.elapsed() < 2500);
        QTRY_COMPARE_WITH_TIMEOUT(backupsOf(SetName).size(), before + 1, 30000);
        slowCompanion.terminate();
        QVERIFY(slowCompanion.waitForFinished(10000));
    }

    // The attack table: hostile lines, slow and greedy peers, wrong and missing proofs, a flood
    // of backup requests. Honest workstations are served within two seconds throughout, the
    // companion lives, and nothing appears outside the data folder.
    void attacks()
    {
        auto outside = [&] {
            QMap<QString, qint64> files = filesBelow(dir.path());
            for (auto it = files.begin(); it != files.end();)
                it = it.key().startsWith(dataDir()) ? files.erase(it) : std::next(it);
            return files;
        };
        const QMap<QString, qint64> outsideBefore = outside();
        const QStringList backupsBefore = backupsOf(SetName);
        const BackupClient honest("127.0.0.1", credentials("SYSDBA", Password), servicePort);
        qint64 worst = 0;
        int served = 0, asked = 0;
        auto honestRound = [&] {
            QElapsedTimer clock;
            clock.start();
            ++asked;
            try {
                if (DirectoryClient::fetchDataDir("127.0.0.1", servicePort, 2000, 2000) ==
                        dataDir() &&
                    honest.fetchAccountSets().contains(SetName))
                    ++served;
            } catch (const AppError &e) {
                qWarning() << "honest request failed:" << e.fullText();
            }
            worst = qMax(worst, clock.elapsed());
        };

        // 16 peers from 8 addresses sending a byte a second; 16 more that connect and say
        // nothing; 16 that never read a download they proved.
        std::vector<std::unique_ptr<Peer>> slow, silent, greedy;
        for (int i = 0; i < 16; ++i) {
            slow.push_back(
                std::make_unique<Peer>(servicePort, QStringLiteral("127.0.0.%1").arg(2 + i % 8)));
            silent.push_back(
                std::make_unique<Peer>(servicePort, QStringLiteral("127.0.1.%1").arg(2 + i % 8)));
        }
        int greedyAdmitted = 0;
        for (int i = 0; i < 16; ++i) {
            greedy.push_back(std::make_unique<Peer>(servicePort, QStringLiteral("127.0.2.2")));
            if (greedy.back()->prove("DBK", SetName, "SYSDBA", Password).size() ==
                ExchangeProof::NonceBytes) {
                const QByteArray size = greedy.back()->line(60000);
                if (size.toLongLong() > 0) {
                    ++greedyAdmitted;
                    // Asks for block after block and reads none of them.
                    QByteArray asks;
                    for (int k = 0; k < 200; ++k)
                        asks += "0\r\n";
                    greedy.back()->send(asks);
                }
            }
        }
        // Hostile lines and a flood of wrong proofs and backup requests.
        const QList<QByteArray> hostile = {
            QByteArray("\0\0\0\xff\xfe", 5) + "\r\n",
            "bak\t\r\n",
            "DBK../../etc/passwd\tSYSDBA\r\n",
            "DBK/etc/passwd\tSYSDBA\r\n",
            "bak公司A\x01\tSYSDBA\r\n",
            QByteArray(100000, 'x'),
            "dir\t" + QByteArray(250, 'u') + "\r\n",
        };
        int wrongProofsDenied = 0, floodReports = 0;
        for (int round = 0; round < 30; ++round) {
            for (auto &p : slow)
                p->send(QByteArray(1, "bak公司A"[round % 4]));
            for (const QByteArray &h : hostile) {
                Peer p(servicePort, "127.0.3.2");
                p.send(h);
                p.rest(1000);
            }
            {
                Peer p(servicePort, "127.0.4.2");
                if (p.prove("bak", SetName, "SYSDBA", "guess" + QString::number(round)).size() ==
                    ExchangeProof::NonceBytes)
                    wrongProofsDenied += p.line().startsWith("DENIED ");
            }
            {
                Peer p(servicePort, "127.0.5.2");
                p.prove("bak", SetName, "SYSDBA", Password);
                for (QByteArray l = p.line(30000); !l.isNull(); l = p.line(30000))
                    if (!l.startsWith("PROGRESS")) {
                        floodReports += l.startsWith(QStringLiteral("账套 [公司A]").toUtf8());
                        break;
                    }
            }
            honestRound();
            QTest::qWait(200);
        }
        // The slow and silent peers were dropped after the request time-out, the greedy ones
        // after the stall time-out.
        int slowDropped = 0, silentDropped = 0, greedyDropped = 0;
        for (auto &p : slow)
            slowDropped += p->closedByServer(1000);
        for (auto &p : silent)
            silentDropped += p->closedByServer(1000);
        for (auto &p : greedy)
            greedyDropped += p->closedByServer(5000);
        honestRound();

        const QStringList newBackups = backupsOf(SetName).mid(0);
        const int made = int(newBackups.size() - backupsBefore.size());
        qInfo().noquote()
            << QStringLiteral("attack table: honest requests served %1 of %2, slowest %3 ms; slow "
                              "peers dropped %4/16, silent %5/16, greedy downloads admitted %6/16 "
                              "and dropped %7/16; wrong proofs denied %8/30; 30 proven backup "
                              "requests made %9 backup(s) and %10 reports; companion %11")
                   .arg(served)
                   .arg(asked)
                   .arg(worst)
                   .arg(slowDropped)
                   .arg(silentDropped)
                   .arg(greedyAdmitted)
                   .arg(greedyDropped)
                   .arg(wrongProofsDenied)
                   .arg(made)
                   .arg(floodReports)
                   .arg(companion.state() == QProcess::Running ? "running" : "gone");
        QCOMPARE(companion.state(), QProcess::Running);
        QCOMPARE(served, asked);
        QVERIFY2(worst < 2000, qPrintable(QString::number(worst)));
        QCOMPARE(slowDropped, 16);
        QCOMPARE(silentDropped, 16);
        QCOMPARE(greedyAdmitted, 3); // the address's share
        QCOMPARE(greedyDropped, 16);
        QCOMPARE(wrongProofsDenied, 30);
        QCOMPARE(floodReports, 30);
        QVERIFY(made <= 1);
        // Nothing written outside the data folder (the backups live inside it), and no stray
        // file in the data folder itself.
        QCOMPARE(outside(), outsideBefore);
        QStringList stray = QDir(dataDir()).entryList(QDir::Files | QDir::Hidden);
        stray.removeAll("Mutildb.FDB");
        stray.removeAll("qcSale.FDB");
        stray.removeAll(SetName + ".FDB");
        QCOMPARE(stray, QStringList());
        QCOMPARE(QDir(backupDir()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!log.contains(Password));
    }

    // Hosted customers: each proves its own user, reaches only its own sets (another's is a set
    // that does not exist), and its proven "dir" lists only those; the open "dir" is unchanged.
    void hostedCustomersStayInTheirOwnBooks()
    {
        QCOMPARE(command({"init", "--hosted"}), 0);
        const int one = addHostedCustomer("QCSALE_C1", "客户一的口令");
        const int two = addHostedCustomer("QCSALE_C2", "客户二的口令");
        QVERIFY(one > 0 && two > 0);
        QCOMPARE(command({"create", "一号账套", "--customer", QString::number(one)}, {"", ""}), 0);
        QCOMPARE(command({"create", "二号账套", "--customer", QString::number(two)}, {"", ""}), 0);

        const BackupClient first("127.0.0.1", credentials("QCSALE_C1", "客户一的口令"),
                                 servicePort);
        QString folder;
        QCOMPARE(first.fetchAccountSets(&folder), QStringList{"一号账套"});
        QCOMPARE(folder, dataDir());
        QVERIFY(
            first.requestServerBackup("一号账套").startsWith(QStringLiteral("账套 [一号账套]")));
        QByteArray packed = first.downloadPackedBackup("一号账套");
        QVERIFY(UnpackStream(packed));
        auto refusal = [&](const std::function<void()> &request) {
            try {
                request();
            } catch (const AppError &e) {
                return e.fullText();
            }
            return QString();
        };
        QCOMPARE(refusal([&] { first.downloadPackedBackup("二号账套"); }),
                 QStringLiteral("服务器上没有账套 [二号账套]。"));
        QCOMPARE(refusal([&] { first.requestServerBackup(SetName); }),
                 QStringLiteral("服务器上没有账套 [公司A]。"));
        // The other customer's password does not prove this customer.
        const BackupClient wrong("127.0.0.1", credentials("QCSALE_C1", "客户二的口令"),
                                 servicePort);
        QCOMPARE(refusal([&] { wrong.fetchAccountSets(); }), QStringLiteral("拒绝"));

        const BackupClient server("127.0.0.1", credentials("SYSDBA", Password), servicePort);
        QCOMPARE(server.fetchAccountSets(), (QStringList{"一号账套", "二号账套", SetName}));
        QCOMPARE(DirectoryClient::fetchDataDir("127.0.0.1", servicePort), dataDir());
    }
};

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
