/*
 * Builds the application's main window and keeps three things in step: the menu, the tabs and the
 * way out. Menu entries are created disabled, and setCommand later gives one an action and enables
 * it as far as the operator's permissions allow. ShowMPIForm embeds a module window in a tab page,
 * and the window's destruction leads back to CloseMPISheet, which takes the tab away. The window
 * and its page find each other through m_windows and a property on the page. Closing and
 * restarting both pass through closeEvent, where the operator can still cancel.
 */
#include "TfrmMain.h"

#include "AppError.h"
#include "AppVersion.h"
#include "BackupCommands.h"
#include "ConnectionParams.h"
#include "HomeDashboardWidget.h"
#include "Permissions.h"
#include "Prompter.h"
#include "SchemaUpgrade.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmAbout.h"
#include "TfrmClose.h"
#include "TfrmLockSys.h"
#include "TfrmModPWD.h"
#include "TfrmModWenTi.h"
#include "TfrmStartTip.h"
#include "TfrmUI.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The host of the hosted-service key, or nothing when the key cannot be read.
QString hostedServer(const QString &rawKey)
{
    try {
        return HostedKey::parse(rawKey).host;
    } catch (const AppError &) {
        return QString();
    }
}
// Name of the dynamic property that ties a tab page to the module window inside it. ShowMPIForm
// writes it and moduleWindow reads it; a page without it counts as having no window.
const char *const kWindowOfPage = "qcsaleModuleWindow";

// One menu entry. A null name marks a separator, so the caption is not read then.
struct MenuItem
{
    const char *name;
    const char *caption;
};

// A status-bar panel that opens a chat with a support contact when clicked.
class LinkPanel : public QLabel
{
public:
    LinkPanel(const QString &text, std::function<void()> onClick, QWidget *parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Any mouse button triggers the action. The callback is called without a check, so it must not
    // be empty.
    void mousePressEvent(QMouseEvent *) override { m_onClick(); }

private:
    std::function<void()> m_onClick;
};
} // namespace

TfrmMain::TfrmMain(Tdm &dm, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_prompter(prompter),
      m_backup(std::make_unique<BackupCommands>(dm, prompter))
{
    setObjectName(QStringLiteral("TfrmMain"));
    refreshTitle();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcMain"));
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    // Adding the first page already emits this signal, before the page has its window property;
    // moduleWindow then returns null and nothing is raised. The same holds for index -1, when the
    // last tab goes.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget *w = moduleWindow(index)) {
            w->raise();
            w->setFocus();
        }
    });
    // The index is ignored because the first press of the double click has already made that tab
    // current. Closing the window is enough: its deletion removes the tab through CloseMPISheet.
    connect(m_tabs, &QTabWidget::tabBarDoubleClicked, this, [this](int) {
        if (QWidget *w = moduleWindow(m_tabs->currentIndex()))
            w->close();
    });

    buildMenu();
    buildStatusBar();
    // Must follow buildMenu, since it works on the finished menu bar.
    Permissions::MenuPop(dm, m_prompter, menuBar());
}

TfrmMain::~TfrmMain()
{
    // The tabs go away with the main window: their windows must not try to remove them.
    for (const QPointer<QWidget> &w : std::as_const(m_windows)) {
        // The child widgets are deleted by the base class destructor, after this class's own
        // members are gone. A destroyed signal arriving then would run CloseMPISheet on a
        // half-destroyed object. Windows already closed have left a null QPointer.
        if (w)
            disconnect(w, nullptr, this, nullptr);
    }
}

