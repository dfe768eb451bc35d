#include "AppError.h"
#include "AppFixture.h"
#include "BackupClient.h"
#include "BackupCommands.h"
#include "BackupPacking.h"
#include "BackupService.h"
#include "ExchangeProof.h"
#include "Settings.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmClose.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <functional>

namespace {
// A file that cannot be opened reads as empty, so the comparison in the calling test is what
// reports it.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check leaves this helper only; the calling test carries on with the failure recorded.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// The fixed seed gives the same bytes in each run. Such data hardly compresses, so the packed size
// stays close to the given size, and the block count of the download test depends on that.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &c : data)
        c = char(random.bounded(256));
    return data;
}

// Takes a copy, because PackStream() replaces its argument. A failure aborts the whole run, since
// QVERIFY cannot be used in a function that returns a value.
QByteArray packed(QByteArray data)
{
    if (!PackStream(data))
        qFatal("packing test data failed");
    return data;
}

// Every file in a folder, hidden ones included: a temporary file left behind shows up here.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A backup service on loopback, served from its own thread by a script, so that the blocking
// client under test has a peer. Every line the peer reads is recorded.
class ScriptedPeer : public QThread
{
public:
    using Script = std::function<void(ScriptedPeer &peer, QTcpSocket &socket)>;

    // The script runs in the peer's thread, so whatever it captures must stay valid until that
    // thread has ended.
    explicit ScriptedPeer(Script script) : m_script(std::move(script)) {}
    // Destroying a QThread that is still running aborts the program. Waiting here also covers
    // tests that return early from a failed check.
    ~ScriptedPeer() override { wait(); }

    // Set by run() before the semaphore is released, so it can be read once startListening() has
    // returned. Zero means that listening failed.
    quint16 port = 0;
    // Holds the requests with their line ends. The peer's thread appends to it, so read it after
    // wait().
    QList<QByteArray> lines;

    // The server lives entirely in the peer's thread: the client's thread may run an event loop
    // (the exit window lets events through during a download) and must never touch it.
    void startListening()
    {
        // The thread opens the port itself, and the caller blocks on the semaphore until the
        // attempt is over, successful or not.
        start();
        m_listening.acquire();
        QVERIFY(port != 0);
    }

    // Returns one request without its line end. An empty result stands for a blank line as well as
    // for a timeout or a closed connection, and scripts treat it as the end. After a timeout
    // nothing is recorded.
    QByteArray readLine(QTcpSocket &socket)
    {
        while (!m_buffer.contains('\n')) {
            if (!socket.waitForReadyRead(5000))
                return QByteArray();
            m_buffer += socket.readAll();
        }
        const qsizetype end = m_buffer.indexOf('\n');
        // Bytes after the first line end stay in the buffer for the next call: from "0\r\nEND\r\n"
        // this call takes "0\r\n" and leaves "END\r\n".
        QByteArray line = m_buffer.left(end + 1);
        m_buffer.remove(0, end + 1);
        lines << line;
        return line.trimmed();
    }

    // Reads the request line and challenges it the way the server does; `proven` tells whether
    // the answer was made with `password` for the user the line names.
    QByteArray challenge(QTcpSocket &socket, const QString &password)
    {
        const QByteArray request = readLine(socket);
        const qsizetype tab = request.indexOf('\t');
        const QString user = QString::fromUtf8(request.mid(tab + 1));
        const QString head = QString::fromUtf8(request.left(tab));
        const QByteArray nonce = ExchangeProof::nonce();
        send(socket, "NONCE " + nonce.toBase64() + "\r\n");
        const QByteArray proof = readLine(socket);
        lines.removeLast(); // the proof differs on every run
        proven = tab > 0 && proof.startsWith("PROOF ") &&
                 ExchangeProof::verify(ExchangeProof::secret(user, password), nonce, head.left(3),
                                       head.mid(3), QByteArray::fromBase64(proof.mid(6)));
        return request;
    }
    bool proven = false;

    // This thread has no event loop to send buffered data, and one wait may write only part of a
    // block, so it repeats until the buffer is empty or a wait fails.
    static void send(QTcpSocket &socket, const QByteArray &data)
    {
        socket.write(data);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
    }

