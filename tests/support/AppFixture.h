#pragma once

#include "InstallationFiles.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A fresh installation in a temporary folder: data/qcSale.FDB, data/MUTILDB.FDB and the
// ready-made account set, created once per test program and copied for each test.
class AppFixture
{
public:
    AppFixture()
    {
        QVERIFY2(m_dir.isValid(), "temporary folder");
        appPath = m_dir.path() + QLatin1Char('/');
        InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
        session.AppPath = appPath;
        session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
        settings = std::make_unique<Settings>(appPath);
    }

    QString appPath;
    Session session;
    std::unique_ptr<Settings> settings;
    ScriptedPrompter prompter;

private:
    QTemporaryDir m_dir;
};
