// Renders every window of the shell into PNG files, so that a developer can look at them without
// clicking through the program: window-shots <output folder>.
#include "AccountSetConnection.h"
#include "AccountSetService.h"
#include "AppError.h"
#include "BackupCommands.h"
#include "EngineError.h"
#include "InstallationFiles.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmAbout.h"
#include "TfrmAddDB.h"
#include "TfrmClassSelect.h"
#include "TfrmClose.h"
#include "TfrmExcelToSp.h"
#include "TfrmGroup.h"
#include "TfrmInitSys.h"
#include "TfrmInputBox.h"
#include "TfrmLockSys.h"
#include "TfrmLogin.h"
#include "TfrmMain.h"
#include "TfrmModPWD.h"
#include "TfrmModWenTi.h"
#include "TfrmMsgDialog.h"
#include "TfrmNetConfig.h"
#include "TfrmProcess.h"
#include "TfrmSQL.h"
#include "TfrmSelectDB.h"
#include "TfrmStartTip.h"
#include "TfrmSysSet.h"
#include "TfrmUI.h"
#include "TfrmYunConfig.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Shows the window, lets its pending layout and paint events run, then writes the PNG. The caller
// must have brought the window into the wanted state beforehand. The window stays visible
// afterwards, so it can be changed and shot again under another name. The name comes without
// folder or extension and is printed that way.
void shoot(QWidget &w, const QString &folder, const QString &name)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    std::printf("%s\n", qPrintable(name));
}
} // namespace

