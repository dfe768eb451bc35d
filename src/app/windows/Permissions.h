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
    // When a module window opens: disables its controls and actions whose row under the window's
    // main-menu item forbids them, for good (the window cannot enable them again). A copy of a
    // command follows its original: "<name>Pop" follows "<name>", and so does a command marked
    // with `governBy`.
    static void ModuleIfTrue(Tdm &dm, const QString &AParentName, QWidget *Frm);

    // The catalogue name that decides over a command.
    static QString governingName(const QObject *command);
    // Ties a copy of a command (another menu's item, a shortcut's action) to its original.
    static void governBy(QObject *copy, const QString &originalName);
    // Whether ModuleIfTrue took the command away.
    static bool isDenied(const QObject *command);
    // Disables the command for good; a widget's guard lives in guardOwner.
    static void deny(QObject *command, QObject *guardOwner);
};
