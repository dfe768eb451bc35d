/*
 * Runs the start sequence in a fixed order: instance lock, appearance, screen hint, session and
 * settings, local database files, account-set choice, data module, update check. The steps share
 * one Session, which carries the program folder and the connection mode, so both are filled in
 * before the windows and the data module use them. A step that fails or is cancelled ends the run;
 * exit code 1 is used only when the local files cannot be created.
 */
#include "StartUp.h"

#include "AppError.h"
#include "DialogPrompter.h"
#include "InstallationFiles.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmNetConfig.h"
#include "TfrmSelectDB.h"
#include "TfrmYunConfig.h"
#include "UpdateCheck.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>
#include <QToolTip>

namespace {
QString lockFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + QStringLiteral("/MainApp.lock");
}

void applyAppearance(QApplication &app)
{
    app.setApplicationName(QStringLiteral("qcsale"));
    app.setApplicationDisplayName(QStringLiteral("栖川销售送货单软件"));
    app.setApplicationVersion(QStringLiteral(QCSALE_VERSION));
    // Hints are drawn in red.
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(tip);
    // Dates and times are always shown and read as "yyyy-mm-dd" and "hh:mm:ss" (see
    // DateFormats); the locale gives Chinese names of days and months in date pickers.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}
} // namespace

int StartUp::run(int argc, char **argv)
{
    QApplication app(argc, argv);
    DialogPrompter prompter;

    QLockFile instance(lockFilePath());
    // Zero switches off expiry by age, so a program left open for days still holds its lock.
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) {
        prompter.ShowInfo(QStringLiteral("应用程序已经运行。 "), QStringLiteral("友情提示"));
        return 0;
    }
    applyAppearance(app);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        if (size.width() < 1024 || size.height() < 768)
            prompter.ShowInfo(
                QStringLiteral("您的显示器分辨率较小,为了软件显示效果更佳，建议使用高于该"
                               "分辨率的显示器"),
                QStringLiteral("友情提示"));
    }

    Session session;
    session.AppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    Settings settings(session.AppPath);
    // Mode 326 stays in force when the settings have no SysSet section.
    session.DBType = 326;
    if (settings.sectionExists(QStringLiteral("SysSet")))
        session.DBType = settings.readInteger(Settings::Key::DBType);

    if (session.DBType == 326 && InstallationFiles::missing(session.AppPath)) {
        try {
            // The wait scope ends before the handler below runs, so the error is not shown while
            // the wait notice is still active.
            WaitScope wait(prompter, QStringLiteral("正在建立账套文件，请稍后......"));
            InstallationFiles::ensure(session.AppPath, settings.defaultPassword());
        } catch (const AppError &e) {
            prompter.ShowError(QStringLiteral("建立账套文件失败。") + e.fullText());
            return 1;
        }
    }

    {
        // The block destroys the selection window before the data module is built from the
        // session.
        TfrmSelectDB select(session, settings, prompter);
        if (!select.prepare())
            return 0;
        // The result of exec() is not used; CanLogin() alone decides whether the start goes on.
        select.exec();
        if (!select.CanLogin())
            return 0;
    }

    Tdm dm(session, settings, prompter);
    if (!dm.DataModuleCreate()) {
        // In the server modes the user may correct the settings for the next start.
        if (session.DBType == 929) {
            TfrmNetConfig config(settings, prompter);
            config.exec();
        } else if (session.DBType == 912) {
            TfrmYunConfig config(settings, prompter);
            config.exec();
        }
        return 0;
    }

    if (UpdateCheck(session.AppPath).CheckForUpdate(QStringLiteral("qcxsshd")))
        return 0;

    // The login window and the main window follow here.
    return 0;
}
