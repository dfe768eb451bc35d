#pragma once

#include <QString>

// The files a fresh installation needs beside the executable: the template account set
// data/qcSale.FDB, the management database data/MUTILDB.FDB and, with a new management database,
// one ready account set "默认账套" so that a first-time user can go straight in.
class InstallationFiles
{
public:
    static const QString DefaultAccountSetName;

    // True when something is missing and ensure() would create it.
    static bool missing(const QString &appPath);
    // Creates what is missing; throws AppError on failure. A new management database lists every
    // account-set file already in data/ (a lost catalogue must not hide the books), each with the
    // default password.
    static void ensure(const QString &appPath, const QString &defaultPassword);
    // A management database that no longer opens: it is kept under a dated name and a new one
    // listing the files of data/ takes its place. Throws AppError.
    static void rebuildManagement(const QString &appPath, const QString &defaultPassword);
    // Makes a data folder that is not beside the program and puts the shipped import workbooks
    // (shippedPath + "Excel/") into its Excel/ folder where they are missing; a workbook the user
    // changed is kept. Throws AppError.
    static void prepareDataFolder(const QString &dataPath, const QString &shippedPath);
    // The note of a catalogue row rebuilt from a file.
    static const QString RebuiltNote;
};
