#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class Prompter;
class QApplication;
class Settings;
class Tdm;
struct Session;

// The program's start, in a fixed order: single instance, formats, resolution notice, connection
// mode, account set, data module, update check, login, main window. Each step after the single
// instance check can be replaced, so that the order can be checked without windows.
class StartUp
{
public:
    struct Steps
    {
        std::function<QSize()> screenSize;
        // Shows the account-set window; true when an account set was entered.
        std::function<bool(Session &, Settings &)> selectAccountSet;
        // Creates the data module's connection and session; false ends the program.
        std::function<bool(Tdm &)> createDataModule;
        // True when the updater (beside the executable in programPath) took over and the
        // program must end.
        std::function<bool(const QString &programPath)> checkForUpdate;
        std::function<bool(Tdm &)> login;
        // Runs the main window until it closes; true when the program is to start again.
        std::function<bool(Tdm &)> mainWindow;
    };

    // appPath is the data folder (DataFolder): account sets, SysSet.ini, backups, layouts.
    StartUp(Prompter &prompter, const QString &appPath, const QString &lockFilePath);

    // The windows and services of the real program.
    Steps &steps() { return m_steps; }
    // Runs the sequence; returns the process exit code.
    int run();
    // Whether the main window asked to start the program again (after run()).
    bool restartRequested() const { return m_restart; }

    static QString defaultLockFilePath();
    // Names, hint colours, the Chinese locale and translations of Qt's own texts and dialogs.
    static void applyAppearance(QApplication &app);
    // The program's entry point. "--help" and "--version" print their text and end before
    // anything else is made. With the argument "--init-data" it only makes the data folder,
    // the template and management databases and the ready account set, prints the data folder
    // and ends (0, or 1 with the reason on standard error); nothing is shown. Without a display
    // (and no Qt platform chosen) it says so and ends with 1.
    static int main(int argc, char **argv);
    // What "--help" prints.
    static const char *helpText();
    // The name of the desktop entry and icon of the installed program.
    static const QString DesktopId;

private:
    void useProgramWindows();
    static int prepareDataOnly(int argc, char **argv);

    Prompter &m_prompter;
    QString m_appPath;
    QString m_lockFilePath;
    Steps m_steps;
    bool m_restart = false;
};
