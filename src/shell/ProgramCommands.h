#pragma once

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
    // What the home page opens beyond the menu commands: a debtor's receivables.
    static void installHomePage(TfrmUI &home, TfrmMain &main, Tdm &dm, Prompter &prompter);
};
