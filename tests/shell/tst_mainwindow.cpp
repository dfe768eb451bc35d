#include "AppFixture.h"
#include "HomeDashboardWidget.h"
#include "InstanceBeacon.h"
#include "Permissions.h"
#include "ProgramCommands.h"
#include "ShutdownSignals.h"
#include "StartUp.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmCustomerStatement.h"
#include "TfrmMain.h"
#include "TfrmStartTip.h"
#include "TfrmUI.h"
#include "TfrmZlCustom.h"
#include "TfrmZlEmployee.h"
#include "TfrmZlSp.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocalSocket>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {
// A module window for the tab tests: closes like every module window.
QWidget *moduleWindow(const QString &caption)
{
    // The widget has no parent: the caller either hands it to ShowMPIForm through a factory or
    // deletes it. The title is padded with a space on each side, while the tests expect tab texts
    // without them, so the trimming is tested as well.
    auto *w = new QWidget;
    w->setWindowTitle(QStringLiteral(" ") + caption + QStringLiteral(" "));
    auto *add = new QPushButton(QStringLiteral("新增"), w);
    // The permission tests find the buttons by these object names, which are also the names the
    // permission rows use.
    add->setObjectName(QStringLiteral("btnAdd"));
    auto *del = new QPushButton(QStringLiteral("删除"), w);
    del->setObjectName(QStringLiteral("btnDel"));
    return w;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Declared before dm, because dm is built from its session, settings and prompter. Members are
    // destroyed in reverse order, so dm also goes first if cleanup() has not run.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    // Opens the home page as tab 0, the state most tab counts here start from. The factory
    // captures the raw pointer, which stays valid when the unique_ptr is moved out to the caller.
    std::unique_ptr<TfrmMain> openMain()
    {
        auto main = std::make_unique<TfrmMain>(*dm, fx->prompter);
        TfrmMain *m = main.get();
        main->ShowMPIForm("TfrmUI", [m, this] { return new TfrmUI(*m, *dm, fx->prompter); });
        return main;
    }
    static QStringList tabTexts(TfrmMain &main)
    {
        QStringList texts;
        for (int i = 0; i < main.tabs()->count(); ++i)
            texts << main.tabs()->tabText(i);
        return texts;
    }
    // A non-administrator whose rows are the catalogue's, allowed only where `allowed` says.
    void addOperator(const QString &code, const QStringList &allowed)
    {
        // An empty list gives an operator with nothing allowed.
        TestDataBuilder(*dm).user(code).name(code + "名").allowOnly(allowed).add();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->session.CurrentUserCode = "admin";
        fx->session.CurrentUserName = "admin";
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY(dm->DataModuleCreate());
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    void titleAndStatusBar()
    {
        // Set before the window is opened, since the title is expected to carry the company name
        // straight away.
        fx->session.CompanyName = "甲公司";
        auto main = openMain();
        QCOMPARE(main->windowTitle(), QStringLiteral("栖川销售送货单软件 1.0 - 【甲公司】"));
        const QList<QLabel *> panels = main->statusBar()->findChildren<QLabel *>();
        // A failed comparison leaves the function, so this count also protects the indexed reads
        // below, up to panels[5].
        QCOMPARE(panels.size(), 6);
        QCOMPARE(panels[0]->text(), QStringLiteral("当前帐套：默认账套"));
        QCOMPARE(panels[1]->text(), QStringLiteral("操作员：[admin]admin"));
        QCOMPARE(panels[4]->text(), QStringLiteral("程序版本号：1.0.0.1"));
        QCOMPARE(panels[5]->text(), QStringLiteral("单机版"));
        QCOMPARE(panels[0]->width(), 200);
    }

    void tabs()
    {
        auto main = openMain();
        QCOMPARE(tabTexts(*main), QStringList{"软件首页"});
        // isHidden() reads the state of the bar itself. isVisible() would also be false just
        // because the main window is not on screen, and would prove nothing.
        QVERIFY(main->tabs()->tabBar()->isHidden());

        main->ShowMPIForm("mmSpInfo", [] { return moduleWindow("商品资料"); });
        main->ShowMPIForm("mmCustom", [] { return moduleWindow("客户资料"); });
        // The same command twice: one tab, brought forward.
        main->ShowMPIForm("mmSpInfo", [] { return moduleWindow("不该出现"); });
        // The caption of the second mmSpInfo factory must not show up. The current index is 1
        // although 客户资料 was opened later at index 2, which shows that repeating a command brings
        // its tab forward.
        QCOMPARE(tabTexts(*main), QStringList({"软件首页", "商品资料", "客户资料"}));
        QCOMPARE(main->tabs()->currentIndex(), 1);
        QVERIFY(!main->tabs()->tabBar()->isHidden());

        // Closing a tab activates the one before it.
        main->tabs()->setCurrentIndex(2);
        // The argument is the tab index. The tab may go only after events are processed, so the
        // check that follows polls instead of comparing once.
        main->moduleWindow(2)->close();
        QTRY_COMPARE(tabTexts(*main), QStringList({"软件首页", "商品资料"}));
        QCOMPARE(main->tabs()->currentIndex(), 1);
        main->moduleWindow(1)->close();
        QTRY_COMPARE(tabTexts(*main), QStringList{"软件首页"});
        QCOMPARE(main->tabs()->currentIndex(), 0);
        QVERIFY(main->tabs()->tabBar()->isHidden());

        // "关闭所有页面" keeps the home page; the home page refuses to close.
        main->ShowMPIForm("mmSpInfo", [] { return moduleWindow("商品资料"); });
        main->ShowMPIForm("mmEmp", [] { return moduleWindow("员工资料"); });
        // mmClose works here without ProgramCommands::install, so the window handles it itself.
        QVERIFY(main->runCommand("mmClose"));
        QTRY_COMPARE(tabTexts(*main), QStringList{"软件首页"});
        QVERIFY(main->tabs()->tabBar()->isHidden());
        // Esc inside the home page (a dialog underneath) must not end it either.
        QTest::keyClick(main->moduleWindow(0), Qt::Key_Escape);
        // A deferred removal of the tab would happen here. Without this call the next check could
        // pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(tabTexts(*main), QStringList{"软件首页"});
        QVERIFY(!main->moduleWindow(0)->isHidden());

        // A window that cannot be built leaves no tab behind.
        main->ShowMPIForm("mmSK", [] { return nullptr; });
        // The factory returned null: the tab count is unchanged and the prompter has received an
        // error message.
        QCOMPARE(tabTexts(*main), QStringList{"软件首页"});
        QVERIFY(fx->prompter.lastText().startsWith("建立窗体："));
    }

    void commandsWithoutWindowAreDisabled()
    {
        // ProgramCommands::install is not called, so commands that get their window from it have
        // nothing to run. They are disabled even for the administrator.
        auto main = openMain();
        for (const char *name : {"mmSXCH", "mmSysSet", "mmSXCHDetail", "mmDaySaleReport"})
            QVERIFY2(!main->command(name)->isEnabled(), name);
        for (const char *name : {"mmClose", "mmOut", "mmAbout", "N11", "mmUrl"})
            QVERIFY2(main->command(name)->isEnabled(), name);
        // The home page then answers with the permission message.
        auto *home = qobject_cast<TfrmUI *>(main->moduleWindow(0));
        // The cast gives null if tab 0 is not the home page, and the check stops the test before
        // the pointer is used.
        QVERIFY(home);
        home->findChild<QToolButton *>("btnSK")->click();
        QCOMPARE(fx->prompter.lastText(), TfrmUI::permissionMessage());
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("错误提示"));
        home->runReportItem(4, QPoint());
        // One message comes from the button and one from report item 4. A total of exactly 2 also
        // shows that opening the window raised none.
        QCOMPARE(fx->prompter.messages.size(), 2);
    }

    // The about box names the folder the books are kept in, as a link that opens it.
    void aboutShowsTheDataFolder()
    {
        auto main = openMain();
        QString shown;
        QString link;
        // The prompter hands the dialog to this function in place of a user, and the returned
        // value serves as the dialog's result. It captures locals by reference, so it has to run
        // before the test returns.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            auto *label = dialog.findChild<QLabel *>("lbDataDir");
            if (label) {
                shown = label->text();
                // Stripping the markup leaves the words a user sees, while shown keeps the HTML so
                // that the link target can be checked.
                link = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            }
            return int(QDialog::Accepted);
        });
        main->command("mmAbout")->trigger();
        QCOMPARE(fx->prompter.dialogsRun, 1);
        // cleanPath drops a trailing slash and redundant parts, so the comparison does not depend
        // on how AppPath is written.
        const QString folder = QDir::cleanPath(fx->session.AppPath);
        QCOMPARE(link, QStringLiteral("数据文件夹：") + folder);
        // The link must hold the percent-encoded form, in which a space in the folder name appears
        // as %20.
        QVERIFY2(shown.contains(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)),
                 qPrintable(shown));
    }

    // The 对账分析 menu and the home page's report entries open the statistics windows.
    void reportCommandsOpenTheirWindows()
    {
        auto main = openMain();
        // Gives the commands their windows; without this step they stay disabled.
        ProgramCommands::install(*main, *dm, fx->prompter);
        // Pairs such as N3 and N5 expect the same title, yet each command opens a tab of its own,
        // because tabs are kept by command and not by caption.
        const QList<QPair<const char *, QString>> commands = {{"mmSXCHDetail", "送货明细对账单"},
                                                              {"mmYs", "客户应收款统计"},
                                                              {"mmCusStatement", "客户对账单"},
                                                              {"mmSpLR", "商品利润明细"},
                                                              {"mmBillLR", "送货单利润统计"},
                                                              {"N3", "每日商品送货统计"},
                                                              {"N5", "每日商品送货统计"},
                                                              {"N6", "每月商品送货统计"},
                                                              {"N7", "每月商品送货统计"},
                                                              {"N10", "年终销售报表"},
                                                              {"N12", "年终销售报表"},
                                                              {"mmkhsum", "按客户统计送货"},
                                                              {"mmEmpSum", "按经手人统计报表"}};
        for (const auto &c : commands) {
            QVERIFY2(main->runCommand(c.first), c.first);
            QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), c.second);
        }
        // The 13 commands above plus the home page make 14 tabs. A command that reused another's
        // tab would lower the count.
        QCOMPARE(main->tabs()->count(), 14);
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
        auto *home = qobject_cast<TfrmUI *>(main->moduleWindow(0));
        QVERIFY(home);
        home->runReportItem(0, QPoint());
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
    }

    // The company name changed in 系统参数设置 (or emptied by 系统初始化) shows in the title at
    // once, and the dashboard reads its figures again.
    void titleAndDashboardFollowTheSettings()
    {
        fx->session.CompanyName = "甲公司";
        TfrmMain main(*dm, fx->prompter);
        ProgramCommands::install(main, *dm, fx->prompter);
        main.ShowMPIForm("TfrmUI", [&main, this] { return new TfrmUI(main, *dm, fx->prompter); });
        auto *home = qobject_cast<TfrmUI *>(main.moduleWindow(0));
        QVERIFY(home && home->dashboard());
        QSignalSpy loaded(home->dashboard(), &HomeDashboardWidget::loaded);
        for (const char *command : {"mmSysSet", "mmClean"}) {
            // A load still running when the window closes would skip the refresh.
            QTRY_VERIFY(loaded.count() >= 1 || !home->dashboard()->isVisible());
            loaded.clear();
            const QString company = QString::fromLatin1(command) + QStringLiteral("公司");
            fx->prompter.anyDialog = [&](QDialog &) {
                dm->session().CompanyName = company;
                return int(QDialog::Accepted);
            };
            QVERIFY2(main.runCommand(command), command);
            QVERIFY2(main.windowTitle().endsWith(QStringLiteral(" - 【") + company +
                                                 QStringLiteral("】")),
                     qPrintable(main.windowTitle()));
            QTRY_COMPARE(loaded.count(), 1);
        }
    }

    // A debtor on the home page opens the statement filtered to that customer; a second one
    // reuses the open tab.
    void customerStatementOpensFiltered()
    {
        auto main = openMain();
        ProgramCommands::install(*main, *dm, fx->prompter);
        // Counted after the set-up, so the later check measures only what the two statement calls
        // add.
        const int tabs = main->tabs()->count();
        QVERIFY(ProgramCommands::openCustomerStatement(
            *main, *dm, fx->prompter, QStringLiteral("C1"), QStringLiteral("东方")));
        QVERIFY(ProgramCommands::openCustomerStatement(
            *main, *dm, fx->prompter, QStringLiteral("C2"), QStringLiteral("西方")));
        QCOMPARE(main->tabs()->count(), tabs + 1);
        auto *window =
            qobject_cast<TfrmCustomerStatement *>(main->moduleWindow(main->tabs()->currentIndex()));
        QVERIFY(window);
        // The window was opened for C1, so finding C2 shows that the second call changed the
        // filter of the open window and did not merely bring it forward.
        QCOMPARE(window->currentFilter().cusCode, QStringLiteral("C2"));
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
    }

    // The SQL console and data initialisation need an explicit grant: an operator without a
    // row for them (an account set older than its catalogue) does not get them, others do.
    void consoleAndClearingNeedAGrant()
    {
        addOperator("E00002", {"mmClean"});
        // This leaves three cases: mmClean has a row that allows it, while mmSQL and mmClose have
        // no row. A missing row denies mmSQL but leaves mmClose enabled.
        dm->exec("DELETE FROM ZLUSERMODULE WHERE USERCODE='E00002' AND MODULEENNAME IN "
                 "('mmSQL', 'mmClose')");
        fx->session.CurrentUserCode = "E00002";
        // Loaded after the rows are deleted and before the window opens, so that the window works
        // with the reduced rights.
        dm->permissions().load(*dm, "E00002");
        auto main = openMain();
        // An empty handler gives each command something to run. A disabled command can then only
        // be due to permissions, not to a missing window.
        for (const char *name : {"mmSQL", "mmClean", "mmClose"})
            main->setCommand(QString::fromLatin1(name), [] {});
        QVERIFY(!main->command("mmSQL")->isEnabled());
        QVERIFY(main->command("mmClean")->isEnabled());
        QVERIFY(main->command("mmClose")->isEnabled());
    }

    void operatorPermissions()
    {
        // Everything else the catalogue lists is forbidden to this operator, including mmOut, N11
        // and btnDel.
        addOperator("E00001", {"mmClose", "btnAdd"});
        fx->session.CurrentUserCode = "E00001";
        auto main = openMain();
        // A command with a row follows CanPop; mmOut is forbidden, mmClose allowed.
        QVERIFY(!main->command("mmOut")->isEnabled());
        QVERIFY(main->command("mmClose")->isEnabled());
        QVERIFY(!main->command("mmAbout")->isEnabled());
        // Allowed in the catalogue, but without a window in this build: stays disabled.
        QVERIFY(!main->command("mmSXCH")->isEnabled());
        // Third-level items follow their parent: the help sub-menu is governed by N11.
        QVERIFY(!main->command("N11")->isEnabled());

        // Module windows: btnDel is forbidden under mmSpInfo, btnAdd allowed, other names free.
        QWidget *w = moduleWindow("商品资料");
        auto *other = new QPushButton("x", w);
        other->setObjectName("btnOther");
        // The module name is passed in capitals although the command is mmSpInfo. That btnDel
        // still ends up disabled shows that case does not matter.
        Permissions::ModuleIfTrue(*dm, "MMSPINFO", w);
        QVERIFY(w->findChild<QPushButton *>("btnAdd")->isEnabled());
        QVERIFY(!w->findChild<QPushButton *>("btnDel")->isEnabled());
        QVERIFY(other->isEnabled());
        // The window never got a parent or a tab, so the test deletes it, and its buttons go with
        // it.
        delete w;
    }

    void administratorIsNeverRestricted()
    {
        addOperator("E00002", {});
        // The spaces and capitals are deliberate: the administrator must be recognised whatever
        // the case and padding of the code.
        fx->session.CurrentUserCode = " ADMIN ";
        auto main = openMain();
        QVERIFY(main->command("mmOut")->isEnabled());
        QWidget *w = moduleWindow("商品资料");
        Permissions::ModuleIfTrue(*dm, "mmSpInfo", w);
        QVERIFY(w->findChild<QPushButton *>("btnDel")->isEnabled());
        delete w;
    }

    // The permission catalogue names the main menu's items: a renamed item would silently escape
    // its permission.
    void catalogueMatchesMenu()
    {
        auto main = openMain();
        // The table is joined to itself: p is a top-level entry with UPKEY 0 and m a direct child
        // marked as a form. Deeper entries are left out.
        QSqlQuery q = dm->exec("SELECT m.MODULEENNAME FROM ZLFUNMODULE m JOIN ZLFUNMODULE p ON "
                               "m.UPKEY = p.MAINKEY WHERE p.UPKEY = 0 AND m.IFFORM = 1");
        QStringList names;
        while (q.next())
            names << q.value(0).toString().trimmed();
        // Without a fixed count, an empty result would let the loop below pass without checking
        // anything. Adding or removing such a catalogue entry means changing this number.
        QCOMPARE(names.size(), 37);
        for (const QString &name : names)
            QVERIFY2(main->command(name), qPrintable(name));
    }

    // Every guarded control in the catalogue names a control of its window: a renamed button
    // would silently escape its permission.
    void catalogueMatchesWindows()
    {
        const QList<QPair<QString, std::function<QWidget *()>>> windows = {
            {"mmSpInfo", [this] { return new TfrmZlSp(*dm, fx->prompter); }},
            {"mmCustom", [this] { return new TfrmZlCustom(*dm, fx->prompter); }},
            {"mmEmp", [this] { return new TfrmZlEmployee(*dm, fx->prompter); }},
        };
        for (const auto &w : windows) {
            std::unique_ptr<QWidget> window(w.second());
            QSqlQuery q = dm->exec("SELECT c.MODULEENNAME FROM ZLFUNMODULE c JOIN ZLFUNMODULE m ON "
                                   "c.UPKEY = m.MAINKEY WHERE m.MODULEENNAME = ? AND c.IFFORM = 0",
                                   {w.first});
            int controls = 0;
            while (q.next()) {
                const QString name = q.value(0).toString().trimmed();
                // A control or a menu command (the batch commands are actions).
                QVERIFY2(window->findChild<QObject *>(name), qPrintable(w.first + "/" + name));
                ++controls;
            }
            QVERIFY2(controls > 0, qPrintable(w.first));
        }
    }

    void startTipShowsOnce()
    {
        // The flag is held both in the settings and in the session. The test sets both to 1, and
        // both must be 0 once the tip was answered with its box ticked.
        fx->settings->writeInteger(Settings::Key::HelpTip, 1);
        fx->session.HelpTip = 1;
        int shown = 0;
        // Answers the tip with its box ticked whenever it appears.
        fx->prompter.anyDialog = [&](QDialog &dialog) {
            // This handler receives any dialog, so others are rejected and not counted.
            auto *tip = qobject_cast<TfrmStartTip *>(&dialog);
            if (!tip)
                return int(QDialog::Rejected);
            ++shown;
            tip->findChild<QCheckBox *>("cbxNoTip")->setChecked(true);
            tip->accept();
            return tip->result();
        };
        auto main = openMain();
        main->show();
        // The tip may come only after the event loop has run, so the count is polled.
        QTRY_COMPARE(shown, 1);
        main->hide();
        main->show();
        // The count is already 1, so polling would succeed at once. A fixed wait gives an unwanted
        // second tip time to appear.
        QTest::qWait(100);
        QCOMPARE(shown, 1);
        QCOMPARE(fx->session.HelpTip, 0);
        QCOMPARE(fx->settings->readInteger(Settings::Key::HelpTip), 0);
    }

    // Leaving asks the exit window: its "X" keeps the program open, "直接退出" ends it.
    void leavingGoesThroughTheExitWindow()
    {
        auto main = openMain();
        main->show();
        QStringList shown;
        // Queues an answer for one exit window. The button name is captured by value because the
        // answer runs later, inside close(). If the button is not found, nothing is clicked and
        // the dialog keeps its initial result, which is Rejected.
        auto clickInExitWindow = [&](const char *button) {
            fx->prompter.dialogs.enqueue([&shown, button](QDialog &dialog) {
                shown << QString::fromLatin1(dialog.metaObject()->className());
                if (auto *b = dialog.findChild<QPushButton *>(QString::fromLatin1(button)))
                    b->click();
                return dialog.result();
            });
        };
        // Queued before close(), which asks the question and returns only after it has been
        // answered.
        clickInExitWindow("btnX");
        QVERIFY(!main->close());
        QVERIFY(main->isVisible());
        clickInExitWindow("btnClose");
        QVERIFY(main->close());
        // Exactly two entries: each attempt to close asks once, and the accepted one does not ask
        // again.
        QCOMPARE(shown, QStringList({"TfrmClose", "TfrmClose"}));
    }

    void startUpOrder_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<QStringList>("expected");
        // The full order of steps. The rows that stop early expect a prefix of this list ending
        // with the step named in stopAt.
        const QStringList all{"select", "dm", "update", "login", "main"};
        // An empty stopAt matches no step, so every step succeeds. A height of 768 is the smallest
        // that gives no warning.
        QTest::newRow("all steps") << QSize(1024, 768) << "" << all;
        QTest::newRow("no account set") << QSize(1280, 800) << "select" << QStringList{"select"};
        QTest::newRow("updater took over")
            << QSize(1280, 800) << "update" << QStringList{"select", "dm", "update"};
        QTest::newRow("login cancelled")
            << QSize(1280, 800) << "login" << QStringList{"select", "dm", "update", "login"};
        // One pixel below the limit: the message appears, but start-up still goes through all five
        // steps.
        QTest::newRow("small screen") << QSize(1024, 767) << "" << all;
    }
    void startUpOrder()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, stopAt);
        QFETCH(QStringList, expected);
        const QString lock = fx->appPath + "MainApp.lock";
        StartUp startUp(fx->prompter, fx->appPath, lock);
        QStringList trace;
        // Records the step and reports success unless it is the one to stop at. With stopAt
        // "login" the trace becomes select, dm, update, login, and the false result keeps main
        // from being reached.
        auto step = [&](const QString &name) {
            trace << name;
            return name != stopAt;
        };
        StartUp::Steps &s = startUp.steps();
        s.screenSize = [screen] { return screen; };
        int dbType = 0;
        s.selectAccountSet = [&](Session &session, Settings &) {
            // Read in the first step, so the value must already be in the session before an
            // account set is chosen.
            dbType = session.DBType;
            return step("select");
        };
        s.createDataModule = [&](Tdm &) { return step("dm"); };
        // The meaning is reversed here: true says that the updater took over and start-up must
        // end. With stopAt "update", step() gives false and this returns true.
        s.checkForUpdate = [&](const QString &) { return !step("update"); };
        s.login = [&](Tdm &) { return step("login"); };
        s.mainWindow = [&](Tdm &) {
            step("main");
            return false;
        };
        // Stopping early is not an error: the result is 0 in every row.
        QCOMPARE(startUp.run(), 0);
        QCOMPARE(trace, expected);
        // No mode has been written to the settings file in this test, so this is the default.
        // modeFromSettingsFile() covers a stored value.
        QCOMPARE(dbType, 326);
        const bool small = screen.height() < 768;
        QCOMPARE(fx->prompter.messages.size(), small ? 1 : 0);
        if (small)
            QCOMPARE(fx->prompter.lastText(),
                     QStringLiteral("您的显示器分辨率较小,为了软件显示效果更佳，建议使用高于该"
                                    "分辨率的显示器"));
    }

    // A system shutdown sends SIGTERM while a window waits for an answer. The program must leave
    // that window without a question and end, closing its connection; the handler the database
    // engine installs on connecting would shut the engine down and keep the program running.
    void terminationEndsTheProgram()
    {
        ShutdownSignals shutdownSignals;
        StartUp startUp(fx->prompter, fx->appPath, fx->appPath + "MainApp.lock");
        StartUp::Steps &s = startUp.steps();
        s.screenSize = [] { return QSize(1280, 800); };
        s.selectAccountSet = [this](Session &session, Settings &) {
            session.CurrentDBName = fx->session.CurrentDBName;
            return true;
        };
        bool connected = false;
        s.createDataModule = [&](Tdm &module) { return connected = module.DataModuleCreate(); };
        s.checkForUpdate = [](const QString &) { return false; };
        s.login = [](Tdm &) { return true; };
        qint64 waited = -1;
        s.mainWindow = [&](Tdm &) {
            QDialog question;
            QTimer::singleShot(50, [] { ::kill(::getpid(), SIGTERM); });
            QTimer::singleShot(10000, &question, &QDialog::reject);
            QElapsedTimer clock;
            clock.start();
            question.exec();
            waited = clock.elapsed();
            return false;
        };
        QCOMPARE(startUp.run(), 0);
        QVERIFY2(connected, qPrintable(fx->prompter.lastText()));
        QVERIFY(ShutdownSignals::received());
        QVERIFY2(waited >= 0 && waited < 10000, qPrintable(QString::number(waited)));
        QCOMPARE(fx->prompter.messages.size(), 0);
        // Event loops started after the signal return at once until the application's own loop
        // has run; run it once so that the following tests get working dialogs again.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    void secondInstanceIsRefused()
    {
        const QString lock = fx->appPath + "MainApp.lock";
        QLockFile first(lock);
        // Holds the lock as a running program would, without waiting for it. The object must live
        // until run() has returned, because its destructor releases the lock.
        QVERIFY(first.tryLock(0));
        StartUp startUp(fx->prompter, fx->appPath, lock);
        bool reached = false;
        startUp.steps().selectAccountSet = [&](Session &, Settings &) { return reached = true; };
        // Refusal also returns 0, so reached and the message are what tell it apart from a normal
        // end.
        QCOMPARE(startUp.run(), 0);
        QVERIFY(!reached);
        QCOMPARE(fx->prompter.texts(), QStringList{"应用程序已经运行。 "});
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("友情提示"));
    }

    // A second start asks the running instance to raise its window: the request arrives, is
    // answered, and a stale socket of a killed run does not stop the next instance listening.
    void secondStartRaisesTheRunningWindow()
    {
        const QString lock = fx->appPath + "MainApp.lock";
        QVERIFY(!InstanceBeacon::askToRaise(lock, 200));
        {
            QFile stale(InstanceBeacon::socketPath(lock));
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        InstanceBeacon beacon;
        QVERIFY(beacon.listen(lock));
        QSignalSpy raised(&beacon, &InstanceBeacon::raiseRequested);
        std::atomic<int> answered{-1};
        std::thread second([&] { answered = InstanceBeacon::askToRaise(lock) ? 1 : 0; });
        QTRY_COMPARE(raised.count(), 1);
        QTRY_COMPARE(answered.load(), 1);
        second.join();
        // Anything but the request is dropped unanswered.
        QLocalSocket stranger;
        stranger.connectToServer(InstanceBeacon::socketPath(lock));
        QVERIFY(stranger.waitForConnected(1000));
        stranger.write("shutdown\n");
        stranger.flush();
        QTRY_VERIFY(stranger.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(raised.count(), 1);
    }

    void modeFromSettingsFile()
    {
        // Written through a separate IniFile into the fixture's settings file. StartUp is given
        // only the folder, so it has to read the value from disk.
        IniFile ini(fx->settings->filePath());
        ini.writeInteger("sysset", "dbtype", 929);
        StartUp startUp(fx->prompter, fx->appPath, fx->appPath + "MainApp.lock");
        startUp.steps().screenSize = [] { return QSize(1280, 800); };
        int seen = 0;
        startUp.steps().selectAccountSet = [&](Session &session, Settings &) {
            seen = session.DBType;
            // Ends start-up after the first step, so no database is opened in the mode just
            // written.
            return false;
        };
        startUp.run();
        QCOMPARE(seen, 929);
    }
};

// Creates a QApplication, which the windows in these tests need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
