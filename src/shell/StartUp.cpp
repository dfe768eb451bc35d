#include "StartUp.h"

#include "AppError.h"
#include "DataFolder.h"
#include "DataModuleWindows.h"
#include "DialogPrompter.h"
#include "FirebirdConnection.h"
#include "GuardedApplication.h"
#include "InstallationFiles.h"
#include "InstanceBeacon.h"
#include "LeftoverCleanupService.h"
#include "ProcessLocale.h"
#include "ProgramCommands.h"
#include "Session.h"
#include "Settings.h"
#include "ShutdownSignals.h"
#include "Tdm.h"
#include "TfrmLogin.h"
#include "TfrmMain.h"
#include "TfrmSelectDB.h"
#include "TfrmUI.h"
#include "UpdateCheck.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QToolTip>
#include <QTranslator>

#include <cstdio>
#include <cstring>

void StartUp::applyAppearance(QApplication &app)
{
    app.setApplicationName(QStringLiteral("qcsale"));
    app.setApplicationDisplayName(QStringLiteral("栖川销售送货单软件"));
    app.setApplicationVersion(QStringLiteral(QCSALE_VERSION));
    // The desktop entry and icon of the installed program.
    QGuiApplication::setDesktopFileName(StartUp::DesktopId);
    const QIcon icon = QIcon::fromTheme(StartUp::DesktopId);
    // A theme without this entry yields a null icon; the window icon is then left as it was.
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    // Hints are drawn in red.
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(tip);
    // Dates and times are always shown and read as "yyyy-mm-dd" and "hh:mm:ss" (see
    // DateFormats); the locale gives Chinese names of days and months in date pickers.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt's own texts (file dialogs, context menus of edit fields) in Chinese too.
    auto *translator = new QTranslator(&app);
    // If the translation file can't be loaded, the translator isn't installed and Qt's texts keep
    // their built-in English.
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // The desktop's own file and folder choosers follow the desktop's language, which may not be
    // Chinese; Qt's choosers use the translations above and the Chinese dates.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

const QString StartUp::DesktopId = QStringLiteral("cn.qcsoft.qcsale");

// The prompter is kept by reference and must outlive this object. The steps are filled here, so a
// caller can still replace single ones through steps() before run().
StartUp::StartUp(Prompter &prompter, const QString &appPath, const QString &lockFilePath)
    : m_prompter(prompter), m_appPath(appPath), m_lockFilePath(lockFilePath)
{
    useProgramWindows();
}

QString StartUp::defaultLockFilePath()
{
    // An empty result means that Qt has no runtime folder to offer; the temporary folder takes its
    // place.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // QLockFile doesn't create missing folders, so without this the tryLock() in run() would fail.
    QDir().mkpath(dir);
    return dir + QStringLiteral("/MainApp.lock");
}

void StartUp::useProgramWindows()
{
    Prompter &prompter = m_prompter;
    m_steps.screenSize = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize(1024, 768);
    };
    m_steps.selectAccountSet = [&prompter](Session &session, Settings &settings) {
        if (session.DBType == 326 && InstallationFiles::missing(session.AppPath)) {
            try {
                WaitScope wait(prompter, QStringLiteral("正在建立账套文件，请稍后......"));
                InstallationFiles::ensure(session.AppPath, settings.defaultPassword());
            } catch (const AppError &e) {
                prompter.ShowError(QStringLiteral("建立账套文件失败。") + e.fullText());
                return false;
            }
        }
        TfrmSelectDB select(session, settings, prompter);
        if (!select.prepare())
            return false;
        prompter.runDialog(select);
        return select.CanLogin();
    };
    m_steps.createDataModule = [&prompter](Tdm &dm) {
        if (DataModuleWindows::open(dm, prompter))
            return true;
        // In the server modes the user may correct the settings for the next start.
        TfrmSelectDB::showConfigWindow(dm.session().DBType, dm.settings(), prompter);
        return false;
    };
    m_steps.checkForUpdate = [](const QString &programPath) {
        return UpdateCheck(programPath).CheckForUpdate(QStringLiteral("qcxsshd"));
    };
    m_steps.login = [&prompter](Tdm &dm) {
        TfrmLogin login(dm, dm.session(), dm.settings(), prompter);
        prompter.runDialog(login);
        return login.CanLogin();
    };
    m_steps.mainWindow = [&prompter](Tdm &dm) {
        TfrmMain main(dm, prompter);
        ProgramCommands::install(main, dm, prompter);
        main.ShowMPIForm(QStringLiteral("TfrmUI"), [&main, &dm, &prompter] {
            auto *home = new TfrmUI(main, dm, prompter);
            ProgramCommands::installHomePage(*home, main, dm, prompter);
            return home;
        });
        // Without a window manager "maximised" means nothing: take the screen's free area too.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            main.setGeometry(screen->availableGeometry());
        main.showMaximized();
        QApplication::exec();
        return main.restartRequested();
    };
}

