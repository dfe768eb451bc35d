/*
 * Decides whether a newer program version is on offer and starts the external updater for it.
 * CheckForUpdate first has the updater fetch the new description, then compares it with the
 * installed one. Launching and waiting are replaceable functions, with defaults set by the
 * constructor.
 */
#include "UpdateCheck.h"

#include "IniFile.h"

#include <QFile>
#include <QProcess>
#include <QThread>

UpdateCheck::UpdateCheck(const QString &appPath, Launcher launcher, Sleeper sleeper)
    : m_appPath(appPath), m_launch(std::move(launcher)), m_sleep(std::move(sleeper))
{
    if (!m_launch) {
        // A missing or failing updater is not reported.
        m_launch = [](const QString &program, const QStringList &args, bool) {
            if (QFile::exists(program))
                QProcess::startDetached(program, args);
        };
    }
    if (!m_sleep)
        m_sleep = [](int ms) { QThread::msleep(ms); };
}

QString UpdateCheck::updaterPath() const
{
    return m_appPath + QStringLiteral("qcUpdataApp");
}

bool UpdateCheck::CheckForUpdate(const QString &section)
{
    m_launch(updaterPath(), {QStringLiteral("down")}, false);
    m_sleep(200);

    const IniFile downloaded(m_appPath + QStringLiteral("UpdataTmp/UpConfig.ini"));
    if (!downloaded.exists())
        return false;
    // A missing flag reads as 0 and means no update.
    if (downloaded.readInteger(QStringLiteral("info"), QStringLiteral("ifupdata2"), 0) == 0)
        return false;

    const IniFile installed(m_appPath + QStringLiteral("UpConfig.ini"));
    if (!installed.exists()) {
        m_launch(updaterPath(), {section}, true);
        return true;
    }
    const QStringList newLines = downloaded.readSectionLines(section);
    if (newLines.isEmpty())
        return false;
    const QStringList currentLines = installed.readSectionLines(section);
    // Whole lines are compared, regardless of order and case: "ver=2" against "ver=1" starts the
    // update, while a line found only in the installed file does not.
    for (const QString &line : newLines) {
        if (!currentLines.contains(line, Qt::CaseInsensitive)) {
            m_launch(updaterPath(), {section}, true);
            return true;
        }
    }
    return false;
}
