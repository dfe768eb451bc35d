#pragma once

#include <QString>

// Where an installation keeps its account sets (data/), SysSet.ini, backups, grid layouts, print
// templates and import workbooks. A copy of the program in a folder of its own keeps them beside
// the executable. An installed program (the executable in <prefix>/bin with its shipped files in
// <prefix>/share/qcsale, as the package puts it under /usr) or one whose folder this user cannot
// write keeps them in the user's data folder, $XDG_DATA_HOME/qcsale (~/.local/share/qcsale).
// Nothing is moved between the two places.
class DataFolder
{
public:
    // The folder of the executable, ending in "/".
    static QString programFolder();
    // The shipped read-only files of an installed program: <prefix>/share/qcsale/.
    static QString sharedFolder(const QString &programFolder);
    // Where the files shipped with the program (the import workbooks under Excel/) are: the
    // shared folder of an installed program, otherwise the program's own folder.
    static QString shippedFolder(const QString &programFolder);
    // Whether the program lies in the installed layout (its shared folder exists).
    static bool isInstalled(const QString &programFolder);
    // The user's own data folder of this program, ending in "/"; empty when the system gives
    // the user no data location.
    static QString userFolder();
    // The data folder for a program in programFolder: programFolder itself when the program is
    // not installed and the folder is writable, otherwise userFolder.
    static QString choose(const QString &programFolder, const QString &userFolder);
    // The data folder of the running program.
    static QString current();
};