void TfrmMain::buildMenu()
{
    // One top-level menu. The name becomes the menu's object name, and the mnemonic is appended to
    // the caption.
    struct Group
    {
        const char *caption;
        const char *name;
        QList<MenuItem> items;
        char mnemonic; // Alt+letter opens the menu
    };
    const QList<Group> groups = {
        {"系统管理",
         "mmSystem",
         {{"mmSysSet", "系统参数设置"},
          {"mmOperMan", "操作员管理"},
          {"mmModWenTi", "修改密码提示问题"},
          {"mmModPas", "修改我的登陆密码"},
          {nullptr, nullptr},
          {"mmBackup", "备份当前账套"},
          {"mmRest", "恢复旧的账套"},
          {nullptr, nullptr},
          {"mmSQL", "SQL脚本维护工具"},
          {"mmClean", "系统初始化"},
          {nullptr, nullptr},
          {"mmClose", "关闭所有页面"},
          {"N9", "重启软件"},
          {"mmLock", "锁定系统"},
          {"mmOut", "退出系统"}},
         'X'}, // Alt+S is the search button of the lists in the tabs
        {"业务管理",
         "mmBusiness",
         {{"mmSXCH", "送货单据管理"},
          {"mmSK", "送货收款单管理"},
          {nullptr, nullptr},
          {"mmSpInfo", "商品资料管理"},
          {"mmCustom", "客户资料管理"},
          {"mmEmp", "员工资料管理"},
          {nullptr, nullptr},
          {"mmColor", "商品颜色管理"},
          {"mmPinPai", "商品品牌管理"},
          {"mmSpKG", "规格型号管理"},
          {"mmDW", "计量单位管理"},
          {"mmMoneyType", "结算方式管理"},
          {"mmShType", "送货方式管理"},
          {"mmCarNO", "送货车号管理"}},
         'B'},
        {"对账分析",
         "mmReport",
         {{"mmSXCHDetail", "送货明细对账单"},
          {"mmYs", "客户应收款统计"},
          {"mmCusStatement", "客户对账单"},
          {"mmSpLR", "送货商品利润明细"},
          {"mmBillLR", "整张送货单利润统计"},
          {nullptr, nullptr},
          {"mmDaySaleReport", "每日商品送货统计"},
          {"mmMonthSaleReport", "每月商品送货统计"},
          {"mmYearSaleReport", "年终商品送货统计"},
          {nullptr, nullptr},
          {"mmkhsum", "按客户统计送货"},
          {"mmEmpSum", "按经手人统计送货"}},
         'R'},
        {"系统帮助",
         "mmHelpMenu",
         {{"mmHelp", "操作手册"}, {"N11", "联系我们"}, {nullptr, nullptr}, {"mmAbout", "关于..."}},
         'H'},
    };
    // Third-level commands, under their second-level parent.
    const QHash<QString, QList<MenuItem>> subItems = {
        {QStringLiteral("mmDaySaleReport"), {{"N3", "按整单统计"}, {"N5", "按商品统计"}}},
        {QStringLiteral("mmMonthSaleReport"), {{"N6", "按整单统计"}, {"N7", "按商品统计"}}},
        {QStringLiteral("mmYearSaleReport"), {{"N10", "按整单统计"}, {"N12", "按商品统计"}}},
        {QStringLiteral("N11"),
         {{"mmUrl", "访问官方网站"}, {"QQQQ1", "在线QQ咨询(本机需装QQ软件)"}}},
    };

    // The caption gets its access key in brackets, so 系统管理 with 'X' becomes 系统管理(&X). An entry
    // whose name is a key of subItems becomes a sub-menu; the others become plain commands.
    for (const Group &g : groups) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(g.caption) +
                                         QStringLiteral("(&%1)").arg(QLatin1Char(g.mnemonic)));
        menu->setObjectName(QString::fromLatin1(g.name));
        for (const MenuItem &item : g.items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            const QString name = QString::fromLatin1(item.name);
            const QString caption = QString::fromUtf8(item.caption);
            if (subItems.contains(name)) {
                QMenu *sub = menu->addMenu(caption);
                sub->setObjectName(name);
                // The menu's own action carries the name too, so that command() finds the entry by
                // name like a plain command.
                sub->menuAction()->setObjectName(name);
                for (const MenuItem &subItem : subItems.value(name)) {
                    QAction *a = sub->addAction(QString::fromUtf8(subItem.caption));
                    a->setObjectName(QString::fromLatin1(subItem.name));
                    a->setEnabled(false);
                }
                continue;
            }
            QAction *a = menu->addAction(caption);
            a->setObjectName(name);
            // Entries stay disabled until setCommand supplies an action, so one without code
            // behind it cannot be chosen.
            a->setEnabled(false);
        }
    }

    // Each run builds a new dialog on the stack, so nothing typed in an earlier run is left in its
    // fields. The commands below follow the same pattern.
    setCommand(QStringLiteral("mmModWenTi"), [this] {
        TfrmModWenTi w(m_dm, m_dm.session(), m_prompter, this);
        m_prompter.runDialog(w);
    });
    setCommand(QStringLiteral("mmModPas"), [this] {
        TfrmModPWD w(m_dm, m_dm.session(), m_prompter, this);
        m_prompter.runDialog(w);
    });
    setCommand(QStringLiteral("mmLock"), [this] {
        TfrmLockSys w(m_dm, m_dm.session(), m_prompter, this);
        m_prompter.runDialog(w);
    });
    setCommand(QStringLiteral("mmBackup"), [this] {
        if (m_dm.session().DBType == 912) {
            // The hosted sets are backed up by downloading them at exit; the command says so
            // instead of doing nothing.
            m_prompter.ShowInfo(hostedBackupHint());
            return;
        }
        m_backup->mmBackup();
    });
    setCommand(QStringLiteral("mmRest"), [this] { m_backup->mmRest(); });
    setCommand(QStringLiteral("mmClose"), [this] { closeAllPages(); });
    setCommand(QStringLiteral("N9"), [this] { restart(); });
    setCommand(QStringLiteral("mmOut"), [this] { close(); });
    const Settings &settings = m_dm.settings();
    // The capture refers to the settings object held by the data module, not to the local name, so
    // it stays valid after buildMenu returns. The address is read when the command runs, not when
    // the menu is built.
    setCommand(QStringLiteral("mmHelp"),
               [this, &settings] { openUrl(settings.readString(Settings::Key::ManualURL)); });
    // F1 everywhere in the main window; the entry dialogs reach it through the shell.
    if (QAction *help = command(QStringLiteral("mmHelp"))) {
        help->setShortcut(QKeySequence(Qt::Key_F1));
        help->setShortcutContext(Qt::WindowShortcut);
    }
    setCommand(QStringLiteral("mmUrl"),
               [this, &settings] { openUrl(settings.readString(Settings::Key::HomeURL)); });
    setCommand(QStringLiteral("QQQQ1"),
               [this, &settings] { openQQ(settings.readString(Settings::Key::SupportQQ1)); });
    setCommand(QStringLiteral("mmAbout"), [this, &settings] {
        const Session &session = m_dm.session();
        // Stays empty for the account-set types that have no server to name, and also when the
        // hosted key cannot be read.
        QString server;
        if (session.DBType == 929)
            server = LanServerConfig::read(settings).serverIp.trimmed();
        else if (session.DBType == 912)
            server = hostedServer(session.HostedKey);
        TfrmAbout about(settings.readString(Settings::Key::HomeURL), session.AppPath,
                        TfrmAbout::accountSetPlace(session.DBType, server, session.ServerDataDir),
                        this);
        m_prompter.runDialog(about);
    });
}

