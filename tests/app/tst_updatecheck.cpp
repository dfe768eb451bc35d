/*
 * Runs CheckForUpdate on configuration files laid out in a temporary folder and checks both its
 * answer and what it starts. Each row gives the text of a downloaded and an installed file. The
 * two functions handed to UpdateCheck only record the launches and add up the pauses, so no
 * program starts and no time passes.
 */
#include "UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private:
    static void write(const QString &path, const QByteArray &text)
    {
        // Opening a QFile for writing does not create folders, and UpdataTmp does not exist yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    void decides_data()
    {
        QTest::addColumn<QByteArray>("downloaded"); // empty: no file
        QTest::addColumn<QByteArray>("installed");  // empty: no file
        QTest::addColumn<bool>("update");
        const QByteArray current = "[qcxsshd]\nfile1=a.exe|1.0\nfile2=b.dll|2.0\n";
        QTest::newRow("no download") << QByteArray() << current << false;
        QTest::newRow("flag 0, sections differ")
            << QByteArray("[info]\nifupdata2=0\n[qcxsshd]\nfile1=a.exe|9.9\n") << current << false;
        QTest::newRow("only letter case differs")
            << QByteArray("[info]\nifupdata2=1\n[QCXSSHD]\nFILE1=A.EXE|1.0\n") << current << false;
        // Only lines that the download has and the installed file lacks count, so dropping file1
        // is no update.
        QTest::newRow("lacks lines, adds none")
            << QByteArray("[info]\nifupdata2=1\n[qcxsshd]\nfile2=b.dll|2.0\n") << current << false;
        QTest::newRow("empty new section")
            << QByteArray("[info]\nifupdata2=1\n[qcxsshd]\n") << current << false;
        QTest::newRow("new line") << QByteArray("[info]\nifupdata2=1\n[qcxsshd]\nfile1=a.exe|1.1\n")
                                  << current << true;
        QTest::newRow("no installed configuration")
            << QByteArray("[info]\nifupdata2=1\n") << QByteArray() << true;
    }
    void decides()
    {
        QFETCH(QByteArray, downloaded);
        QFETCH(QByteArray, installed);
        QFETCH(bool, update);
        QTemporaryDir dir;
        const QString appPath = dir.path() + QLatin1Char('/');
        if (!downloaded.isEmpty())
            write(appPath + "UpdataTmp/UpConfig.ini", downloaded);
        if (!installed.isEmpty())
            write(appPath + "UpConfig.ini", installed);

        QStringList calls;
        int slept = 0;
        UpdateCheck check(
            appPath,
            [&](const QString &program, const QStringList &args, bool shown) {
                // QCOMPARE returns from the lambda alone; a wrong program path also leaves the
                // call out of the list.
                QCOMPARE(program, appPath + "qcUpdataApp");
                calls << args.join(' ') + (shown ? "+shown" : "+hidden");
            },
            [&](int ms) { slept += ms; });
        QCOMPARE(check.CheckForUpdate("qcxsshd"), update);
        QCOMPARE(slept, 200);
        QStringList expected{"down+hidden"};
        // The hidden download start comes first in every row; the section's own start follows only
        // on an update.
        if (update)
            expected << "qcxsshd+shown";
        QCOMPARE(calls, expected);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
