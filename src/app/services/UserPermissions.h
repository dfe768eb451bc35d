#pragma once

#include <QList>
#include <QString>

class Tdm;

// The logged-in operator's permission rows (ZlUserModule), read once per login. The built-in
// administrator (code "admin" in any letter case) has no rows and is never restricted.
class UserPermissions
{
public:
    struct Row
    {
        int mainKey = 0;
        int upKey = 0;
        QString moduleEnName;
        int canPop = 0;
        int ifForm = 0;
    };

    static bool isAdministrator(const QString &userCode);

    // Reads the rows of the operator; nothing for the administrator.
    void load(Tdm &dm, const QString &userCode);

    bool administrator() const { return m_administrator; }
    const QList<Row> &rows() const { return m_rows; }
    // The module row (IfForm 1) of a main-menu item, if there is one.
    const Row *menuRow(const QString &itemName) const;
    // The names of the controls that the operator may not use in the window opened by the given
    // main-menu item.
    QStringList deniedControls(const QString &parentName) const;
    // Whether the operator may use the control of the window opened by the given main-menu item
    // from wherever it is offered: the window's own entry and the control's must both allow it
    // (an entry the account set lacks allows).
    bool allows(const QString &parentName, const QString &controlName) const;

private:
    bool m_administrator = true;
    QList<Row> m_rows;
};