void TfrmMain::refreshGroups()
{
    // A sub-menu has no action of its own: it is there while one of its commands is.
    for (QMenu *sub : menuBar()->findChildren<QMenu *>()) {
        // The search is recursive and also returns the top-level menus, whose parent is the menu
        // bar. Those are left as they are.
        if (sub->parent() == menuBar())
            continue;
        bool any = false;
        for (QAction *a : sub->actions())
            any = any || Permissions::isAvailable(a);
        Permissions::setAvailable(sub->menuAction(), any);
        // Two conditions must hold: at least one command inside is available, and the operator may
        // open the parent entry. The second matters because permission rows exist for the parent
        // and not for the commands under it.
        sub->menuAction()->setEnabled(any && permitted(sub->objectName()));
    }
}

void TfrmMain::buildStatusBar()
{
    const Session &s = m_dm.session();
    const Settings &settings = m_dm.settings();
    // Both numbers are read once and copied into the click handlers, so a changed setting does not
    // reach these panels while the window lives. The session texts below are likewise fixed at
    // construction.
    const QString qq1 = settings.readString(Settings::Key::SupportQQ1);
    const QString qq2 = settings.readString(Settings::Key::SupportQQ2);
    auto panel = [this](QLabel *label, int width) {
        label->setFixedWidth(width);
        statusBar()->addWidget(label);
    };
    panel(new QLabel(QStringLiteral("当前帐套：") + s.CurrentDBName, this), 200);
    panel(new QLabel(QStringLiteral("操作员：[") + s.CurrentUserCode + QStringLiteral("]") +
                         s.CurrentUserName,
                     this),
          220);
    panel(new LinkPanel(
              QStringLiteral("售后服务QQ：") + qq1, [this, qq1] { openQQ(qq1); }, this),
          220);
    panel(new LinkPanel(
              QStringLiteral("技术支持QQ：") + qq2, [this, qq2] { openQQ(qq2); }, this),
          220);
    panel(new QLabel(QStringLiteral("程序版本号：") + AppVersion::full(), this), 230);
    panel(new QLabel(s.DBType == 326 ? QStringLiteral("单机版") : QStringLiteral("网络版"), this),
          100);
    // addWidget has moved the labels under the status bar, which is why they are found here. They
    // come in the order they were added: pnlStatus1 is the account set and pnlStatus6 the 单机版/网络版
    // panel.
    const QList<QLabel *> labels = statusBar()->findChildren<QLabel *>();
    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i + 1));
}

