#pragma once

#include "TfrmBase.h"

class Prompter;
class QMenu;
class QTreeWidget;
class TfrmMain;

// The home page "软件首页": large buttons on three pages, a report tree and pop-up menus. Every
// command goes through the main menu, so the operator's menu permissions govern it too. It is
// the first tab and refuses to close.
class TfrmUI : public TfrmBase
{
    Q_OBJECT

public:
    TfrmUI(TfrmMain &main, Prompter &prompter, QWidget *parent = nullptr);

    // Runs the main-menu command when it is enabled, otherwise tells the operator why not.
    void runChecked(const QString &itemName);
    // The action of a report-tree item (0 to 8).
    void runReportItem(int item, const QPoint &popupAt);
    QMenu *periodMenu() const { return m_periodMenu; }
    QMenu *reportMenu() const { return m_reportMenu; }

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

    TfrmMain &m_main;
    Prompter &m_prompter;
    QTreeWidget *m_tree = nullptr;
    QMenu *m_periodMenu = nullptr;
    QMenu *m_reportMenu = nullptr;
    int m_periodItem = 4;
};
