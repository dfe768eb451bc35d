/*
 * Checks where the program looks for its data and how a user's data folder is first filled. Each
 * test builds a small folder tree in its own temporary folder, calls the static functions under
 * test with paths into that tree and compares the answers or the files left on disk. One table of
 * folder layouts drives the choice of data folder, the shipped folder and the path of the .xls
 * reader together, so the three have to agree on what counts as installed. The tests share no
 * state; the one that changes an environment variable puts it back.
 */
#include "AppError.h"
#include "DataFolder.h"
#include "InstallationFiles.h"
#include "XlsWorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
// Makes the parent folders first, because QFile::open does not create them. The file is closed
// when it leaves scope, so the content is on disk before the caller goes on. A failed QVERIFY
// marks the test as failed but returns from this helper, not from its caller.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened gives the same result as an empty one, so callers compare with a
// text that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choose_data();
    void choose();
    void unwritableProgramFolder();
    void userFolderFollowsXdg();
    void prepareCopiesShippedWorkbooksOnce();
};

void TestDataFolder::choose_data()
{
    QTest::addColumn<QString>("program");     // relative to the scratch folder
    QTest::addColumn<QStringList>("folders"); // made in the scratch folder
    QTest::addColumn<bool>("hasUserFolder");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("expectUser");

    QTest::newRow("own folder") << "qcsale" << QStringList{"qcsale"} << true << false << false;
    QTest::newRow("build tree bin")
        << "build/bin" << QStringList{"build/bin"} << true << false << false;
    QTest::newRow("installed under a prefix")
        << "usr/bin" << QStringList{"usr/bin", "usr/share/qcsale"} << true << true << true;
    // Differs from the row above in the program's folder alone: the shared folder is there, yet a
    // program outside bin does not count as installed.
    QTest::newRow("shared folder but not in bin")
        << "usr/lib" << QStringList{"usr/lib", "usr/share/qcsale"} << true << false << false;
    // Being installed is not enough to leave the program's folder; without a user folder to go to,
    // choose() falls back to it.
    QTest::newRow("installed, no user data location")
        << "usr/bin" << QStringList{"usr/bin", "usr/share/qcsale"} << false << true << false;
}

void TestDataFolder::choose()
{
    QFETCH(QString, program);
    QFETCH(QStringList, folders);
    QFETCH(bool, hasUserFolder);
    QFETCH(bool, installed);
    QFETCH(bool, expectUser);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    for (const QString &folder : folders)
        QVERIFY(QDir(scratch.path()).mkpath(folder));
    const QString programFolder = scratch.filePath(program); // no trailing slash on purpose
    // This folder is never created here, so choose() has to return it without needing it to exist.
    // The null string stands for a system that names no user data location.
    const QString user =
        hasUserFolder ? scratch.filePath(QStringLiteral("home/.local/share/qcsale/")) : QString();

    const QString chosen = DataFolder::choose(programFolder, user);
    // Folders come back with a closing slash even though the input had none, so callers can append
    // a file name directly.
    QCOMPARE(chosen, expectUser ? user : programFolder + QLatin1Char('/'));
    QCOMPARE(DataFolder::isInstalled(programFolder), installed);
    QCOMPARE(DataFolder::shippedFolder(programFolder),
             installed ? scratch.filePath(QStringLiteral("usr/share/qcsale/"))
                       : programFolder + QLatin1Char('/'));
    // The .xls reading helper is private to the installed program.
    QCOMPARE(XlsWorkbookReader::readerProgramFor(programFolder),
             installed ? scratch.filePath(QStringLiteral("usr/libexec/qcsale/qcsale-xlsread"))
                       : programFolder + QStringLiteral("/qcsale-xlsread"));
}

void TestDataFolder::unwritableProgramFolder()
{
    if (::geteuid() == 0)
        QSKIP("root may write into any folder");
    QTemporaryDir scratch;
    const QString program = scratch.filePath(QStringLiteral("readonly/"));
    QVERIFY(QDir().mkpath(program));
    // The owner may read and enter the folder but not write to it, which has to be enough to send
    // the data to the user's folder.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    const QString user = scratch.filePath(QStringLiteral("user/qcsale/"));
    QCOMPARE(DataFolder::choose(program, user), user);
    // Gives the write permission back before the temporary folder removes itself.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestDataFolder::userFolderFollowsXdg()
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString folder = DataFolder::userFolder();
    // Restored before the compare, since a failing QCOMPARE returns at once and would leave later
    // tests with the changed variable. A null value means it was not set at all, which differs
    // from set but empty.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(folder, home.path() + QStringLiteral("/qcsale/"));
}

void TestDataFolder::prepareCopiesShippedWorkbooksOnce()
{
    QTemporaryDir scratch;
    const QString shipped = scratch.filePath(QStringLiteral("usr/share/qcsale/"));
    writeFile(shipped + QStringLiteral("Excel/商品资料模板.xls"), "shipped products");
    writeFile(shipped + QStringLiteral("Excel/职员模板.xls"), "shipped employees");
    // A read-only source shows whether its permissions leak into the copy: the user has to be able
    // to edit the workbook.
    QFile::setPermissions(shipped + QStringLiteral("Excel/商品资料模板.xls"), QFile::ReadOwner);
    const QString data = scratch.filePath(QStringLiteral("home/qcsale/"));

    InstallationFiles::prepareDataFolder(data, shipped);
    QCOMPARE(readFile(data + QStringLiteral("Excel/商品资料模板.xls")), "shipped products");
    QVERIFY(QFileInfo(data + QStringLiteral("Excel/商品资料模板.xls")).isWritable());

    // The user's own changes survive the next start; a workbook they deleted comes back.
    writeFile(data + QStringLiteral("Excel/商品资料模板.xls"), "my columns");
    QVERIFY(QFile::remove(data + QStringLiteral("Excel/职员模板.xls")));
    InstallationFiles::prepareDataFolder(data, shipped);
    QCOMPARE(readFile(data + QStringLiteral("Excel/商品资料模板.xls")), "my columns");
    QCOMPARE(readFile(data + QStringLiteral("Excel/职员模板.xls")), "shipped employees");

    // Without shipped workbooks only the folder is made.
    const QString bare = scratch.filePath(QStringLiteral("bare/qcsale/"));
    InstallationFiles::prepareDataFolder(bare, scratch.filePath(QStringLiteral("nothing/")));
    QVERIFY(QDir(bare).exists());
    QVERIFY(!QDir(bare + QStringLiteral("Excel")).exists());

    // A data folder that cannot be made is reported.
    writeFile(scratch.filePath(QStringLiteral("file")), "x");
    // A regular file stands where a parent folder is needed, so creating the path fails for every
    // user, root included.
    QVERIFY_THROWS_EXCEPTION(AppError,
                             InstallationFiles::prepareDataFolder(
                                 scratch.filePath(QStringLiteral("file/qcsale/")), shipped));
}

// Needs no display, as the tests use no widgets. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