QAction *TfrmMain::command(const QString &itemName) const
{
    // The search covers all menu levels and returns the first match, so item names must be unique
    // across the whole menu.
    for (QAction *a : menuBar()->findChildren<QAction *>()) {
        if (a->objectName() == itemName)
            return a;
    }
    return nullptr;
}

void TfrmMain::setCommand(const QString &itemName, const Command &action)
{
    QAction *a = command(itemName);
    // An unknown name is ignored and nothing is stored for it.
    if (!a)
        return;
    m_commands.insert(itemName, action);
    Permissions::setAvailable(a, true);
    a->setEnabled(permitted(itemName));
    // Availability has to be set before this recount. When the first command under 每日商品送货统计 gets
    // its action, the recount is what makes the parent entry usable.
    refreshGroups();
    // Setting a command a second time replaces the first: without the disconnect, one click would
    // run the action twice.
    disconnect(a, &QAction::triggered, this, nullptr);
    connect(a, &QAction::triggered, this, [this, itemName] {
        // The action is looked up at click time and copied, so it may replace its own entry while
        // it runs. An empty action does nothing.
        const Command c = m_commands.value(itemName);
        if (c)
            c();
    });
}

bool TfrmMain::permitted(const QString &itemName) const
{
    // Rows exist for second-level items only; third-level items follow their parent's menu.
    const UserPermissions::Row *row = m_dm.permissions().menuRow(itemName);
    // A row that exists decides alone, before the administrator check. Without a row, mmSQL is
    // refused to an ordinary operator and given to an administrator, while mmBackup is given to
    // both.
    if (row)
        return row->canPop == 1;
    // The SQL console and data initialisation can destroy the books: an operator without an
    // explicit grant does not get them.
    static const QStringList adminOnly{QStringLiteral("mmSQL"), QStringLiteral("mmClean")};
    return m_dm.permissions().administrator() || !adminOnly.contains(itemName);
}

void TfrmMain::refreshTitle()
{
    setWindowTitle(QStringLiteral("栖川销售送货单软件 ") + AppVersion::shortText() +
                   QStringLiteral(" - 【") + m_dm.session().CompanyName + QStringLiteral("】"));
}

