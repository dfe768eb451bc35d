#include "AccountSetService.h"
#include "AppFixture.h"
#include "BackupService.h"
#include "ProcessLocale.h"
#include "Tdm.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <cstdlib>

// Run with LANG=C and LC_ALL=C, as under cron, ssh, systemd or a kiosk session: the programs make
// their character type UTF-8 first thing, and then every Chinese file name works.
class TestAnyLocale : public QObject
{
    Q_OBJECT

public:
    static inline bool startedUtf8 = true;

private Q_SLOTS:
    void startsWithoutUtf8() { QVERIFY2(!startedUtf8, "run this test with LANG=C LC_ALL=C"); }

    void characterTypeIsUtf8ForTheEngineToo()
    {
        // The Firebird client reads the environment's locale, not the process's.
        QVERIFY(ProcessLocale::environmentIsUtf8());
        QVERIFY(qEnvironmentVariableIsEmpty("LC_ALL"));
        // Only the character type moved: messages and numbers keep what the user set.
        QCOMPARE(qgetenv("LC_MESSAGES"), QByteArray("C"));
        QCOMPARE(qgetenv("LC_NUMERIC"), QByteArray("C"));
    }

    void entersCreatesAndBacksUpChineseSets()
    {
        AppFixture fx;
        {
            Tdm dm(fx.session, *fx.settings);
            QVERIFY2(dm.DataModuleCreate(), qPrintable(fx.prompter.lastText()));
            QSqlQuery q = dm.exec("SELECT COUNT(*) FROM ZLUSERINFO");
            QVERIFY(q.next());
        }

        AccountSetService sets(fx.appPath);
        sets.connectLocal();
        const QString name = QStringLiteral("华东分店");
        QVERIFY(sets.create(name, QStringLiteral("新开的店"), QStringLiteral("masterkey")));
        QVERIFY(sets.registeredNames().contains(name));
        sets.disconnect();

        fx.session.CurrentDBName = name;
        Tdm dm(fx.session, *fx.settings);
        QVERIFY2(dm.DataModuleCreate(), qPrintable(fx.prompter.lastText()));
        BackupService backups(dm);
        QCOMPARE(backups.accountSetPath(), sets.accountSetPath(name));
        const QString chosen = fx.appPath + QStringLiteral("Backup/华东分店备份");
        QVERIFY(QDir().mkpath(fx.appPath + QStringLiteral("Backup")));
        const BackupOutcome outcome = backups.backupTo(chosen);
        QVERIFY2(outcome.succeeded, qPrintable(outcome.text));
        QVERIFY(QFileInfo(BackupService::manualNames(chosen).backup).size() > 0);
        backups.reopenConnection();
        QVERIFY(dm.exec("SELECT COUNT(*) FROM ZLUSERINFO").next());
    }
};

int main(int argc, char **argv)
{
    TestAnyLocale::startedUtf8 = ProcessLocale::environmentIsUtf8();
    ProcessLocale::ensureUtf8();
    QApplication app(argc, argv);
    TestAnyLocale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_anylocale.moc"
