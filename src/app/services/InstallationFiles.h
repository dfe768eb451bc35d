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
    // Creates what is missing; throws AppError on failure.
    static void ensure(const QString &appPath, const QString &defaultPassword);
};