void TfrmMain::refreshHomePage()
{
    // The home page sits inside a tab page, so the search has to be recursive. Nothing happens
    // while no such window is open or it has no dashboard.
    for (TfrmUI *home : findChildren<TfrmUI *>()) {
        if (HomeDashboardWidget *dashboard = home->dashboard())
            dashboard->reload();
    }
}

bool TfrmMain::runCommand(const QString &itemName)
{
    QAction *a = command(itemName);
    // trigger() would silently do nothing on a disabled action; the check lets the caller learn
    // that the command did not run.
    if (!a || !a->isEnabled())
        return false;
    // The action runs before this returns, including any modal dialog it opens. True means it was
    // started, not that it succeeded.
    a->trigger();
    return true;
}

QWidget *TfrmMain::moduleWindow(int tabIndex) const
{
    // An index out of range gives a null page and therefore a null window.
    QWidget *page = m_tabs->widget(tabIndex);
    return page ? page->property(kWindowOfPage).value<QWidget *>() : nullptr;
}

void TfrmMain::ShowMPIForm(const QString &key, const Factory &create)
{
    WaitScope wait(m_prompter);
    QWidget *page = nullptr;
    try {
        // The first use of a key inserts a null entry. The QPointer also turns null when its
        // window is deleted, so a closed window is built anew next time.
        QPointer<QWidget> &ref = m_windows[key];
        if (!ref) {
            // Non-null only while the tab is under construction, so the catch block knows whether
            // there is a page to delete. Deleting it also takes the tab out of the tab widget.
            page = new QWidget(m_tabs);
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            const int index = m_tabs->addTab(page, QString());
            QWidget *window = create();
            if (!window)
                throw AppError(QStringLiteral("窗体不存在。"));
            // The module window lives inside its tab.
            window->setParent(page);
            // A window type left from a dialog or top-level window would keep it outside the page.
            // Changing the flags hides the widget, which is one reason for the show() at the end.
            window->setWindowFlags(Qt::Widget);
            // Without this, close() would only hide the window: no destroyed signal would come and
            // the empty tab would remain.
            window->setAttribute(Qt::WA_DeleteOnClose);
            layout->addWidget(window);
            // The title is known only after the window exists. updateTabStrip recognises the home
            // page by this text, so that window's title must equal homeCaption().
            m_tabs->setTabText(index, window->windowTitle().trimmed());
            page->setProperty(kWindowOfPage, QVariant::fromValue<QWidget *>(window));
            ref = window;
            // The page is captured rather than the window, because by the time this signal arrives
            // the window is no longer a usable widget.
            connect(window, &QObject::destroyed, this, [this, page] { CloseMPISheet(page); });
            page = nullptr;
        }
        // Runs for new and already open windows alike, since adding a tab does not by itself bring
        // it to the front when others exist.
        for (int i = 0; i < m_tabs->count(); ++i) {
            if (moduleWindow(i) == ref.data()) {
                m_tabs->setCurrentIndex(i);
                break;
            }
        }
        ref->show();
    } catch (const AppError &e) {
        // The tab created for a window that could not be built does not stay behind.
        delete page;
        m_prompter.ShowError(QStringLiteral("建立窗体：") + e.fullText(),
                             QStringLiteral("错误提示"));
    }
    updateTabStrip();
}

void TfrmMain::CloseMPISheet(QWidget *page)
{
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        if (m_tabs->widget(i) != page)
            continue;
        m_tabs->removeTab(i);
        // removeTab only detaches the page, so it has to be deleted here. Deletion is postponed
        // because this call comes from the destruction of the page's own child.
        page->deleteLater();
        // The left neighbour comes forward: closing tab 2 of 0 to 3 shows tab 1. For tab 0 the tab
        // widget chooses.
        if (i > 0) {
            m_tabs->setCurrentIndex(i - 1);
            if (QWidget *w = moduleWindow(i - 1)) {
                w->raise();
                w->activateWindow();
            }
        }
        break;
    }
    if (m_tabs->count() == 1)
        updateTabStrip();
}

