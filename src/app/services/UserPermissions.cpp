#include "UserPermissions.h"

#include "Tdm.h"

bool UserPermissions::isAdministrator(const QString &userCode)
{
    return userCode.trimmed().toLower() == QStringLiteral("admin");
}

void UserPermissions::load(Tdm &dm, const QString &userCode)
{
    // Clearing comes first so that a switch to the administrator, which returns early, leaves no
    // rows of the previous operator behind.
    m_rows.clear();
    m_administrator = isAdministrator(userCode);
    if (m_administrator)
        return;
    QSqlQuery q = dm.exec(QStringLiteral("Select MAINKEY, UPKEY, ModuleEnName,CanPop, IFFORM from "
                                         "ZlUserModule Where UserCode=?"),
                          {userCode.trimmed()});
    while (q.next()) {
        Row r;
        r.mainKey = q.value(0).toInt();
        r.upKey = q.value(1).toInt();
        r.moduleEnName = q.value(2).toString().trimmed();
        r.canPop = q.value(3).toInt();
        r.ifForm = q.value(4).toInt();
        m_rows.append(r);
    }
}

// The pointer leads into m_rows, so it holds only until the next load; nullptr means that no row
// matched.
const UserPermissions::Row *UserPermissions::menuRow(const QString &itemName) const
{
    for (const Row &r : m_rows) {
        if (r.ifForm == 1 && r.moduleEnName.compare(itemName, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

// Finds the first row with the parent's name, then collects its direct children whose canPop is 0;
// a child without a row is not listed.
QStringList UserPermissions::deniedControls(const QString &parentName) const
{
    if (m_administrator)
        return {};
    int parentKey = 0;
    for (const Row &r : m_rows) {
        if (r.moduleEnName.compare(parentName, Qt::CaseInsensitive) == 0) {
            parentKey = r.mainKey;
            break;
        }
    }
    QStringList denied;
    for (const Row &r : m_rows) {
        if (r.upKey == parentKey && r.canPop == 0)
            denied << r.moduleEnName;
    }
    return denied;
}

bool UserPermissions::allows(const QString &parentName, const QString &controlName) const
{
    if (m_administrator)
        return true;
    if (const Row *module = menuRow(parentName); module && module->canPop != 1)
        return false;
    return !deniedControls(parentName).contains(controlName, Qt::CaseInsensitive);
}
