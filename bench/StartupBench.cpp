// One start of the program's first window, for the start-up benchmark. Mode "app": the
// account-set window with its list loaded, as the program starts it. Mode "bare": a plain Qt
// window plus one attach to the same database, the floor any start-up pays. Both exit as soon as
// their window has painted.
#include "FirebirdConnection.h"
#include "InstallationFiles.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"
#include "TfrmSelectDB.h"

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// Quits the application after the watched window's first paint.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup-bench app|bare|setup <install folder>\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString appPath = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    if (mode == QStringLiteral("setup")) {
        InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
        return 0;
    }

    FirstPaint firstPaint;
    std::unique_ptr<QWidget> window;
    Session session;
    session.AppPath = appPath;
    Settings settings(appPath);
    ScriptedPrompter prompter;
    if (mode == QStringLiteral("app")) {
        auto select = std::make_unique<TfrmSelectDB>(session, settings, prompter);
        if (!select->prepare())
            return 1;
        window = std::move(select);
    } else {
        FirebirdTarget target;
        target.database = appPath + QStringLiteral("data/MUTILDB.FDB");
        QSqlDatabase db = FirebirdConnection::open(QStringLiteral("bare"), target);
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
        window = std::make_unique<QLabel>(QStringLiteral("账套文件管理"));
        window->resize(640, 380);
    }
    window->installEventFilter(&firstPaint);
    window->show();
    return app.exec();
}
