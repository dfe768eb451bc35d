#include "AppError.h"
#include "FirebirdConnection.h"
#include "LeftoverCleanupService.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
void touch(const QString &path, const QByteArray &data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// Runs `body` with the engine's environment as a fresh process would see it, and restores it.
template <class Body>
void withEnvironment(const QByteArray &runtime, const QByteArray &tmp, Body body)
{
    const QByteArray lock = qgetenv("FIREBIRD_LOCK");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qunsetenv("FIREBIRD_LOCK");
    runtime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmp);
    body();
    qputenv("FIREBIRD_LOCK", lock);
    oldRuntime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", oldRuntime);
    oldTmp.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmp);
}
} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the program's own names go, only when nothing holds them, and never the last name of
    // an account set's file.
    void startRemovesWhatAKilledRunLeft()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + QLatin1Char('/');
        const QString data = app + "data/";
        const QString backup = app + "Backup/";
        const QString autoDir = dir.path() + "/auto";
        touch(data + "公司A.FDB", "the set");
        touch(data + "公司B.FDB", "the set B");
        touch(data + "MUTILDB.FDB");
        // A restore stopped before its swap: the kept name is a second link to the set.
        QVERIFY(::link(QFile::encodeName(data + "公司A.FDB").constData(),
                       QFile::encodeName(data + "公司A_20240305140709.replaced.bak").constData()) ==
                0);
        // The set of this one is gone: its kept copy is all there is, so it stays.
        touch(data + "公司C_20240305140709.replaced.bak", "only copy of C");
        touch(data + ".qcsale-restore-AbC123.FDB");
        touch(data + ".qcsale-copy-Zx81Qp");
        touch(backup + ".qcsale-copy-999999999-b1-7.FDB");
        touch(autoDir + "/.qcsale-copy-999999998-2024-03-05 14_07_09.FDB");
        // Copies of this process's own backups at work, held open or not, and the user's files.
        touch(backup + QStringLiteral(".qcsale-copy-%1-mine.FDB").arg(::getpid()));
        touch(backup + ".qcsale-copy-held");
        QFile held(backup + ".qcsale-copy-held");
        QVERIFY(held.open(QIODevice::ReadOnly));
        touch(backup + "我的备份.FDB");
        touch(backup + "2024-03-05 14_07_09.fbz");
        touch(data + "notes.replaced.bak");

        const QStringList removed = LeftoverCleanupService::run(app, autoDir);
        QStringList names;
        for (const QString &p : removed)
            names << QFileInfo(p).fileName();
        names.sort();
        QCOMPARE(names,
                 (QStringList{".qcsale-copy-999999998-2024-03-05 14_07_09.FDB",
                              ".qcsale-copy-999999999-b1-7.FDB", ".qcsale-copy-Zx81Qp",
                              ".qcsale-restore-AbC123.FDB", "公司A_20240305140709.replaced.bak"}));
        QFile set(data + "公司A.FDB");
        QVERIFY(set.open(QIODevice::ReadOnly));
        QCOMPARE(set.readAll(), QByteArray("the set"));
        for (const QString &kept :
             {data + "公司C_20240305140709.replaced.bak", data + "notes.replaced.bak",
              backup + ".qcsale-copy-held", backup + "我的备份.FDB",
              backup + "2024-03-05 14_07_09.fbz",
              backup + QStringLiteral(".qcsale-copy-%1-mine.FDB").arg(::getpid())})
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
        held.close();
        QCOMPARE(LeftoverCleanupService::run(app, autoDir).size(), 1);
    }

    // The embedded engine's lock folder: the user's runtime folder when there is one; in the
    // shared temporary folder only a private folder of this user is taken.
    void lockFolderIsTheUsersOwn()
    {
        QTemporaryDir runtime, tmp;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        withEnvironment(runtime.path().toLocal8Bit(), tmp.path().toLocal8Bit(), [&] {
            FirebirdConnection::prepareEnvironment();
            QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), runtime.path() + "/qcsale-firebird");
            struct stat st = {};
            QCOMPARE(::lstat(qgetenv("FIREBIRD_LOCK").constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        });

        const QString shared = tmp.path() + QStringLiteral("/qcsale-firebird-%1").arg(::getuid());
        // A folder made by an earlier version with the usual mode is made private.
        QVERIFY(QDir().mkpath(shared));
        QFile::setPermissions(shared, QFileDevice::Permissions(0x7777));
        withEnvironment(QByteArray(), tmp.path().toLocal8Bit(), [&] {
            FirebirdConnection::prepareEnvironment();
            QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), shared);
            struct stat st = {};
            QCOMPARE(::lstat(QFile::encodeName(shared).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        });

        // Someone else's folder put there first (a link to one stands for it here) is refused.
        QVERIFY(QDir(shared).removeRecursively());
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), shared));
        withEnvironment(QByteArray(), tmp.path().toLocal8Bit(), [&] {
            try {
                FirebirdConnection::prepareEnvironment();
                QFAIL("a foreign lock folder was taken");
            } catch (const AppError &e) {
                QVERIFY2(e.detail().contains(shared), qPrintable(e.detail()));
            }
            QVERIFY(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"));
        });
    }
};

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
