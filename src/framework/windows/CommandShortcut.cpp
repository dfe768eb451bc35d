#include "CommandShortcut.h"

#include <QAbstractButton>
#include <QPointer>
#include <QShortcut>

namespace {
std::function<void()> &helpCommand()
{
    static std::function<void()> help;
    return help;
}

void pressIfAllowed(QAbstractButton *button)
{
    // A button hidden or switched off (by the permissions or the window's state) keeps its key off.
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

void addKeyToTooltip(QAbstractButton *button, const QKeySequence &key)
{
    const QString keyText = key.toString(QKeySequence::NativeText);
    QString tip = button->toolTip();
    if (tip.isEmpty())
        tip = button->text().remove(QLatin1Char('&')).trimmed();
    if (!tip.contains(keyText))
        tip += QStringLiteral(" (%1)").arg(keyText);
    button->setToolTip(tip);
}
} // namespace

namespace {
void bindWith(QWidget *scope, QAbstractButton *button, const QKeySequence &key,
              Qt::ShortcutContext context)
{
    auto *shortcut = new QShortcut(key, scope);
    shortcut->setContext(context);
    QPointer<QAbstractButton> guarded(button);
    QObject::connect(shortcut, &QShortcut::activated, button,
                     [guarded] { pressIfAllowed(guarded.data()); });
    addKeyToTooltip(button, key);
}
} // namespace

void CommandShortcut::bind(QWidget *scope, QAbstractButton *button, const QKeySequence &key)
{
    bindWith(scope, button, key, Qt::WidgetWithChildrenShortcut);
}

void CommandShortcut::bindFocused(QWidget *widget, QAbstractButton *button, const QKeySequence &key)
{
    bindWith(widget, button, key, Qt::WidgetShortcut);
}

void CommandShortcut::bindCommand(QWidget *window, const QKeySequence &key,
                                  std::function<void()> command, bool focusedOnly)
{
    auto *shortcut = new QShortcut(key, window);
    shortcut->setContext(focusedOnly ? Qt::WidgetShortcut : Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(command));
}

void CommandShortcut::setHelp(std::function<void()> help)
{
    helpCommand() = std::move(help);
}

bool CommandShortcut::hasHelp()
{
    return bool(helpCommand());
}

void CommandShortcut::bindHelp(QWidget *window)
{
    bindCommand(window, QKeySequence(Qt::Key_F1), [] {
        if (helpCommand())
            helpCommand()();
    });
}
