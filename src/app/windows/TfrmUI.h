#pragma once

#include "TfrmBase.h"

#include <functional>

class HomeDashboardWidget;
class Prompter;
class QFrame;
class QMenu;
class QTreeWidget;
class Tdm;
class TfrmMain;

// The home page "软件首页": large buttons on three pages, a report tree and pop-up menus. Every
// command goes through the main menu, so the operator's menu permissions govern it too. It is
// the first tab and refuses to close. Beside the buttons: the first-run guide of a new account set
// and, for operators who may read the statistics, the month at a glance.
class TfrmUI : public TfrmBase
{
    Q_OBJECT

public:
    TfrmUI(TfrmMain &main, Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Runs the main-menu command when it is enabled, otherwise tells the operator why not.
    void runChecked(const QString &itemName);
    // The action of a report-tree item (0 to 8).
    void runReportItem(int item, const QPoint &popupAt);
    QMenu *periodMenu() const { return m_periodMenu; }
    QMenu *reportMenu() const { return m_reportMenu; }
    // The first-run guide; null once dismissed or when the account set needs none.
    QFrame *guide() const { return m_guide; }
    // Null for operators who may read neither the monthly statistics nor the receivables.
    HomeDashboardWidget *dashboard() const { return m_dashboard; }
    // What a click on a debtor of the dashboard opens (customer code and name). Without it the
    // receivables statistics open.
    void setDebtorOpener(std::function<void(const QString &, const QString &)> open);
    void dismissGuide();

    static QString permissionMessage()
    {
        return QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。");
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QWidget *buildPage(const QList<QPair<QString, QString>> &buttons, bool withReports);
    bool commandEnabled(const QString &itemName) const;
    void showPeriodMenu(int item, const QPoint &at);
    QFrame *buildGuide(QWidget *parent);

    TfrmMain &m_main;
    Tdm &m_dm;
    Prompter &m_prompter;
    QFrame *m_guide = nullptr;
    HomeDashboardWidget *m_dashboard = nullptr;
    QTreeWidget *m_tree = nullptr;
    QMenu *m_periodMenu = nullptr;
    QMenu *m_reportMenu = nullptr;
    int m_periodItem = 4;
};