void TfrmMain::updateTabStrip()
{
    // Hides the tab strip when the page in front is the home page and shows it for any other.
    const bool home = m_tabs->tabText(m_tabs->currentIndex()) == homeCaption();
    m_tabs->tabBar()->setVisible(!home);
}

void TfrmMain::closeAllPages()
{
    // Going from the last tab down keeps the remaining indexes valid if a tab disappears on the
    // way. The home page is asked too, and a window that ignores its close event stays open.
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        if (QWidget *w = moduleWindow(i))
            w->close();
    }
}

void TfrmMain::restart()
{
    // Set before close() so that it already holds while the window is closing. If the operator
    // cancels in the exit window, close() returns false and the request is withdrawn.
    m_restart = true;
    if (!close())
        m_restart = false;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Leaving goes through the exit window with its automatic backup.
    TfrmClose exit(*m_backup, this);
    m_prompter.runDialog(exit);
    // Ignoring the event keeps the main window open with its pages untouched, since they are
    // closed only after the exit is confirmed.
    if (!exit.FisClose()) {
        event->ignore();
        return;
    }
    closeAllPages();
    event->accept();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A show event comes again whenever the window is shown anew, and the flag limits the checks
    // to the first. The zero timers let this handler return before any modal dialog opens.
    if (!m_tipChecked) {
        m_tipChecked = true;
        QTimer::singleShot(0, this, &TfrmMain::showStartTip);
        QTimer::singleShot(0, this, &TfrmMain::showUpgradeFailures);
    }
}

void TfrmMain::showUpgradeFailures()
{
    // For other operators this returns without marking anything, so the failures are still there
    // for the next administrator who logs in.
    if (!m_dm.permissions().administrator())
        return;
    QSqlDatabase db = m_dm.database();
    const QList<SchemaUpgrade::Failure> failures = SchemaUpgrade::unreportedFailures(db);
    if (failures.isEmpty())
        return;
    QStringList lines{
        QStringLiteral("本账套升级到当前版本时，以下项目没有完成，程序每次打开账套时会"
                       "再试：")};
    for (const SchemaUpgrade::Failure &f : failures)
        lines << QStringLiteral("· ") + f.meaning + QStringLiteral("（") + f.step +
                     QStringLiteral("：") + f.detail.left(300) + QStringLiteral("）");
    lines << QStringLiteral(
        "如果其他工作站正在使用账套，请让它们退出后重新打开；仍不能完成时，请备份"
        "账套并联系技术支持。");
    m_prompter.ShowWarning(lines.join(QLatin1Char('\n')));
    // Marked only after the message was displayed, so a run that ends earlier will report them
    // again.
    SchemaUpgrade::markReported(db, failures);
}

void TfrmMain::showStartTip()
{
    Session &s = m_dm.session();
    if (s.HelpTip != 1)
        return;
    // Cleared before the dialog opens, so the tip cannot come twice with the same session. The
    // stored setting changes only if the operator asks for that.
    s.HelpTip = 0;
    TfrmStartTip tip(this);
    // Goes through runCommand, so the manual opens only if the help command is enabled.
    connect(&tip, &TfrmStartTip::manualRequested, this,
            [this] { runCommand(QStringLiteral("mmHelp")); });
    m_prompter.runDialog(tip);
    if (tip.dontShowAgain()) {
        try {
            m_dm.settings().writeInteger(Settings::Key::HelpTip, 0);
        } catch (const AppError &e) {
            m_prompter.ShowError(e.fullText());
        }
    }
}

void TfrmMain::openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void TfrmMain::openQQ(const QString &number)
{
    // The number becomes the uin parameter of a chat link handed to the desktop, so a program
    // registered for that link scheme has to be installed.
    QDesktopServices::openUrl(QUrl(QStringLiteral("tencent://message/?uin=") + number +
                                   QStringLiteral("&Site=qcsale&Menu=yes")));
}