    // Serves a packed backup the way the hosting server does.
    static Script servingDownload(const QByteArray &packedData)
    {
        return [packedData](ScriptedPeer &peer, QTcpSocket &socket) {
            peer.challenge(socket, "secret"); // DBK + name, with the hosted key's password
            send(socket, "PROGRESS 服务器正在准备备份\r\n");
            send(socket, QByteArray::number(packedData.size()) + "\r\n");
            qsizetype sent = 0;
            for (;;) {
                const QByteArray line = peer.readLine(socket);
                if (line.isEmpty() || line == "END")
                    return;
                if (line.toLongLong() != sent)
                    return; // the client lost count: stop serving
                const QByteArray block = packedData.mid(sent, BackupClient::BlockSize);
                send(socket, block);
                sent += block.size();
            }
        };
    }

protected:
    void run() override
    {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost))
            port = server.serverPort();
        // Released even if listening failed. Otherwise startListening() would block for ever
        // instead of failing on port 0.
        m_listening.release();
        if (port == 0 || !server.waitForNewConnection(5000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        m_script(*this, *socket);
        socket->disconnectFromHost();
        // The connection may already be down at this point, and waiting for a disconnect is not
        // allowed on an unconnected socket.
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(1000);
        delete socket;
    }

private:
    Script m_script;
    QSemaphore m_listening;
    QByteArray m_buffer;
};
} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private:
    // These three build on each other: the data module uses the fixture's session, settings and
    // prompter, and the commands use the data module. They are created in this order and released
    // in reverse.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<BackupCommands> commands;

    QString dataDir() const { return fx->appPath + "data"; }
    QString backupDir() const { return fx->appPath + "Backup"; }

    void addEmployee(const QString &name) { TestDataBuilder(*dm).employee(name).name(name).add(); }
    // Read through the data module's own connection, so it also proves the connection works.
    QStringList employees()
    {
        QStringList names;
        QSqlQuery q = dm->exec("SELECT EMPNAME FROM ZLEMPLOYEE ORDER BY EMPNAME");
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    bool connectionOpen() const
    {
        return QSqlDatabase::database(Tdm::ConnectionName, false).isOpen();
    }
    // The data folder holds only what the installation put there: no restore leftovers.
    void verifyDataFolderClean()
    {
        QCOMPARE(filesIn(dataDir()), QStringList({"MUTILDB.FDB", "qcSale.FDB", "默认账套.FDB"}));
    }
    // The one message of a restore that replaced the account set; returns the safety copy of the
    // replaced set it names, which must be a packed file in the backup folder.
    QString restoredSafetyCopy()
    {
        const QString head =
            QStringLiteral("数据恢复成功，请重新启动本软件。\n恢复前的账套已备份至：");
        const QStringList texts = fx->prompter.texts();
        if (texts.size() != 1 || !texts.first().startsWith(head))
            return QString();
        const QString copy = QDir::fromNativeSeparators(texts.first().mid(head.size()));
        return QFileInfo(copy).isFile() && QFileInfo(copy).fileName().startsWith("恢复前_") &&
                       copy.endsWith(".fbz")
                   ? copy
                   : QString();
    }
    // Makes a backup of the account set as it is now and returns its name.
    QString backupNow(const QString &name)
    {
        const QString chosen = backupDir() + "/" + name;
        fx->prompter.fileNames.enqueue(chosen);
        commands->mmBackup();
        return BackupService::manualNames(chosen).backup;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        fx->session.CurrentUserCode = "admin";
        commands = std::make_unique<BackupCommands>(*dm, fx->prompter);
        commands->setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
        commands->setTimeouts(2000, 2000);
        fx->prompter.clear();
    }
    void cleanup()
    {
        commands.reset();
        dm.reset();
        fx.reset();
    }

    void packRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The smallest input that can be packed, as packRefusesEmpty() shows that nothing at all
        // is refused.
        QTest::newRow("one byte") << QByteArray(1, '\0');
        QTest::newRow("text") << QStringLiteral("栖川销售送货单").toUtf8();
        QTest::newRow("incompressible") << noise(200000, 7);
        // 3 << 20 is 3145728 bytes, which shrink to a tiny fraction. Unpacking must cope with an
        // output far larger than its input.
        QTest::newRow("zeros") << QByteArray(3 << 20, '\0');
    }
    void packRoundTrip()
    {
        QFETCH(QByteArray, data);
        QByteArray stream = data;
        // Both functions work in place: the argument is the input and, on success, the result.
        QVERIFY(PackStream(stream));
        // The length, little-endian, then the two-byte header of a zlib stream at level 9.
        QCOMPARE(qFromLittleEndian<quint32>(stream.constData()), quint32(data.size()));
        QCOMPARE(stream.mid(4, 2), QByteArray("\x78\xDA"));
        QVERIFY(UnpackStream(stream));
        QCOMPARE(stream, data);
    }

    void unpackRefusesDamage_data()
    {
        const QByteArray good = packed(noise(50000, 3));
        QByteArray longer = good;
        // Only the four length bytes are overwritten. The data unpacks to 50000 bytes, so 50001
        // and 49999 are wrong by one in either direction, which a check in one direction alone
        // would miss.
        qToLittleEndian<quint32>(50001, longer.data());
        QByteArray shorter = good;
        qToLittleEndian<quint32>(49999, shorter.data());
        QByteArray flipped = good;
        // Turns over a single bit in the middle of the compressed data. Even if the result still
        // has the right length, the checksum that ends a zlib stream no longer matches.
        flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
        QByteArray huge = packed(QByteArray("x"));
        // Claims 2147483647 bytes for a stream that unpacks to one.
        qToLittleEndian<quint32>(0x7fffffff, huge.data());

        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("length only") << good.left(4);
        QTest::newRow("truncated") << good.left(good.size() - 10);
        QTest::newRow("trailing bytes") << good + "junk";
        QTest::newRow("length too large") << longer;
        QTest::newRow("length too small") << shorter;
        QTest::newRow("flipped bit") << flipped;
        // A damaged header must not make the program reserve 2 GB for it.
        QTest::newRow("absurd length") << huge;
        // The explicit size is needed because the text contains zero bytes. Its length field says
        // 16, exactly the number of bytes that follow, so the header looks right and the body has
        // to be recognised as not compressed.
        QTest::newRow("not zlib") << QByteArray("\x10\0\0\0plain text here!", 20);
    }
    void unpackRefusesDamage()
    {
        QFETCH(QByteArray, stream);
        const QByteArray before = stream;
        QVERIFY(!UnpackStream(stream));
        // A refused stream is handed back as it was, so a caller never holds half-unpacked data.
        QCOMPARE(stream, before);
    }

    void packRefusesEmpty()
    {
        QByteArray empty;
        QVERIFY(!PackStream(empty));
        QVERIFY(empty.isEmpty());
    }

    void backupThenRestoreFbz()
    {
        addEmployee("甲");
        const QString backup = backupNow("x");
        QCOMPARE(fx->prompter.texts(), QStringList{"已成功备份当前账套。"});
        QCOMPARE(backup, backupDir() + "/x.fbz");
        // Only the packed file stays: neither the database copy nor a temporary file.
        QCOMPARE(filesIn(backupDir()), QStringList{"x.fbz"});
        QByteArray content = readAll(backup);
        const quint32 length = qFromLittleEndian<quint32>(content.constData());
        QVERIFY(UnpackStream(content));
        QCOMPARE(quint32(content.size()), length);
        QVERIFY(content.size() >= 16384);
        QCOMPARE(employees(), QStringList{"甲"});

        addEmployee("乙");
        fx->prompter.clear();
        fx->prompter.fileNames.enqueue("  " + backup + " ");
        commands->mmRest();
        const QString safety = restoredSafetyCopy();
        QVERIFY2(!safety.isEmpty(), qPrintable(fx->prompter.texts().join('|')));
        QCOMPARE(fx->prompter.waitDepth, 0);
        QVERIFY(connectionOpen());
        QCOMPARE(employees(), QStringList{"甲"});
        verifyDataFolderClean();
        QCOMPARE(filesIn(backupDir()), (QStringList{"x.fbz", QFileInfo(safety).fileName()}));

        // The safety copy holds the books as they were before the restore.
        fx->prompter.clear();
        fx->prompter.fileNames.enqueue(safety);
        commands->mmRest();
        QVERIFY(!restoredSafetyCopy().isEmpty());
        QCOMPARE(employees(), (QStringList{"乙", "甲"}));
    }

    void restorePlainDatabaseFile()
    {
        // The template is an account set without employees.
        const QString plain = fx->appPath + "旧账套.fdb";
        QVERIFY(QFile::copy(dataDir() + "/qcSale.FDB", plain));
        const QByteArray original = readAll(plain);
        addEmployee("甲");

        fx->prompter.fileNames.enqueue(plain);
        commands->mmRest();
        QVERIFY(!restoredSafetyCopy().isEmpty());
        QCOMPARE(employees(), QStringList());
        // The user's file is copied, never opened by the engine or changed.
        QCOMPARE(readAll(plain), original);
        verifyDataFolderClean();
    }

    // A row gives a file name, what to put into the file, and the single error expected. Empty
    // content means that no file is created at all.
    void restoreRefusesUnreadableSource_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Correctly packed, but what it unpacks to is random bytes.
        const QByteArray good = packed(noise(40000, 9));
        QTest::newRow("missing") << "无此文件.fbz" << QByteArray() << "源文件不存在。";
        QTest::newRow("garbage fbz") << "坏.fbz" << noise(5000, 1) << "恢复失败。";
        QTest::newRow("truncated fbz") << "截断.FBZ" << good.left(good.size() / 2) << "恢复失败。";
        // Packs and unpacks fine, but is no database: it must not become the account set.
        QTest::newRow("packed non-database") << "假.fbz" << good << "恢复失败。";
        QTest::newRow("non-database fdb") << "假.fdb" << noise(65536, 2) << "恢复失败。";
        // A sound database that is not an account set would replace the books with nothing.
        QTest::newRow("management database") << "管理库.fdb" << QByteArray("MUTILDB.FDB")
                                             << "恢复失败。所选文件不是本软件的账套数据。";
    }
    void restoreRefusesUnreadableSource()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = fx->appPath + name;
        // In the management row the content is no data but a marker that asks for a copy of the
        // real catalogue database.
        if (content == "MUTILDB.FDB")
            QVERIFY(QFile::copy(dataDir() + "/MUTILDB.FDB", path));
        else if (!content.isEmpty())
            writeAll(path, content);
        addEmployee("甲");

        fx->prompter.fileNames.enqueue(path);
        commands->mmRest();
        // The refusal must be the only message. The employee and the clean folder below show that
        // the books stayed in place and that no temporary file was left behind.
        QCOMPARE(fx->prompter.texts(), QStringList{message});
        QCOMPARE(fx->prompter.messages.last().kind, Prompter::MessageKind::Error);
        QCOMPARE(employees(), QStringList{"甲"});
        verifyDataFolderClean();
    }

    void cancelledDialogsKeepTheConnection()
    {
        // No file name is queued for either command, which acts like closing the file dialog
        // without a choice.
        commands->mmBackup();
        commands->mmRest();
        QVERIFY(fx->prompter.messages.isEmpty());
        QVERIFY(connectionOpen());
        QVERIFY(filesIn(backupDir()).isEmpty());
    }

    // Runs four cases in one installation, so files from the earlier ones are still there when the
    // folder is listed.
    void backupRefusals()
    {
        // An existing database copy is never overwritten.
        QDir().mkpath(backupDir());
        writeAll(backupDir() + "/y.FDB", "mine");
        // The name y leads to a database copy y.FDB as well as to the packed y.fbz. The first is
        // already taken, so the backup must stop before the second is written.
        backupNow("y");
        QCOMPARE(fx->prompter.texts(),
                 QStringList{"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"});
        QCOMPARE(readAll(backupDir() + "/y.FDB"), QByteArray("mine"));
        QVERIFY(!QFile::exists(backupDir() + "/y.fbz"));
        QVERIFY(connectionOpen());

        // An existing packed file is replaced; a name chosen with the extension keeps it.
        writeAll(backupDir() + "/z.fbz", "old");
        fx->prompter.clear();
        QCOMPARE(backupNow("z.fbz"), backupDir() + "/z.fbz");
        QCOMPARE(fx->prompter.texts(), QStringList{"已成功备份当前账套。"});
        QByteArray content = readAll(backupDir() + "/z.fbz");
        QVERIFY(UnpackStream(content));
        // The intermediate copy z.FDB is gone, while y.FDB from the refused backup is still
        // untouched.
        QCOMPARE(filesIn(backupDir()), QStringList({"y.FDB", "z.fbz"}));

        // A vanished account-set file is reported before the user is asked for a name.
        fx->session.CurrentDBName = "不存在";
        fx->prompter.clear();
        fx->prompter.fileNames.enqueue(backupDir() + "/w");
        commands->mmBackup();
        QCOMPARE(fx->prompter.texts(), QStringList{"源数据文件已经不存在，备份数据失败"});
        // The queued name was not used up, so the file dialog was never reached.
        QCOMPARE(fx->prompter.fileNames.size(), 1);
    }

    // Compares the two buttons that do no backup. FisClose() tells the caller whether the program
    // may end.
    void exitWindowButtons()
    {
        TfrmClose stay(*commands);
        stay.findChild<QPushButton *>("btnX")->click();
        QVERIFY(!stay.FisClose());
        QCOMPARE(stay.result(), int(QDialog::Rejected));

        TfrmClose leave(*commands);
        // The answer is yes before any button is pressed, so it is the btnX click that has to turn
        // it into no.
        QVERIFY(leave.FisClose());
        leave.findChild<QPushButton *>("btnClose")->click();
        QVERIFY(leave.FisClose());
        QVERIFY(fx->prompter.messages.isEmpty());
        QVERIFY(filesIn(backupDir()).isEmpty());
    }

    void exitBackup_data()
    {
        QTest::addColumn<QString>("autoDir");
        QTest::addColumn<bool>("existingCopy");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("message");
        const QString stamp = "2024-03-05 14_07_09";
        QTest::newRow("empty AutoDir") << "" << false << "Backup/" + stamp + ".fbz"
                                       << "数据已成功备份至：";
        QTest::newRow("AutoDir names the missing default folder")
            << "Backup" << false << "Backup/" + stamp + ".fbz"
            << "数据已成功备份至：";
        QTest::newRow("chosen AutoDir") << "我的备份" << false << "我的备份/" + stamp + ".fbz"
                                        << "数据已成功备份至：";
        QTest::newRow("missing AutoDir")
            << "没有这个目录" << false << QString()
            << "指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。";
        QTest::newRow("copy exists")
            << "我的备份" << true << QString() << "本次备份不成功，请在系统管理页面手工备份数据。";
    }
    void exitBackup()
    {
        QFETCH(QString, autoDir);
        QFETCH(bool, existingCopy);
        QFETCH(QString, written);
        QFETCH(QString, message);
        QDir().mkpath(fx->appPath + "我的备份");
        // The program's own folder is made when missing, whether AutoDir is blank or names it.
        QDir(fx->appPath + "Backup").removeRecursively();
        if (existingCopy)
            writeAll(fx->appPath + "我的备份/2024-03-05 14_07_09.FDB", "x");
        fx->session.AutoDir = autoDir.isEmpty() ? QString() : fx->appPath + autoDir;
        addEmployee("甲");

        TfrmClose w(*commands);
        w.findChild<QPushButton *>("btnBackup")->click();
        // Whatever became of the backup, the program ends.
        QVERIFY(w.FisClose());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(fx->prompter.messages.size(), 1);
        QVERIFY2(fx->prompter.lastText().startsWith(message), qPrintable(fx->prompter.lastText()));
        if (written.isEmpty()) {
            QVERIFY(filesIn(fx->appPath + "Backup").isEmpty());
            QCOMPARE(filesIn(fx->appPath + "我的备份").size(), existingCopy ? 1 : 0);
            return;
        }
        const QString path = fx->appPath + written;
        QCOMPARE(fx->prompter.lastText(), message + path);
        QCOMPARE(filesIn(QFileInfo(path).path()), QStringList{QFileInfo(path).fileName()});

        // The copy was taken with the connection closed; it restores to the same data.
        addEmployee("乙");
        fx->prompter.clear();
        fx->prompter.fileNames.enqueue(path);
        commands->mmRest();
        QVERIFY(!restoredSafetyCopy().isEmpty());
        QCOMPARE(employees(), QStringList{"甲"});
    }

    void serverModes()
    {
        fx->session.DBType = 929;
        fx->session.ServerIP = "127.0.0.1";
        fx->settings->writeString(Settings::Key::LoginName, "SYSDBA");
        fx->settings->writeServerPassword("服务器口令");
        ScriptedPeer peer([](ScriptedPeer &p, QTcpSocket &socket) {
            p.challenge(socket, "服务器口令");
            ScriptedPeer::send(socket, QStringLiteral("备份成功：/srv/默认账套.fbk\r\n").toUtf8());
        });
        peer.startListening();
        commands->setServicePort(peer.port);
        commands->mmBackup();
        peer.wait();
        QCOMPARE(peer.lines, QList<QByteArray>{QStringLiteral("bak默认账套\tSYSDBA\r\n").toUtf8()});
        QVERIFY(peer.proven);
        QCOMPARE(fx->prompter.texts(), QStringList{"备份成功：/srv/默认账套.fbk"});

        // The exit window sends the same request.
        ScriptedPeer again([](ScriptedPeer &p, QTcpSocket &socket) {
            p.challenge(socket, "服务器口令");
            ScriptedPeer::send(socket, "OK\r\n");
        });
        again.startListening();
        commands->setServicePort(again.port);
        fx->prompter.clear();
        TfrmClose w(*commands);
        w.backupAndClose();
        again.wait();
        QCOMPARE(again.lines.size(), 1);
        QCOMPARE(fx->prompter.texts(), QStringList{"OK"});
        QVERIFY(w.FisClose());

        // Restoring belongs to the server's own tools.
        fx->prompter.clear();
        commands->mmRest();
        QCOMPARE(fx->prompter.texts(),
                 QStringList{"提示：网络版请在服务器端的帐套管理程序中恢复帐套信息。"});

        // Only admin may ask; the server is not contacted for anyone else.
        QTcpServer untouched;
        QVERIFY(untouched.listen(QHostAddress::LocalHost));
        commands->setServicePort(untouched.serverPort());
        fx->session.CurrentUserCode = "zhang";
        fx->prompter.clear();
        commands->mmBackup();
        QCOMPARE(fx->prompter.texts(), QStringList{"请使用admin管理员帐号备份。"});
        QVERIFY(!untouched.waitForNewConnection(200));
    }

    // The server reports its progress while its job runs longer than the read limit: the wait
    // window shows it, and the report that follows is the one the user reads.
    void serverBackupWaitsWithProgress()
    {
        fx->session.DBType = 929;
        fx->session.ServerIP = "127.0.0.1";
        fx->settings->writeServerPassword("服务器口令");
        commands->setTimeouts(2000, 500);
        ScriptedPeer peer([](ScriptedPeer &p, QTcpSocket &socket) {
            p.challenge(socket, "服务器口令");
            for (int i = 1; i <= 6; ++i) {
                QThread::msleep(300);
                ScriptedPeer::send(
                    socket,
                    QStringLiteral("PROGRESS 服务器正在备份，已用时 %1 秒\r\n").arg(i).toUtf8());
            }
            ScriptedPeer::send(socket, QStringLiteral("账套已备份\r\n").toUtf8());
        });
        peer.startListening();
        commands->setServicePort(peer.port);
        QStringList labels;
        bool cancellable = false;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            auto *progress = qobject_cast<QProgressDialog *>(&dialog);
            cancellable = progress && progress->findChild<QPushButton *>() != nullptr;
            const bool closed = QTest::qWaitFor(
                [&] {
                    if (progress && !labels.contains(progress->labelText()))
                        labels << progress->labelText();
                    return dialog.result() == QDialog::Accepted;
                },
                20000);
            return closed ? dialog.result() : 0;
        });
        commands->mmBackup();
        peer.wait();
        QVERIFY(cancellable);
        QCOMPARE(fx->prompter.texts(), QStringList{"账套已备份"});
        QVERIFY2(labels.join('|').contains(QStringLiteral("服务器正在备份，已用时")),
                 qPrintable(labels.join('|')));
    }

    // 取消 stops the wait at once and says what becomes of the server's job; a refused proof is
    // an error in the workstation's own words.
    void serverBackupCancelAndRefusal()
    {
        fx->session.DBType = 929;
        fx->session.ServerIP = "127.0.0.1";
        fx->settings->writeServerPassword("服务器口令");
        ScriptedPeer busy([](ScriptedPeer &p, QTcpSocket &socket) {
            p.challenge(socket, "服务器口令");
            for (int i = 0; i < 20 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
                QThread::msleep(200);
                ScriptedPeer::send(socket, "PROGRESS 正在备份\r\n");
            }
        });
        busy.startListening();
        commands->setServicePort(busy.port);
        QElapsedTimer clock;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            QTest::qWait(300);
            clock.start();
            dialog.findChild<QPushButton *>()->click(); // 取消
            return 0;
        });
        commands->mmBackup();
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(fx->prompter.texts(),
                 QStringList{"已停止等待服务器。服务器上已经开始的备份会继续完成，并保存在服务器的"
                             "备份文件夹中。"});
        busy.wait();

        ScriptedPeer refusing([](ScriptedPeer &p, QTcpSocket &socket) {
            p.readLine(socket);
            ScriptedPeer::send(socket, "DENIED no\r\n");
        });
        refusing.startListening();
        commands->setServicePort(refusing.port);
        fx->prompter.clear();
        commands->mmBackup();
        refusing.wait();
        QCOMPARE(fx->prompter.messages.size(), 1);
        QCOMPARE(fx->prompter.messages.last().kind, Prompter::MessageKind::Error);
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("服务器拒绝了备份请求：本机保存的数据库用户名或密码与服务器不符，"
                                "请在“服务器配置程序”中检查后重试。"));
    }

    void serverBackupNetworkErrors()
    {
        fx->session.DBType = 929;
        fx->session.ServerIP = "127.0.0.1";
        // Nobody listens: the network layer's own message.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        commands->setServicePort(port);
        commands->mmBackup();
        QCOMPARE(fx->prompter.messages.size(), 1);
        QCOMPARE(fx->prompter.messages.last().kind, Prompter::MessageKind::Error);
        QVERIFY(!fx->prompter.lastText().isEmpty());

        // A server that never answers does not hang the program.
        ScriptedPeer silent([](ScriptedPeer &p, QTcpSocket &socket) {
            p.readLine(socket);
            QThread::msleep(1200);
        });
        silent.startListening();
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(
            AppError,
            BackupClient("127.0.0.1", {}, silent.port, 1000, 300).requestServerBackup("a"));
        QVERIFY(clock.elapsed() < 1000);
        silent.wait();

        // A server that took the request and then went away may still finish the backup: the
        // user is not told that it failed.
        fx->settings->writeServerPassword("服务器口令");
        ScriptedPeer vanishing([](ScriptedPeer &p, QTcpSocket &socket) {
            p.challenge(socket, "服务器口令");
            ScriptedPeer::send(socket, "PROGRESS 正在备份\r\n");
        });
        vanishing.startListening();
        commands->setServicePort(vanishing.port);
        fx->prompter.clear();
        commands->mmBackup();
        vanishing.wait();
        QCOMPARE(fx->prompter.messages.size(), 1);
        QVERIFY2(fx->prompter.lastText().startsWith(
                     QStringLiteral("没有收到服务器的备份结果，不能确认备份是否完成：")),
                 qPrintable(fx->prompter.lastText()));
        QVERIFY(!fx->prompter.lastText().contains(QStringLiteral("失败")));
    }

    void hostedDownload()
    {
        fx->session.DBType = 912;
        fx->session.HostedKey = QByteArray("u c x 127.0.0.1 secret").toBase64();
        fx->session.AutoDir = fx->appPath + "下载";
        QDir().mkpath(fx->session.AutoDir);
        // Four blocks, the last one short.
        const QByteArray database = noise(100000, 5);
        const QByteArray packedData = packed(database);
        ScriptedPeer peer(ScriptedPeer::servingDownload(packedData));
        peer.startListening();
        commands->setServicePort(peer.port);

        TfrmClose w(*commands);
        auto *bar = w.findChild<QProgressBar *>("pbDown");
        QList<int> values;
        int maximum = 0;
        connect(bar, &QProgressBar::valueChanged, bar, [&](int v) {
            values << v;
            maximum = bar->maximum();
            // The label and bar show while the download runs.
            QVERIFY(!bar->isHidden());
            QVERIFY(!w.findChild<QLabel *>("lbTip")->isHidden());
        });
        w.backupAndClose();
        peer.wait();

        QVERIFY(peer.proven);
        const QList<QByteArray> expected = {QStringLiteral("DBK默认账套\tSYSDBA\r\n").toUtf8(),
                                            "0\r\n",
                                            "32768\r\n",
                                            "65536\r\n",
                                            "98304\r\n",
                                            "END\r\n"};
        QCOMPARE(peer.lines, expected);
        QCOMPARE(maximum, int(packedData.size()));
        QCOMPARE(values.last(), int(packedData.size()));
        QVERIFY(!values.isEmpty());
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        const QString target = fx->session.AutoDir + "/DBK_默认账套_Dbak20240305140709.fbz";
        QCOMPARE(fx->prompter.texts(), QStringList{"数据已成功下载至：" + target});
        // The download keeps the packed form its ".fbz" name promises, which a restore unpacks.
        QCOMPARE(readAll(target), packedData);
        QByteArray unpacked = readAll(target);
        QVERIFY(UnpackStream(unpacked));
        QCOMPARE(unpacked, database);
        QCOMPARE(filesIn(fx->session.AutoDir).size(), 1);
        QVERIFY(bar->isHidden());
        QVERIFY(w.FisClose());
    }

    void hostedDownloadFailures_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("autoDirExists");
        QTest::addColumn<QByteArray>("sizeLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("not admin")
            << "zhang" << true << QByteArray() << "请使用admin管理员帐号备份。";
        QTest::newRow("no folder") << "admin" << false << QByteArray()
                                   << "备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。";
        QTest::newRow("bad size") << "admin" << true << QByteArray("12ab\r\n")
                                  << "服务器返回的备份文件大小无效：12ab";
        QTest::newRow("server's reason")
            << "admin" << true << QStringLiteral("FAIL 服务器上没有账套 [默认账套]。\r\n").toUtf8()
            << "服务器上没有账套 [默认账套]。";
        QTest::newRow("reason of an older server")
            << "admin" << true << QStringLiteral("服务器上没有账套 [默认账套]。\r\n").toUtf8()
            << "服务器上没有账套 [默认账套]。";
        QTest::newRow("key refused")
            << "admin" << true << QByteArray("DENIED no\r\n")
            << "云端服务器拒绝了请求：本机的云端身份验证密匙无效或已经更换，请在“云端服务器配置”中"
               "输入新的密匙。";
        QTest::newRow("not packed")
            << "admin" << true << QByteArray("5\r\n") << "下载的备份数据已损坏，无法解压。";
    }
    void hostedDownloadFailures()
    {
        QFETCH(QString, user);
        QFETCH(bool, autoDirExists);
        QFETCH(QByteArray, sizeLine);
        QFETCH(QString, message);
        fx->session.DBType = 912;
        fx->session.CurrentUserCode = user;
        fx->session.HostedKey = QByteArray("u c x 127.0.0.1 secret").toBase64();
        fx->session.AutoDir = fx->appPath + "下载";
        if (autoDirExists)
            QDir().mkpath(fx->session.AutoDir);
        std::unique_ptr<ScriptedPeer> peer;
        if (!sizeLine.isEmpty()) {
            peer = std::make_unique<ScriptedPeer>([sizeLine](ScriptedPeer &p, QTcpSocket &s) {
                p.challenge(s, "secret");
                ScriptedPeer::send(s, sizeLine);
                if (sizeLine.startsWith('5') && p.readLine(s) == "0")
                    ScriptedPeer::send(s, "hello");
                p.readLine(s);
            });
            peer->startListening();
            commands->setServicePort(peer->port);
        }

        TfrmClose w(*commands);
        w.backupAndClose();
        if (peer) {
            peer->wait();
            // The server is always told that the exchange is over.
            QCOMPARE(peer->lines.last(), QByteArray("END\r\n"));
        }
        QCOMPARE(fx->prompter.texts(), QStringList{message});
        QVERIFY(w.FisClose());
        QVERIFY(filesIn(fx->session.AutoDir).isEmpty());
        QVERIFY(w.findChild<QProgressBar *>("pbDown")->isHidden());
    }

    // The backup runs on a worker thread while a progress window with a cancel button shows; the
    // window closes itself when the work is done, and the backup is complete.
    void backupShowsProgressWindow()
    {
        // The handler below fills these in. They start with values that fail the checks, so a
        // progress window that never appears is noticed.
        QString label;
        bool cancellable = false;
        bool closedByWork = false;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            auto *progress = qobject_cast<QProgressDialog *>(&dialog);
            // Some other dialog is answered with 0, which is Rejected, and the empty label then
            // fails the test.
            if (!progress)
                return 0;
            label = progress->labelText();
            cancellable = progress->findChild<QPushButton *>() != nullptr;
            // Waiting processes events, so the worker's completion can reach this thread and close
            // the window. If that does not happen within 60 seconds, the flag stays false.
            closedByWork =
                QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 60000);
            return dialog.result();
        });
        const QString backup = backupNow("进度");
        QCOMPARE(label, QStringLiteral("正在备份当前账套……"));
        QVERIFY(cancellable);
        QVERIFY(closedByWork);
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("已成功备份当前账套。"));
        QByteArray content = readAll(backup);
        QVERIFY(UnpackStream(content));
        // The unpacked backup must be as long as the account-set file itself, so no part was cut
        // off when the window closed.
        QCOMPARE(content.size(), QFileInfo(dataDir() + "/默认账套.FDB").size());
    }

    // The restore unpacks on a worker thread behind the same progress window; once the window has
    // closed itself the account set is the backed-up file byte for byte.
    void restoreShowsProgressWindow()
    {
        addEmployee("甲");
        const QString backup = backupNow("恢复");
        QByteArray backedUp = readAll(backup);
        QVERIFY(UnpackStream(backedUp));
        addEmployee("乙");
        fx->prompter.clear();

        QString label;
        bool cancellable = false;
        bool closedByWork = false;
        QByteArray restored;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            auto *progress = qobject_cast<QProgressDialog *>(&dialog);
            if (!progress)
                return 0;
            label = progress->labelText();
            cancellable = progress->findChild<QPushButton *>() != nullptr;
            closedByWork =
                QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 60000);
            // Read before the program opens the account set again.
            restored = readAll(dataDir() + "/默认账套.FDB");
            return dialog.result();
        });
        fx->prompter.fileNames.enqueue(backup);
        commands->mmRest();
        QCOMPARE(label, QStringLiteral("正在恢复账套……"));
        QVERIFY(cancellable);
        QVERIFY(closedByWork);
        QVERIFY(!restoredSafetyCopy().isEmpty());
        QCOMPARE(restored.size(), backedUp.size());
        // The restore opens the file to check it, so the engine moves on its own counters: the
        // header page and the transaction inventory. Every other page is the backup's.
        constexpr qsizetype page = 16384;
        constexpr char headerPage = 1, transactionInventory = 3;
        QStringList differing;
        for (qsizetype at = 0; at < restored.size(); at += page) {
            const char type = restored.at(at);
            if (restored.mid(at, page) != backedUp.mid(at, page) && type != headerPage &&
                type != transactionInventory)
                differing << QString::number(at / page);
        }
        QCOMPARE(differing, QStringList());
        QCOMPARE(employees(), QStringList{"甲"});
        verifyDataFolderClean();
    }
};

// Supplies main() with a QApplication, needed for the exit and progress windows; the moc output
// for the class above is included after it.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
