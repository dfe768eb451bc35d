#include "AppFixture.h"
#include "DialogPrompter.h"
#include "FirebirdConnection.h"
#include "ShutdownSignals.h"
#include "StartUp.h"
#include "Tdm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
// The program as the user runs it, from the account set on: the real data module, main window
// and home page, its own signal handling and its own end. Only the two windows that wait for the
// user (account set and login) are answered here. Prints "ready" once the home page is up; with
// a question, once the home page waits for the answer to a question box.
int runProgram(int argc, char **argv, const QString &appPath, const QString &accountSet,
               bool question)
{
    QApplication app(argc, argv);
    StartUp::applyAppearance(app);
    DialogPrompter prompter;
    ShutdownSignals shutdownSignals;
    {
        StartUp startUp(prompter, appPath, appPath + QStringLiteral("MainApp.lock"));
        StartUp::Steps &s = startUp.steps();
        s.screenSize = [] { return QSize(1280, 800); };
        s.selectAccountSet = [&accountSet](Session &session, Settings &) {
            session.CurrentDBName = accountSet;
            return true;
        };
        s.checkForUpdate = [](const QString &) { return false; };
        s.login = [](Tdm &dm) {
            dm.session().CurrentUserName = QStringLiteral("admin");
            return true;
        };
        const auto mainWindow = s.mainWindow;
        s.mainWindow = [mainWindow, question, &prompter](Tdm &dm) {
            QTimer::singleShot(0, [question, &prompter] {
                // With a question, its own event loop prints the line: the signal then arrives
                // while the box waits for the answer.
                QTimer::singleShot(0, [] {
                    std::fputs("ready\n", stdout);
                    std::fflush(stdout);
                });
                if (question)
                    prompter.AskYesNo(QStringLiteral("是否保存当前单据？"));
            });
            return mainWindow(dm);
        };
        startUp.run();
    }
    FirebirdConnection::shutdownEngine();
    return 0;
}
} // namespace

class TstTermination : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A logout or a system shutdown sends SIGTERM to the running program. It must close the
    // account set and end by itself within the two seconds a session manager allows, and the
    // account set must open cleanly afterwards.
    void sigtermEndsTheRunningProgram_data()
    {
        QTest::addColumn<bool>("question");
        QTest::newRow("home page") << false;
        QTest::newRow("question box open") << true;
    }

    void sigtermEndsTheRunningProgram()
    {
        QFETCH(bool, question);
        AppFixture fx;
        const QString accountSet = fx.session.CurrentDBName;
        QVERIFY(!accountSet.isEmpty());

        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--run-program"), fx.appPath, accountSet,
                       question ? QStringLiteral("question") : QStringLiteral("home")});
        QVERIFY(program.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        QByteArray out;
        while (!out.contains("ready") && program.state() == QProcess::Running &&
               waited.elapsed() < 60000) {
            program.waitForReadyRead(200);
            out += program.readAllStandardOutput();
        }
        QVERIFY2(out.contains("ready"), program.readAllStandardError().constData());
        // Let the home page settle into its event loop.
        QTest::qWait(300);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        const bool ended = program.waitForFinished(10000);
        const qint64 took = clock.elapsed();
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        const QByteArray err = program.readAllStandardError();
        QVERIFY2(ended, err.constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        qInfo("The program ended %lld ms after SIGTERM.", static_cast<long long>(took));
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QVERIFY(err.contains("Termination requested"));

        // The account set was left closed: it opens and answers again.
        {
            Tdm dm(fx.session, *fx.settings);
            QVERIFY2(dm.DataModuleCreate(), qPrintable(dm.lastError().fullText()));
            QSqlQuery query(QSqlDatabase::database(Tdm::ConnectionName));
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 1);
        }
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--run-program") == 0)
        return runProgram(1, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          std::strcmp(argv[4], "question") == 0);
    QApplication app(argc, argv);
    TstTermination test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_termination.moc"
