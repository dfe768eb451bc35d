/*
 * Drives the windows for choosing, creating, deleting and configuring account sets, together with
 * the services behind them, without a user. A test queues answers, inputs or dialog handlers in
 * the fixture's prompter, calls the window's method directly, then compares the last message, the
 * listed names and the files on disk. Queuing has to come first, because the questions are asked
 * while the method runs. Every test, and every data row, starts on a fresh fixture, while the
 * steps inside one test often build on each other. The network cases talk to a small directory
 * service on a thread of its own.
 */
#include "AccountSetService.h"
#include "AppError.h"
#include "AppFixture.h"
#include "BackupPacking.h"
#include "DirectoryClient.h"
#include "InstallationFiles.h"
#include "PasswordHash.h"
#include "Settings.h"
#include "TfrmAddDB.h"
#include "TfrmNetConfig.h"
#include "TfrmSelectDB.h"
#include "TfrmYunConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
// A file that cannot be opened gives an empty array, not an error.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

namespace {
// A directory service on loopback that answers one "dir" request from its own thread, so that the
// blocking client under test can be served.
class DirectoryPeer : public QThread
{
public:
    // A null reply makes the peer stay silent; any other reply, even one of zero length, is
    // written and the connection closed.
    explicit DirectoryPeer(QByteArray reply) : m_reply(std::move(reply)) {}
    // Set before the thread starts, so it can be read as soon as startListening() returns.
    quint16 port = 0;
    // Filled by the peer's thread; read it only after wait() has returned.
    QByteArray received;

    void startListening()
    {
        // The server object must belong to the thread that later accepts on it and closes it.
        m_server.moveToThread(this);
        // Listening begins before the thread runs, so a client may connect at once and waits in
        // the system's queue until run() accepts it.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        port = m_server.serverPort();
        start();
    }

protected:
    // Serves a single connection. Each wait is limited to 5 seconds, so the thread ends by itself
    // even if no client comes.
    void run() override
    {
        if (!m_server.waitForNewConnection(5000))
            return;
        QTcpSocket *socket = m_server.nextPendingConnection();
        // A request may arrive in several pieces, so reading goes on to the line end; a timeout or
        // a closed connection ends the loop too.
        while (!received.contains('\n') && socket->waitForReadyRead(5000))
            received += socket->readAll();
        if (!m_reply.isNull()) {
            socket->write(m_reply);
            socket->waitForBytesWritten(5000);
            socket->disconnectFromHost();
        } else {
            // Keeps the connection open well past the client's 300 ms limit, so the client meets
            // silence and not a closed connection.
            QThread::msleep(1500); // never answers
        }
        // Deleted here, in the thread that created it and before the server closes.
        delete socket;
        m_server.close();
    }

private:
    QByteArray m_reply;
    QTcpServer m_server;
};
} // namespace

