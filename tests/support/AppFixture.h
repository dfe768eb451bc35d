#pragma once

#include "InstallationFiles.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"

#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A fresh installation in a temporary folder: data/qcSale.FDB, data/MUTILDB.FDB and the
// ready-made account set "默认账套". The installation is made once per test program (the first
// fixture pays for creating the databases) and copied file by file for every fixture after it, so
// each test still starts on files nobody else has touched.
class AppFixture
{
public:
    AppFixture();

    // The folder of the program's one ready installation (made on first use, removed at exit);
    // empty when it could not be made (the fixture's test then fails with the reason).
    static QString readyInstallation();

    QString appPath;
    Session session;
    std::unique_ptr<Settings> settings;
    ScriptedPrompter prompter;

private:
    QTemporaryDir m_dir;
};
