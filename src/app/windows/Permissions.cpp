#include "Permissions.h"

#include "AppError.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {
const char *const kAvailable = "qcsaleAvailable";
}

void Permissions::setAvailable(QObject *action, bool available)
{
    action->setProperty(kAvailable, available);
}

bool Permissions::isAvailable(const QObject *action)
{
    return action->property(kAvailable).toBool();
}

void Permissions::MenuPop(Tdm &dm, Prompter &prompter, QMenuBar *menuBar)
{
    UserPermissions &permissions = dm.permissions();
    if (UserPermissions::isAdministrator(dm.session().CurrentUserCode)) {
        permissions.load(dm, dm.session().CurrentUserCode);
        return;
    }
    WaitScope wait(prompter, QStringLiteral("载入权限列表......"));
    try {
        permissions.load(dm, dm.session().CurrentUserCode);
    } catch (const AppError &) {
        return;
    }
    for (QAction *top : menuBar->actions()) {
        if (!top->menu())
            continue;
        for (QAction *item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QString name = item->menu() ? item->menu()->objectName() : item->objectName();
            if (const UserPermissions::Row *row = permissions.menuRow(name))
                item->setEnabled(row->canPop == 1 && isAvailable(item));
        }
    }
}

void Permissions::ModuleIfTrue(Tdm &dm, const QString &AParentName, QWidget *Frm)
{
    if (!Frm)
        return;
    const QStringList denied = dm.permissions().deniedControls(AParentName);
    if (denied.isEmpty())
        return;
    for (QWidget *control : Frm->findChildren<QWidget *>()) {
        if (denied.contains(control->objectName(), Qt::CaseInsensitive))
            control->setEnabled(false);
    }
    // Toolbar and menu commands are actions rather than widgets.
    for (QAction *action : Frm->findChildren<QAction *>()) {
        if (denied.contains(action->objectName(), Qt::CaseInsensitive))
            action->setEnabled(false);
    }
}
