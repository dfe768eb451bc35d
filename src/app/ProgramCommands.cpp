/*
 * Binds seven command names of the main window to handlers that each open a modal TfrmGroup window
 * on its list number.
 */
#include "ProgramCommands.h"

#include "Tdm.h"
#include "TfrmGroup.h"
#include "TfrmMain.h"

void ProgramCommands::install(TfrmMain &main, Tdm &dm, Prompter &prompter)
{
    // The lookup lists, each a modal window on its list number.
    const QList<QPair<const char *, int>> lookupLists = {
        {"mmColor", 1},     {"mmPinPai", 2}, {"mmSpKG", 3},  {"mmDW", 6},
        {"mmMoneyType", 7}, {"mmShType", 8}, {"mmCarNO", 9},
    };
    for (const auto &list : lookupLists) {
        const int type = list.second;
        // The handler copies the number but refers to main, dm and prompter, which must outlive
        // it.
        main.setCommand(QString::fromLatin1(list.first), [&main, &dm, &prompter, type] {
            TfrmGroup window(dm, prompter, &main);
            window.ShowME(type);
        });
    }
}
