#pragma once

#include <QString>

class QMenuBar;
class QObject;
class QWidget;
class Prompter;
class Tdm;

// Applies the logged-in operator's permissions to the main menu and to module windows. The
// administrator is never restricted; errors leave whatever was enabled.
class Permissions
{
public:
    // Marks a menu command whose window exists in this build; MenuPop never enables others.
    static void setAvailable(QObject *action, bool available);
    static bool isAvailable(const QObject *action);

    // At login: reads the operator's rows and enables or disables each second-level menu item
    // that has a module row (items below them follow their parent).
    static void MenuPop(Tdm &dm, Prompter &prompter, QMenuBar *menuBar);
    // When a module window opens: disables its controls whose row under the window's main-menu
    // item forbids them.
    static void ModuleIfTrue(Tdm &dm, const QString &AParentName, QWidget *Frm);
};