class TestAccountSets : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;

    std::unique_ptr<TfrmSelectDB> openWindow()
    {
        auto w = std::make_unique<TfrmSelectDB>(fx->session, *fx->settings, fx->prompter);
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // value, hence the void lambda. A failure is recorded, but the window is still handed
        // back.
        [&] { QVERIFY(w->prepare()); }();
        return w;
    }
    // Column 2 of the list holds the name; the rows come in the order of the model.
    static QStringList names(TfrmSelectDB &w)
    {
        QStringList result;
        for (int row = 0; row < w.model()->rowCount(); ++row)
            result << w.model()->index(row, 2).data().toString();
        return result;
    }
    // Makes the set's row current, which is the row the window's actions work on. An unknown name
    // fails the test and leaves the selection alone.
    static void selectName(TfrmSelectDB &w, const QString &name)
    {
        const int row = names(w).indexOf(name);
        QVERIFY(row >= 0);
        w.grid()->setCurrentIndex(w.model()->index(row, 2));
    }
    // Fills in the creation window and saves without showing it. The outcome, good or bad, is the
    // prompter's last message; the list of w is not reloaded here, so callers run LoadMultiDB()
    // before they look for the new name.
    void addSet(TfrmSelectDB &w, const QString &name)
    {
        TfrmAddDB add(w.service(), fx->prompter, "masterkey");
        add.findChild<QLineEdit *>("edtName")->setText(name);
        add.findChild<QLineEdit *>("edtNote")->setText("说明");
        add.save();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so sets created by one row
    // are gone for the next.
    void init() { fx = std::make_unique<AppFixture>(); }
    void cleanup() { fx.reset(); }

    void freshInstallationListsDefaultSet()
    {
        auto w = openWindow();
        QCOMPARE(names(*w), QStringList{"默认账套"});
        QVERIFY(w->grid()->isColumnHidden(0));
        // The hidden column 1 carries the password hash: out of the user's sight, but still
        // readable through the model.
        QVERIFY(w->grid()->isColumnHidden(1));
        QCOMPARE(w->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("账套名称"));
        QCOMPARE(w->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("账套说明"));
        QCOMPARE(fx->prompter.waitTexts, QStringList{"正在载入账套，请稍后......"});
        // The stored password is a hash of the built-in default, never the text itself.
        const QString stored = w->model()->index(0, 1).data().toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, "masterkey"));

        w->enterAccountSet();
        QVERIFY(w->CanLogin());
        QCOMPARE(fx->session.CurrentDBName, QStringLiteral("默认账套"));
        QVERIFY(fx->prompter.messages.isEmpty());
    }

    // Each row pairs a typed name with the message it must bring. Only the last one creates a set,
    // and its surrounding spaces show that the name is trimmed: \" 甲公司 \" becomes 甲公司.FDB.
    void createChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "  "
                               << "请输入账套名称，请使用数字或字母。";
        QTest::newRow("reserved") << "qcsale.fdb"
                                  << "该名称为系统内置账套，不能使用这个名称，请重新输入。";
        // The template's name without extension is caught as an existing file.
        QTest::newRow("template") << "qcSale"
                                  << "该账套文件已存在，请重新输入。";
        QTest::newRow("duplicate") << "默认账套"
                                   << "该账套文件已存在，请重新输入。";
        QTest::newRow("leaves data")
            << "../外面"
            << "账套名称不能包含路径符号（/ \\ : ..）或控制字符，请重新输入。";
        // The \x escape swallows every hex digit after it. z is not one, so the text is a,
        // character 1, z; with a b in its place the escape would read as 0x1b.
        QTest::newRow("control char")
            << QString("a\x01z") << "账套名称不能包含路径符号（/ \\ : ..）或控制字符，请重新输入。";
        QTest::newRow("created") << " 甲公司 "
                                 << "建立账套成功。";
    }
    void createChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        auto w = openWindow();
        addSet(*w, name);
        QCOMPARE(fx->prompter.lastText(), message);
        w->LoadMultiDB();
        // The expected message also decides what must be on disk: on success two sets and the new
        // file, otherwise just the default set and no file.
        const bool created = message == QStringLiteral("建立账套成功。");
        QCOMPARE(names(*w).size(), created ? 2 : 1);
        QCOMPARE(QFile::exists(fx->appPath + "data/甲公司.FDB"), created);
        // From data/, the name ../外面 would land one level up, in the program's folder.
        QVERIFY(!QFile::exists(fx->appPath + "外面.FDB"));
    }

    // One long sequence in which each part starts from the state the last one left: refusal, wrong
    // password, deletion, failed backup, and finally a row without a file.
    void deleteNeedsPassword()
    {
        auto w = openWindow();
        addSet(*w, "乙公司");
        w->LoadMultiDB();
        selectName(*w, "乙公司");
        // Drops what the creation left behind, so the later check for no prompts counts from here.
        fx->prompter.clear();

        // 否 stops before the password is asked.
        fx->prompter.answers << false;
        w->deleteAccountSet();
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("是否真的要删除当前选中的账套文件：[ 乙公司 ]"));
        QVERIFY(fx->prompter.prompts.isEmpty());

        // A cancelled prompt answers an empty text, which is not the password.
        fx->prompter.answers << true;
        w->deleteAccountSet();
        QCOMPARE(fx->prompter.prompts.last(),
                 QStringLiteral("账套密码|输入账套密码:(默认为 masterkey)"));
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("您提供的账套密码不正确，不能删除。"));

        // The set is packed into the backup folder before it goes, and the message says where.
        const QByteArray books = readAll(fx->appPath + "data/乙公司.FDB");
        fx->prompter.answers << true;
        // The spaces are deliberate: the typed password is trimmed before it is compared.
        fx->prompter.inputs << " masterkey ";
        w->deleteAccountSet();
        QCOMPARE(names(*w), QStringList{"默认账套"});
        QVERIFY(!QFile::exists(fx->appPath + "data/乙公司.FDB"));
        const QString head = QStringLiteral("账套 [ 乙公司 ] 已删除，删除前的备份保存在：");
        QVERIFY2(fx->prompter.lastText().startsWith(head), qPrintable(fx->prompter.lastText()));
        // The message ends with the path in the platform's own separators; cutting off the head
        // leaves the path, which is turned back to slashes for the comparison.
        const QString backup = QDir::fromNativeSeparators(fx->prompter.lastText().mid(head.size()));
        QVERIFY(backup.startsWith(fx->appPath + "Backup/删除前_乙公司_"));
        QByteArray unpacked = readAll(backup);
        // Unpacks in place, so afterwards the same array holds the original file's bytes.
        QVERIFY(UnpackStream(unpacked));
        QCOMPARE(unpacked, books);

        // Without a backup nothing is deleted.
        addSet(*w, "丙公司");
        w->LoadMultiDB();
        selectName(*w, "丙公司");
        // The backup folder is placed below a path that is a file. No folder can be made there, so
        // the backup fails on any platform.
        fx->settings->writeString(Settings::Key::AutoDir, fx->appPath + "data/丙公司.FDB/x");
        fx->prompter.answers << true;
        fx->prompter.inputs << "masterkey";
        w->deleteAccountSet();
        QVERIFY2(fx->prompter.lastText().startsWith(
                     QStringLiteral("删除账套发生错误:删除前无法备份该账套，没有删除")),
                 qPrintable(fx->prompter.lastText()));
        QVERIFY(QFile::exists(fx->appPath + "data/丙公司.FDB"));
        QVERIFY(names(*w).contains(QStringLiteral("丙公司")));
        // With the blocked folder gone from the settings, the same answers delete the set: the
        // backup was the only obstacle.
        fx->settings->writeString(Settings::Key::AutoDir, QString());
        fx->prompter.answers << true;
        fx->prompter.inputs << "masterkey";
        w->deleteAccountSet();
        QCOMPARE(names(*w), QStringList{"默认账套"});

        // A file that disappeared behind the program's back: its row leads nowhere and may go,
        // with the set's password as for any removal.
        QFile::remove(fx->appPath + "data/默认账套.FDB");
        // No answer is queued, so the question does not count as agreed and the row stays.
        w->deleteAccountSet();
        QCOMPARE(
            fx->prompter.lastText(),
            QStringLiteral("当前选中的账套文件不存在，是否从账套列表中移除该账套：[ 默认账套 ]"));
        QCOMPARE(names(*w), QStringList{"默认账套"});
        fx->prompter.answers << true;
        fx->prompter.inputs << "masterkey";
        w->deleteAccountSet();
        QCOMPARE(names(*w), QStringList());
    }

    // A lost or damaged catalogue must not hide the books in data/: they are listed again.
    void catalogueIsRebuiltFromTheFiles_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("lost") << false;
        QTest::newRow("damaged") << true;
    }
    // The two rows reach the same list by different ways: a lost catalogue is made anew by
    // InstallationFiles::ensure before the window opens, a damaged one is rebuilt while the window
    // prepares.
    void catalogueIsRebuiltFromTheFiles()
    {
        QFETCH(bool, damaged);
        // A second set of books beside the ready-made one.
        QVERIFY(QFile::copy(fx->appPath + "data/qcSale.FDB", fx->appPath + "data/乙公司.FDB"));
        const QString catalogue = fx->appPath + "data/MUTILDB.FDB";
        QVERIFY(QFile::remove(catalogue));
        if (damaged) {
            QFile garbage(catalogue);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            // The file is present and has a size, but is no database.
            garbage.write(QByteArray(32768, 'x'));
        } else {
            QVERIFY(InstallationFiles::missing(fx->appPath));
            InstallationFiles::ensure(fx->appPath, "masterkey");
        }
        fx->prompter.clear();
        // Queued ahead because a question about rebuilding comes up inside openWindow().
        fx->prompter.answers << true;
        auto w = openWindow();
        QStringList listed = names(*w);
        // The order of the rebuilt rows is not part of the check. Sorting goes by character code,
        // which puts 乙 (U+4E59) before 默 (U+9ED8).
        listed.sort();
        QCOMPARE(listed, QStringList({"乙公司", "默认账套"}));
        if (damaged) {
            QCOMPARE(fx->prompter.lastText(),
                     QStringLiteral("账套列表已重建，账套密码为默认密码。"));
            // The damaged file must survive under a new name, exactly once, and not be
            // overwritten.
            const QStringList kept =
                QDir(fx->appPath + "data").entryList({"MUTILDB_*.damaged.bak"}, QDir::Files);
            QCOMPARE(kept.size(), 1);
        }
        // The rebuilt rows take the default password.
        selectName(*w, "乙公司");
        QVERIFY(AccountSetService::passwordMatches(
            w->model()->index(names(*w).indexOf("乙公司"), 1).data().toString(), "masterkey"));
    }

    void changePassword()
    {
        auto w = openWindow();
        // Three inputs, for the old password, the new one and its repetition, with the message
        // they must bring. The steps run on one set, so a successful change is the starting point
        // of the next step.
        struct Step
        {
            QStringList inputs;
            QString message;
        };
        const QList<Step> steps = {
            {{"masterkey", "新密码", "另一个"}, "两次输入的新密码不一样，请重新输入。"},
            {{"wrong", "新密码", "新密码"}, "输入的账套旧密码不正确，请重试。"},
            {{"masterkey", " 新密码 ", "新密码"}, "该账套的新密码修改成功，请记住新密码。"},
            // The old default no longer works; the new password does.
            {{"masterkey", "x", "x"}, "输入的账套旧密码不正确，请重试。"},
            {{"新密码", "", ""}, "该账套的新密码修改成功，请记住新密码。"},
        };
        for (const Step &s : steps) {
            // All three prompts are asked before anything is judged. If a wrong old password ended
            // the dialogue early, its two unused inputs would slip into the next step and spoil
            // it.
            fx->prompter.inputs.append(s.inputs);
            w->changePassword();
            QCOMPARE(fx->prompter.lastText(), s.message);
        }
        // The first three prompts belong to the first step and show the order of the questions.
        QCOMPARE(fx->prompter.prompts.mid(0, 3),
                 QStringList({"账套密码|请输入旧密码：(默认为 masterkey)",
                              "账套密码|请输入新密码：", "账套密码|请再次输入新密码："}));
        // The password is now empty: a cancelled delete prompt is accepted.
        fx->prompter.answers << true;
        w->deleteAccountSet();
        QVERIFY(names(*w).isEmpty());

        // With the list empty, entering and deleting must each answer with a message of their own,
        // and login stays barred.
        fx->prompter.clear();
        w->enterAccountSet();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("当前没有账套信息，不能进入系统。"));
        w->deleteAccountSet();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("当前没有账套信息。"));
        QVERIFY(!w->CanLogin());
    }

    // 555 stands for no connection mode. The window is built directly because openWindow() demands
    // that prepare() succeeds.
    void unknownModeIsRefused()
    {
        fx->session.DBType = 555;
        TfrmSelectDB w(fx->session, *fx->settings, fx->prompter);
        QVERIFY(!w.prepare());
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("没有该软件连接类型"));
    }

    void lanModeAsksDirectoryThenServer()
    {
        // The line end belongs to the protocol and not to the folder: sServerDir() must come back
        // without it.
        DirectoryPeer peer("/srv/qcsale/data/\r\n");
        peer.startListening();
        fx->session.DBType = 929;
        fx->settings->writeString(Settings::Key::ServerIP, "127.0.0.1");
        // No Firebird server listens on this port: the connection must fail cleanly.
        fx->settings->writeString(Settings::Key::ServerPort, QString::number(peer.port));
        TfrmSelectDB w(fx->session, *fx->settings, fx->prompter);
        const quint16 port = peer.port;
        // Replaces the window's own lookup, so that the question goes to the peer's port; the port
        // is captured by value.
        w.setDirectoryLookup([port](const QString &host) {
            return DirectoryClient::fetchDataDir(host, port, 2000, 2000);
        });
        QString configShown;
        // prepare() opens a dialog itself when the connection fails. The handler notes which class
        // it is and rejects it, so nothing blocks the test.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            configShown = QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Rejected);
        });
        QVERIFY(!w.prepare());
        // The peer's thread writes received, so it must have ended before the next line reads it.
        peer.wait();
        QCOMPARE(peer.received, QByteArray("dir\r\n"));
        QCOMPARE(w.sServerDir(), QStringLiteral("/srv/qcsale/data/"));
        QVERIFY2(fx->prompter.lastText().startsWith("连接到远程服务器失败。"),
                 qPrintable(fx->prompter.lastText()));
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("系统警告"));
        QCOMPARE(configShown, QStringLiteral("TfrmNetConfig"));
        // isHidden() tells whether the button itself was hidden. The window is never shown, so
        // isVisible() would be false for every button and prove nothing.
        QVERIFY(w.findChild<QPushButton *>("btnAdd")->isHidden());
        QVERIFY(w.findChild<QPushButton *>("btnDel")->isHidden());
        QVERIFY(w.findChild<QPushButton *>("btnModPwd")->isHidden());
    }

    void directoryClientTimesOut()
    {
        // The braces matter: with round brackets this line would declare a function. The null
        // reply makes the peer stay silent.
        DirectoryPeer silent{QByteArray()};
        silent.startListening();
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(
            AppError, DirectoryClient::fetchDataDir("127.0.0.1", silent.port, 1000, 300));
        // The two limits add up to 1300 ms, so 1400 leaves a little room and still lies below the
        // 1500 ms the peer holds the connection.
        QVERIFY(clock.elapsed() < 1400);
        // Destroying a QThread that is still running aborts the program, so the peer must finish
        // first.
        silent.wait();

        // Nobody listens: the network layer's own message.
        QTcpServer probe;
        // Listening for a moment makes the system hand out an unused port; once closed, a
        // connection to it is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        try {
            DirectoryClient::fetchDataDir("127.0.0.1", closedPort, 1000, 1000);
            QFAIL("no error");
        } catch (const AppError &e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    void hostedListFiltersByKey()
    {
        // A quote in the key is doubled before it enters the statement, so ab'c becomes 'ab''c'
        // and cannot end the text early.
        QCOMPARE(AccountSetService::listSql(912, "ab'c"),
                 QStringLiteral("SELECT a.ID, a.DBPWD, a.DBName, a.DBDate , a.DBNote FROM "
                                "MutilDBTable a, ZlCustom b where a.UID=b.iID AND b.UKEY='ab''c'"));
        // A customer's own key lists through the view of the connected user's sets: the key's
        // text takes no part in the statement.
        const QString own =
            QString::fromLatin1(QByteArray("QCYUN2 7 QCSALE_C7 yun.example.com pw").toBase64());
        QCOMPARE(AccountSetService::listSql(912, own),
                 QStringLiteral("SELECT ID, DBPWD, DBNAME, DBDATE, DBNOTE FROM CUSTOMERSETS"));
        // The same five fields give the user, host and password: third QCSALE_C7, fourth
        // yun.example.com, fifth pw.
        const HostedKey k = HostedKey::parse(own);
        QCOMPARE(k.user, QStringLiteral("QCSALE_C7"));
        QCOMPARE(k.host, QStringLiteral("yun.example.com"));
        QCOMPARE(k.password, QStringLiteral("pw"));
        QCOMPARE(ConnectionParams::hosted(k, "/srv/a.FDB").value("User_Name"), k.user);
        // Older keys stay readable, for SYSDBA.
        QCOMPARE(HostedKey::parse(QByteArray("u c x h pw").toBase64()).user,
                 QStringLiteral("SYSDBA"));
        // In this mode the key is ignored and all rows are listed.
        QCOMPARE(AccountSetService::listSql(326, "x"),
                 QStringLiteral("SELECT ID, DBPWD, DBNAME , DBDATE , DBNOTE  FROM MUTILDBTABLE"));

        // An empty hosted list says why: the own user's key got past the login, so the customer
        // exists and has no sets; an old key may as well match no customer.
        const QString old = QString::fromLatin1(QByteArray("u c x h pw").toBase64());
        // Outside the hosted mode there is nothing to explain, whatever the key.
        QVERIFY(AccountSetService::emptyListReason(326, own).isEmpty());
        QVERIFY(AccountSetService::emptyListReason(929, own).isEmpty());
        QVERIFY(AccountSetService::emptyListReason(912, own).contains(
            "还没有属于当前身份验证密匙的账套"));
        QVERIFY(AccountSetService::emptyListReason(912, old).contains("密匙不正确或已被停用"));
        // Text that is no key at all must also bring an explanation and not an exception.
        QVERIFY(AccountSetService::emptyListReason(912, "not a key").contains("密匙不正确"));
    }

    void netConfigSaves()
    {
        TfrmNetConfig w(*fx->settings, fx->prompter);
        // With nothing in the file the window shows what the connection would use, so saving
        // untouched values keeps the connection where it is.
        QCOMPARE(w.findChild<QLineEdit *>("edtPort")->text(), QStringLiteral("9291"));
        QCOMPARE(w.findChild<QLineEdit *>("edtUser")->text(), QStringLiteral("SYSDBA"));
        QCOMPARE(w.findChild<QLineEdit *>("edtPwd")->text(), QStringLiteral("masterkey"));
        QCOMPARE(w.findChild<QLineEdit *>("edtServer")->text(), QStringLiteral("127.0.0.1"));

        // Spaces alone count as empty, because fields are trimmed before they are checked.
        w.findChild<QLineEdit *>("edtServer")->setText("  ");
        w.save();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("服务器名或IP地址不能为空。"));
        w.findChild<QLineEdit *>("edtServer")->setText(" 服务器甲 ");
        w.findChild<QLineEdit *>("edtUser")->setText("");
        w.save();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("数据库用户名不能为空。默认为：SYSDBA"));
        w.findChild<QLineEdit *>("edtUser")->setText(" dbuser ");
        w.findChild<QLineEdit *>("edtPwd")->setText("口令1");
        w.save();
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
        // Reads the file itself, to see what was really written. The section is found under two
        // spellings, so the lookup ignores case.
        const IniFile ini(fx->settings->filePath());
        QCOMPARE(ini.readString("servercfg", "serverip", ""), QStringLiteral("服务器甲"));
        QCOMPARE(ini.readString("Servercfg", "PWD", ""),
                 QString::fromLatin1(QStringLiteral("口令1").toUtf8().toBase64()));
        // Reads back through the class the connection uses: the untouched port is still there, the
        // user has lost its spaces and the password is decoded again.
        const LanServerConfig read = LanServerConfig::read(*fx->settings);
        QCOMPARE(read.serverPort, QStringLiteral("9291"));
        QCOMPARE(read.loginName, QStringLiteral("dbuser"));
        QCOMPARE(read.password, QStringLiteral("口令1"));
        // The file holds the server password: nobody but its owner may read it.
        QCOMPARE(QFileInfo(fx->settings->filePath()).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // A key pasted from a message may be broken over several lines, while a settings value takes
    // one. Line breaks of both kinds and outer spaces are removed, so three pieces of four
    // characters are stored as twelve in a row.
    void yunConfigStoresOneLine()
    {
        TfrmYunConfig w(*fx->settings, fx->prompter);
        auto *memo = w.findChild<QPlainTextEdit *>("memKey");
        memo->setPlainText(" \n ");
        w.save();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("请输入密匙。"));
        memo->setPlainText(" YWJj\r\nZGVm\nZ2hp ");
        w.save();
        QCOMPARE(fx->settings->readString(Settings::Key::UKEY), QStringLiteral("YWJjZGVmZ2hp"));
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    }
};

// Supplies main() with the application object that the windows need; the moc file follows because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAccountSets)
#include "tst_accountsets.moc"
