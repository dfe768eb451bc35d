#pragma once

#include <QString>

class Prompter;
class Tdm;
class TfrmMain;
class TfrmUI;

// Gives the main window's menu commands the windows that the modules above the shell provide
// (master data, documents, reports). A command whose window is not there stays disabled.
class ProgramCommands
{
public:
    static void install(TfrmMain &main, Tdm &dm, Prompter &prompter);
    // What the home page opens beyond the menu commands: a debtor's statement.
    static void installHomePage(TfrmUI &home, TfrmMain &main, Tdm &dm, Prompter &prompter);

    // Opens the customer statement (or brings it forward) filtered to one customer and runs it,
    // as a click on a debtor of the home page does. False, with nothing opened, when the
    // operator may not use the statement.
    static bool openCustomerStatement(TfrmMain &main, Tdm &dm, Prompter &prompter,
                                      const QString &cusCode, const QString &cusName);
};
