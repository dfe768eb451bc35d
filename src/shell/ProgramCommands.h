#pragma once

class Prompter;
class Tdm;
class TfrmMain;

// Gives the main window's menu commands the windows that the modules above the shell provide
// (master data, documents, reports). A command whose window is not there stays disabled.
class ProgramCommands
{
public:
    static void install(TfrmMain &main, Tdm &dm, Prompter &prompter);
};
