/*
 * Turns the operator's permission rows into the enabled state of live Qt objects, keeping its own
 * marks on them as dynamic properties. MenuPop() loads the rows and sets the menu items that have
 * one; ModuleIfTrue() reads the same rows for one window, resolves each named command through
 * governingName() and hands the forbidden ones to deny(). From then on a signal handler or an
 * event filter reverses every attempt to enable a denied command.
 */
#include "Permissions.h"

#include "AppError.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {
const char *const kAvailable = "qcsaleAvailable";
const char *const kGovernedBy = "qcsaleGovernedBy";
const char *const kDenied = "qcsaleDenied";
} // namespace

void Permissions::setAvailable(QObject *action, bool available)
{
    action->setProperty(kAvailable, available);
}

bool Permissions::isAvailable(const QObject *action)
{
    // An action that was never marked yields an invalid QVariant, which converts to false, so
    // unmarked means unavailable.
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
            // An item that opens a submenu is looked up by the submenu's object name, a plain
            // command by its own.
            const QString name = item->menu() ? item->menu()->objectName() : item->objectName();
            // An item without a row keeps its present state. With a row both conditions count:
            // canPop 1 on an item not marked available still disables it.
            if (const UserPermissions::Row *row = permissions.menuRow(name))
                item->setEnabled(row->canPop == 1 && isAvailable(item));
        }
    }
}

QString Permissions::governingName(const QObject *command)
{
    // An explicit mark wins over the name. Otherwise "btnAddPop" gives "btnAdd", while a command
    // named just "Pop" keeps its name.
    const QString own = command->property(kGovernedBy).toString();
    if (!own.isEmpty())
        return own;
    QString name = command->objectName();
    // A copy of a command (the grid's popup menu) is named after its original.
    if (name.endsWith(QLatin1String("Pop")) && name.size() > 3)
        name.chop(3);
    return name;
}

void Permissions::governBy(QObject *copy, const QString &originalName)
{
    copy->setProperty(kGovernedBy, originalName);
}

bool Permissions::isDenied(const QObject *command)
{
    return command->property(kDenied).toBool();
}

namespace {

// Keeps a denied control disabled: windows enable their commands again as their state changes
// (a row is chosen, an entry window is attached), and a right taken away must outlast that.
class DenialGuard : public QObject
{
public:
    explicit DenialGuard(QObject *parent) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            auto *w = static_cast<QWidget *>(watched);
            // Disabling raises EnabledChange once more, but isEnabled() is false by then, so the
            // recursion ends there.
            if (w->isEnabled() && Permissions::isDenied(w))
                w->setEnabled(false);
        }
        return false;
    }
};

// One guard per window, found by its name (the class has no meta-object of its own).
QObject *guardOf(QWidget *frm)
{
    const QString name = QStringLiteral("qcsaleDenialGuard");
    // Only direct children are searched, so the guard of a nested widget is not taken for this
    // one's. The guard is a child of frm and is deleted with it.
    if (QObject *guard = frm->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return guard;
    auto *guard = new DenialGuard(frm);
    guard->setObjectName(name);
    return guard;
}

} // namespace

void Permissions::deny(QObject *command, QObject *guardOwner)
{
    // A second call must not connect the handler again.
    if (isDenied(command))
        return;
    command->setProperty(kDenied, true);
    if (auto *action = qobject_cast<QAction *>(command)) {
        action->setEnabled(false);
        QObject::connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
            if (enabled)
                action->setEnabled(false);
        });
    } else if (auto *widget = qobject_cast<QWidget *>(command)) {
        widget->setEnabled(false);
        // For a widget, guardOwner must itself be a widget, since guardOf() dereferences it.
        widget->installEventFilter(guardOf(qobject_cast<QWidget *>(guardOwner)));
    }
}

void Permissions::ModuleIfTrue(Tdm &dm, const QString &AParentName, QWidget *Frm)
{
    if (!Frm)
        return;
    const QStringList denied = dm.permissions().deniedControls(AParentName);
    if (denied.isEmpty())
        return;
    // Commands without an object name are skipped, even when governBy() has marked them. Letter
    // case does not matter in the comparison.
    const auto govern = [&](QObject *command) {
        if (!command->objectName().isEmpty() &&
            denied.contains(governingName(command), Qt::CaseInsensitive))
            deny(command, Frm);
    };
    // Only children that exist at this moment are found, so the window must be fully built before
    // the call.
    for (QWidget *control : Frm->findChildren<QWidget *>())
        govern(control);
    // Toolbar and menu commands are actions rather than widgets.
    for (QAction *action : Frm->findChildren<QAction *>())
        govern(action);
}
