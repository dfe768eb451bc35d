#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class BackupCommands;
class Prompter;
class QAction;
class QLabel;
class QTabWidget;
class Tdm;

// The main window: title, main menu, status bar and one tab per open module window, the home
// page first. A command that opens a window already open brings its tab forward.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *()>;
    using Command = std::function<void()>;

    TfrmMain(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmMain() override;

    static QString homeCaption() { return QStringLiteral("软件首页"); }
    // What "备份当前账套" tells in the hosted mode, where a backup is downloaded at exit.
    static QString hostedBackupHint()
    {
        return QStringLiteral("云端账套保存在云端服务器上，这里不能直接备份。\n"
                              "要在本机保存一份账套备份，请用admin管理员帐号登陆，退出软件时点"
                              "“备份退出”，备份文件将下载到系统设置中的自动备份目录。");
    }

    // Opens the module window of `key` in a tab, or activates its tab when it is open.
    void ShowMPIForm(const QString &key, const Factory &create);
    // Removes the tab of a closing module window.
    void CloseMPISheet(QWidget *page);

    // The main-menu command of that item name (second or third level), or null.
    QAction *command(const QString &itemName) const;
    // Runs a command when it is enabled; false when it is not.
    bool runCommand(const QString &itemName);
    // Gives a command its action; a command without one stays disabled.
    void setCommand(const QString &itemName, const Command &action);

    bool restartRequested() const { return m_restart; }

    // After the settings or a data initialisation changed them: the title shows the company name
    // in force, the home page's dashboard reads its figures again.
    void refreshTitle();
    void refreshHomePage();

    QTabWidget *tabs() const { return m_tabs; }
    QWidget *moduleWindow(int tabIndex) const;
    void closeAllPages();
    void restart();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void refreshGroups();
    // Whether the operator's permission rows allow a menu item (items without a row are allowed).
    bool permitted(const QString &itemName) const;
    void updateTabStrip();
    void openUrl(const QString &url);
    void openQQ(const QString &number);
    void showStartTip();
    // Tells the administrator, once, of the upgrade steps this account set could not take.
    void showUpgradeFailures();

    Tdm &m_dm;
    Prompter &m_prompter;
    std::unique_ptr<BackupCommands> m_backup;
    QTabWidget *m_tabs = nullptr;
    QHash<QString, QPointer<QWidget>> m_windows;
    QHash<QString, Command> m_commands;
    bool m_restart = false;
    bool m_tipChecked = false;
};