// The order follows a user's way through the program: choosing an account set, connection settings
// and messages first, which need no data module; then login and the windows that work on an open
// account set; the main window last. The windows share one session, one settings object and one
// prompter, so a change to the session affects what is built after it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to a folder named shots under the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString appPath = dir.path() + QLatin1Char('/');
    InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
    Session session;
    session.AppPath = appPath;
    Settings settings(appPath);
    ScriptedPrompter prompter;

    {
        // The adding window works on the service of the selection window. Being declared second,
        // it is destroyed first, so the service outlives it.
        TfrmSelectDB select(session, settings, prompter);
        select.prepare();
        TfrmAddDB add(select.service(), prompter, settings.defaultPassword());
        shoot(add, out, QStringLiteral("TfrmAddDB"));
        // The set is created through the service and the list loaded again, so that the picture of
        // the selection window contains an entry.
        select.service().create(QStringLiteral("甲公司"), QStringLiteral("二〇二六年的账"),
                                QStringLiteral("masterkey"));
        select.LoadMultiDB();
        shoot(select, out, QStringLiteral("TfrmSelectDB"));
    }
    TfrmNetConfig net(settings, prompter);
    shoot(net, out, QStringLiteral("TfrmNetConfig"));
    net.toggleMore();
    // The window was already shown at its smaller size, so it is fitted to its content again after
    // the extra part is toggled.
    net.adjustSize();
    shoot(net, out, QStringLiteral("TfrmNetConfig-more"));
    TfrmYunConfig yun(settings, prompter);
    shoot(yun, out, QStringLiteral("TfrmYunConfig"));

    TfrmMsgDialog info;
    // This dialog is reduced to a close button; the question below is left with its default
    // buttons, so both forms are drawn.
    info.useCloseButtonOnly();
    info.prepare(QStringLiteral("友情提示"), QStringLiteral("建立账套成功。"));
    shoot(info, out, QStringLiteral("TfrmMsgDialog-info"));
    TfrmMsgDialog ask;
    ask.prepare(QStringLiteral("系统询问"),
                QStringLiteral("是否真的要删除当前选中的账套文件：[ 甲公司 ]"));
    shoot(ask, out, QStringLiteral("TfrmMsgDialog-ask"));
    // Errors: the program's message first, the engine's text on the detail line under it.
    const struct
    {
        // Becomes the end of the file name: "overflow" is saved as TfrmMsgDialog-overflow.png, so
        // the names must differ from each other and from info and ask.
        const char *name;
        // Built from a message and an engine text, or from a message alone as in the last two
        // entries, so the dialog is drawn with and without a detail line.
        AppError error;
    } errors[] = {
        {"overflow", AppError(QStringLiteral("保存失败：数值超出范围。"),
                              QStringLiteral("arithmetic exception, numeric overflow, or string "
                                             "truncation - Integer overflow.  The result of an "
                                             "integer operation caused the most significant bit "
                                             "of the result to carry."))},
        {"unreachable",
         AppError(QStringLiteral("连接到远程服务器失败。") +
                      EngineError::message(EngineErrorKind::ServerUnreachable),
                  QStringLiteral("Unable to complete network request to host \"192.168.1.5\". - "
                                 "Failed to establish a connection. - Connection refused"))},
        {"hostedkey",
         AppError(QStringLiteral("连接到远程服务器失败。") +
                      AccountSetConnection::hostedKeyRefusedMessage(),
                  QStringLiteral("Your user name and password are not defined. Ask your "
                                 "database administrator to set up a Firebird login."))},
        {"nosets", AppError(QStringLiteral("当前没有账套信息，不能进入系统。\n") +
                            AccountSetService::emptyListReason(912, QString()))},
        {"hostedbackup", AppError(TfrmMain::hostedBackupHint())},
    };
    for (const auto &e : errors) {
        // A new dialog for each error, so neither text nor size carries over from the one before.
        TfrmMsgDialog box;
        box.useCloseButtonOnly();
        box.prepare(QStringLiteral("错误提示"), e.error.fullText());
        shoot(box, out, QStringLiteral("TfrmMsgDialog-%1").arg(QLatin1String(e.name)));
    }
    TfrmProcess wait;
    wait.beginWait(QStringLiteral("正在载入账套，请稍后......"));
    shoot(wait, out, QStringLiteral("TfrmProcess"));
    TfrmInputBox input(QStringLiteral("账套密码"),
                       QStringLiteral("输入账套密码:(默认为 masterkey)"), true);
    shoot(input, out, QStringLiteral("TfrmInputBox"));

    // The windows after an account set was entered.
    session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
    // Opened only after the session names the account set. The windows below take this object, so
    // it is declared before them and outlives them.
    Tdm dm(session, settings);
    if (!dm.DataModuleCreate())
        return 1;
    // Drawn while the session has no operator yet, as at a real login. The windows after it are
    // built with admin as the current operator.
    TfrmLogin login(dm, session, settings, prompter);
    shoot(login, out, QStringLiteral("TfrmLogin"));
    session.CurrentUserCode = session.CurrentUserName = QStringLiteral("admin");
    TfrmModPWD modPwd(dm, session, prompter);
    shoot(modPwd, out, QStringLiteral("TfrmModPWD"));
    TfrmModWenTi modWenTi(dm, session, prompter);
    shoot(modWenTi, out, QStringLiteral("TfrmModWenTi"));
    TfrmLockSys lock(dm, session, prompter);
    shoot(lock, out, QStringLiteral("TfrmLockSys"));
    TfrmAbout about(settings.readString(Settings::Key::HomeURL), session.AppPath);
    shoot(about, out, QStringLiteral("TfrmAbout"));
    // The same window with a place given as third argument, saved under its own name beside the
    // plain one.
    TfrmAbout aboutLan(settings.readString(Settings::Key::HomeURL), session.AppPath,
                       TfrmAbout::accountSetPlace(929, QStringLiteral("192.168.1.5"),
                                                  QStringLiteral("/var/lib/qcsale/data/")));
    shoot(aboutLan, out, QStringLiteral("TfrmAbout-929"));
    TfrmStartTip tip;
    shoot(tip, out, QStringLiteral("TfrmStartTip"));
    // Declared before the closing window that is handed it, and so destroyed after it.
    BackupCommands backup(dm, prompter);
    TfrmClose exit(backup);
    shoot(exit, out, QStringLiteral("TfrmClose"));
    TfrmGroup units(dm, prompter);
    units.load(6);
    shoot(units, out, QStringLiteral("TfrmGroup"));
    // The order of the three inserts matters. 五金 and 饮料 have parent 0 and stand at the top level;
    // 螺丝 names parent 1, which is 五金 when the first row of the fresh table receives key 1. The
    // tree is loaded after them, so the picture shows both levels.
    dm.exec(QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '五金')"));
    dm.exec(QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (1, '螺丝')"));
    dm.exec(QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '饮料')"));
    TfrmClassSelect classes(dm, prompter);
    classes.load(QStringLiteral("ZlSpClass"));
    shoot(classes, out, QStringLiteral("TfrmClassSelect"));

    // Administration and import.
    TfrmSysSet sysSet(dm, prompter);
    // One window is shot once per page. The index counts from 0 and the file name from 1, so page
    // 0 is saved as TfrmSysSet-1.png.
    for (int page = 0; page < 3; ++page) {
        sysSet.pages()->setCurrentIndex(page);
        shoot(sysSet, out, QStringLiteral("TfrmSysSet-%1").arg(page + 1));
    }
    TfrmInitSys initSys(dm, prompter);
    shoot(initSys, out, QStringLiteral("TfrmInitSys"));
    initSys.toggleAdvanced();
    // A real click, so that whatever hangs on the clicked signal runs too; setChecked() alone does
    // not send it.
    initSys.findChild<QRadioButton *>(QStringLiteral("RadioButton3"))->click();
    shoot(initSys, out, QStringLiteral("TfrmInitSys-tall"));
    TfrmSQL sql(dm, prompter);
    // The option and the statement are both set before execute(), so the picture shows the window
    // after a query has run.
    sql.findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->setChecked(true);
    sql.commandBox()->setPlainText(QStringLiteral("SELECT * FROM ZLTYPE ORDER BY TYPE"));
    sql.execute();
    shoot(sql, out, QStringLiteral("TfrmSQL"));
    // The template workbook is looked for beside the executable, not in the temporary folder. The
    // category text set afterwards joins 1 and 五金, the first class inserted above, so the import
    // window depends on those inserts.
    TfrmExcelToSp import(dm, prompter);
    import.openWorkbook(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/Excel/商品资料模板.xls"));
    import.setCategory(QStringLiteral("1)五金"));
    shoot(import, out, QStringLiteral("TfrmExcelToSp"));

    TfrmMain main(dm, prompter);
    // The page is passed as a name and a function that builds it. The function captures by
    // reference the main window, data module and prompter, which all live until the end of main().
    main.ShowMPIForm(QStringLiteral("TfrmUI"),
                     [&main, &dm, &prompter] { return new TfrmUI(main, dm, prompter); });
    // Sized after the page is added and before the shot, so the page is laid out at the final
    // size.
    main.resize(1280, 800);
    shoot(main, out, QStringLiteral("TfrmMain"));
    return 0;
}