int StartUp::run()
{
    QLockFile instance(m_lockFilePath);
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) {
        // The running instance brings its window forward; only one that cannot be reached
        // leaves the user with the message.
        if (!InstanceBeacon::askToRaise(m_lockFilePath))
            m_prompter.ShowInfo(QStringLiteral("应用程序已经运行。 "), QStringLiteral("友情提示"));
        return 0;
    }
    InstanceBeacon beacon;
    if (beacon.listen(m_lockFilePath))
        QObject::connect(&beacon, &InstanceBeacon::raiseRequested, &beacon,
                         &InstanceBeacon::raiseActiveWindow);

    const QSize screen = m_steps.screenSize();
    if (screen.width() < 1024 || screen.height() < 768)
        m_prompter.ShowInfo(
            QStringLiteral("您的显示器分辨率较小,为了软件显示效果更佳，建议使用高于该"
                           "分辨率的显示器"),
            QStringLiteral("友情提示"));

    Session session;
    session.AppPath = m_appPath;
    Settings settings(m_appPath);
    // What a run killed in a backup or a restore left behind, now that this is the only instance.
    LeftoverCleanupService::run(m_appPath, settings.readString(Settings::Key::AutoDir));
    session.DBType = 326;
    if (settings.sectionExists(QStringLiteral("SysSet")))
        session.DBType = settings.readInteger(Settings::Key::DBType);

    if (!m_steps.selectAccountSet(session, settings))
        return 0;
    Tdm dm(session, settings);
    if (!m_steps.createDataModule(dm))
        return 0;
    // The engine's first connection put its own termination handlers in place.
    ShutdownSignals::install();
    if (ShutdownSignals::received() || m_steps.checkForUpdate(DataFolder::programFolder()))
        return 0;
    if (!m_steps.login(dm) || ShutdownSignals::received())
        return 0;
    ShutdownSignals::install();
    m_restart = m_steps.mainWindow(dm);
    return 0;
}

int StartUp::prepareDataOnly(int argc, char **argv)
{
    // A core application needs no display, so this mode also works from an installer or a plain
    // console.
    QCoreApplication app(argc, argv);
    const QString program = DataFolder::programFolder();
    const QString data = DataFolder::current();
    try {
        if (data != program)
            InstallationFiles::prepareDataFolder(data, DataFolder::shippedFolder(program));
        const Settings settings(data);
        InstallationFiles::ensure(data, settings.defaultPassword());
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", e.fullText().toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "%s\n", data.toUtf8().constData());
    return 0;
}

const char *StartUp::helpText()
{
    return "用法：qcsale [选项]\n"
           "栖川销售送货单软件：开销售送货单、登记收款、打印单据和条码标签、对账统计。\n"
           "\n"
           "选项：\n"
           "  -h, --help     显示本说明后退出\n"
           "  --version      显示版本号后退出\n"
           "  --init-data    只建立数据文件夹、账套模板、账套管理文件和默认账套，\n"
           "                 显示数据文件夹后退出（不显示窗口）\n"
           "\n"
           "安装的程序把账套、设置文件 SysSet.ini、备份和表格布局保存在\n"
           "$XDG_DATA_HOME/qcsale/（通常是 ~/.local/share/qcsale/）。\n"
           "详见 man qcsale。\n";
}

int StartUp::main(int argc, char **argv)
{
    // Chinese file names need a UTF-8 character type, whatever the session's locale.
    ProcessLocale::ensureUtf8();
    // Answered before any application object exists: no display is needed, none is opened.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(helpText(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("qcsale " QCSALE_VERSION "\n", stdout);
            return 0;
        }
    }
    bool platformGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--init-data") == 0)
            return prepareDataOnly(argc, argv);
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platformGiven = true;
    }
    // Without a display Qt would end the process with an abort and a core dump.
    if (!platformGiven && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("qcsale：没有图形显示（DISPLAY 和 WAYLAND_DISPLAY 都未设置），无法显示窗口。\n"
                   "命令行选项见 qcsale --help。\n",
                   stderr);
        return 1;
    }
    GuardedApplication app(argc, argv);
    applyAppearance(app);
    DialogPrompter prompter;
    app.setPrompter(&prompter);
    const QString program = DataFolder::programFolder();
    const QString data = DataFolder::current();
    if (data != program) {
        try {
            InstallationFiles::prepareDataFolder(data, DataFolder::shippedFolder(program));
        } catch (const AppError &e) {
            prompter.ShowError(e.fullText());
            app.setPrompter(nullptr);
            return 1;
        }
    }
    ShutdownSignals shutdownSignals;
    bool restart = false;
    {
        StartUp startUp(prompter, data, defaultLockFilePath());
        startUp.run();
        restart = startUp.restartRequested();
    }
    // Every window and the data module are gone: what is still open closes now, and the engine
    // ends while the application object lives, not in the library's exit handler.
    FirebirdConnection::shutdownEngine();
    app.setPrompter(nullptr);
    // The single-instance lock and the connection are released by now: the new process may
    // take them.
    if (restart)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    return 0;
}
