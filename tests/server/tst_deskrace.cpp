/*
 * Races six separate processes over the same three audited notes, then checks the database they
 * leave behind. The setup starts the server, writes its configuration and creates the account set;
 * the test stores the notes, hands their codes to the desks in a text file and gives each desk a
 * settings folder of its own. Each desk reports one line of name=number pairs on stdout, and the
 * sum of the collected counts must equal the received money in the books. The server has to be
 * started first, since its port goes into every configuration written here.
 */
#include "DeliveryBillService.h"
#include "FirebirdConnection.h"
#include "IniFile.h"
#include "OneLineNote.h"
#include "PrivateFirebirdServer.h"
#include "ServerCommands.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
const QString SetName = QStringLiteral("抢单测试");

// Takes the first match anywhere in the line: from "ops=120 elapsed_ms=6003" the name elapsed_ms
// gives 6003. A counter whose name ends in another counter's name must therefore not be printed
// before it. A missing name gives -1, so a desk that printed nothing fails the checks below
// instead of passing as zero errors.
int field(const QString &line, const QString &name)
{
    const QRegularExpression re(name + QStringLiteral("=(\\d+)"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
} // namespace

// Six desks on one customer's notes at once, each its own process against a private Firebird
// server: collecting money, unauditing and auditing the same notes. Nothing may be lost, no desk
// may see an engine error, and the books must balance afterwards.
class TestDeskRace : public QObject
{
    Q_OBJECT

private:
    PrivateFirebirdServer fb;
    QTemporaryDir dir;
    QString configPath;
    ServerConfig config;

    QString dataDir() const { return dir.path() + QStringLiteral("/data/"); }

    // A desk receives only this folder on its command line and takes the server's address and
    // login from the settings in it, so they must be written before the process starts.
    void writeWorkstation(const QString &appPath)
    {
        QDir().mkpath(appPath);
        Settings s(appPath);
        s.writeFirstRunValues();
        s.writeString(Settings::Key::ServerIP, QStringLiteral("127.0.0.1"));
        s.writeString(Settings::Key::ServerPort, QString::number(fb.port()));
        s.writeString(Settings::Key::LoginName, QStringLiteral("SYSDBA"));
        s.writeServerPassword(QLatin1String(PrivateFirebirdServer::Password));
        s.writeInteger(Settings::Key::DBType, 929);
    }

    // Runs a server command inside the test process and answers each question it asks with an
    // empty string. Its output is shown only when the command fails.
    int command(const QStringList &args)
    {
        QString o, e;
        QTextStream os(&o), es(&e);
        ServerCommands c(os, es, [](const QString &, bool) { return QString(); });
        const int code = c.run(QStringList{QStringLiteral("--config"), configPath} + args);
        os.flush();
        es.flush();
        if (code != 0)
            qWarning().noquote() << o << e;
        return code;
    }

    // The customer's notes, audited, with a receivable no race can reach.
    QStringList makeNotes(int count)
    {
        Session session;
        session.AppPath = dir.path() + QStringLiteral("/ws-setup/");
        session.DBType = 929;
        session.ServerDataDir = dataDir();
        session.CurrentDBName = SetName;
        writeWorkstation(session.AppPath);
        Settings settings(session.AppPath);
        Tdm dm(session, settings);
        // The empty list fails the caller's size check, which ends the test before a desk is
        // started.
        if (!dm.DataModuleCreate())
            return {};
        DeliveryBillService notes(dm);
        QStringList codes;
        for (int i = 0; i < count; ++i) {
            const QString code = notes.saveNew(oneLineNote(Decimal::fromInt(1000000)));
            // A receipt on an unaudited note is refused, so the notes go into force before the
            // race. At 1.00 a receipt, the desks would need a million of them to settle one note.
            notes.audit(code, QStringLiteral("管理员"));
            codes << code;
        }
        return codes;
    }

    // A failed query or an empty result gives -1, which can never pass for a count of 0. A NULL
    // sum, as when no note has received money, reads as 0.
    int scalar(QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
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
        ini.writeString("Server", "BindAddress", "127.0.0.1");
        ini.writeInteger("Server", "ServicePort", PrivateFirebirdServer::freePort());
        ini.writeInteger("Server", "FirebirdPort", fb.port());
        ini.writeString(
            "Server", "PWD",
            QString::fromLatin1(QByteArray(PrivateFirebirdServer::Password).toBase64()));
        QFile::setPermissions(configPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        config = ServerConfig::read(configPath);
        QCOMPARE(command({"init"}), 0);
        QCOMPARE(command({"create", SetName}), 0);
    }

    void sixDesksOnOneCustomer()
    {
        constexpr int Desks = 6;
        constexpr int Notes = 3;
        // Unset, zero, negative or non-numeric values of the variable all fall back to 6 seconds.
        const int seconds = qEnvironmentVariableIntValue("QCSALE_DESKRACE_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("QCSALE_DESKRACE_SECONDS")
                                : 6;
        const QStringList notes = makeNotes(Notes);
        QCOMPARE(notes.size(), Notes);
        const QString notesFile = dir.path() + QStringLiteral("/notes.txt");
        {
            // The inner block closes the file, and so flushes it, before the first desk reads it.
            QFile f(notesFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(notes.join(QLatin1Char('\n')).toUtf8());
        }
        std::vector<std::unique_ptr<QProcess>> desks;
        // All desks are started before the first is waited for; waiting inside this loop would run
        // them one after another and there would be no race.
        for (int d = 0; d < Desks; ++d) {
            const QString app = dir.path() + QStringLiteral("/ws-%1/").arg(d);
            writeWorkstation(app);
            auto p = std::make_unique<QProcess>();
            p->start(
                QStringLiteral(QCSALE_DESKRACE_BIN),
                {app, dataDir(), SetName, QString::number(d), QString::number(seconds), notesFile});
            desks.push_back(std::move(p));
        }
        int collected = 0, longest = 0;
        double opsPerSecond = 0;
        for (int d = 0; d < Desks; ++d) {
            QProcess &p = *desks[size_t(d)];
            // By default 6000 + 120000 ms, so 126 seconds. A desk checks its time only between
            // rounds, so it runs past the limit by its last round.
            if (!p.waitForFinished(seconds * 1000 + 120000))
                p.kill();
            const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            const QString errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
            qInfo().noquote() << QStringLiteral("desk %1:").arg(d) << line;
            QCOMPARE(p.exitCode(), 0);
            QVERIFY2(field(line, QStringLiteral("errors")) == 0, qPrintable(errors));
            QVERIFY(field(line, QStringLiteral("ops")) > 0);
            // A desk counts a receipt only after both saving and auditing it succeeded. At 1.00
            // each, the count is also the money collected.
            collected += field(line, QStringLiteral("collected"));
            longest = qMax(longest, field(line, QStringLiteral("longest_ms")));
            // 600 operations in 6000 ms add 100 to the sum, which is divided by the number of
            // desks below. The lower bound of 1 keeps a missing or zero time from spoiling the
            // division.
            opsPerSecond += field(line, QStringLiteral("ops")) * 1000.0 /
                            qMax(1, field(line, QStringLiteral("elapsed_ms")));
        }
        qInfo().noquote() << QStringLiteral("deskrace: %1 desks, %2 operations/s per desk, "
                                            "longest operation %3 ms")
                                 .arg(Desks)
                                 .arg(opsPerSecond / Desks, 0, 'f', 1)
                                 .arg(longest);

        // Opened after the desks have ended, so the queries see their final state.
        QSqlDatabase db =
            FirebirdConnection::open(QStringLiteral("books"), config.target(SetName + ".FDB"));
        // Every receipt audited on any desk is in the notes' received totals, once.
        QCOMPARE(scalar(db, QStringLiteral("SELECT CAST(SUM(GETEDMONEY) AS INTEGER) FROM BUSBILL")),
                 collected);
        // A note in force has exactly its audited receipts as received money; a pending note has
        // no audited receipt (its unaudit deleted them; the next audit makes one for the total).
        QCOMPARE(scalar(db, QStringLiteral(
                                "SELECT COUNT(*) FROM BUSBILL b WHERE b.ISSH=TRUE AND "
                                "COALESCE(b.GETEDMONEY, 0) <> (SELECT COALESCE(SUM(k.BILLMONEY), "
                                "0) FROM SKFKBILL k WHERE k.BUSBILLCODE=b.BILLCODE AND "
                                "k.ISSH=TRUE)")),
                 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BUSBILL b WHERE b.ISSH=FALSE "
                                           "AND EXISTS (SELECT 1 FROM SKFKBILL k WHERE "
                                           "k.BUSBILLCODE=b.BILLCODE AND k.ISSH=TRUE)")),
                 0);
        // Six processes draw receipt codes at the same time; a code given out twice would show up
        // here as a group of two.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT BILLCODE FROM SKFKBILL "
                                           "GROUP BY BILLCODE HAVING COUNT(*) > 1)")),
                 0);
        // Qt expects no handle to be left on a connection when it is removed, so the local one is
        // emptied first.
        db = QSqlDatabase();
        FirebirdConnection::close(QStringLiteral("books"));
    }
};

QTEST_GUILESS_MAIN(TestDeskRace)
#include "tst_deskrace.moc"
