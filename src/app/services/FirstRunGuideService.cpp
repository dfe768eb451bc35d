#include "FirstRunGuideService.h"

#include "Settings.h"
#include "Tdm.h"

#include <QFileInfo>
#include <QSqlDatabase>

FirstRunGuideService::FirstRunGuideService(Tdm &dm) : m_dm(dm) {}

QString FirstRunGuideService::accountSetKey()
{
    // "host/port:path" in the server modes, a plain path in the embedded one: the file name
    // names the account set in both.
    QString name = m_dm.database().databaseName();
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    name = QFileInfo(name).fileName();
    // "=" and brackets would break the settings line.
    name.replace(QLatin1Char('='), QLatin1Char('_'));
    name.replace(QLatin1Char('['), QLatin1Char('_'));
    name.replace(QLatin1Char(']'), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("default") : name;
}

bool FirstRunGuideService::shouldShow()
{
    if (m_dm.settings().file().readInteger(section(), accountSetKey(), 0) == 1)
        return false;
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT FIRST 1 1 FROM BUSBILL"));
    return !q.next();
}

void FirstRunGuideService::dismiss()
{
    IniFile(m_dm.settings().filePath()).writeInteger(section(), accountSetKey(), 1);
}
