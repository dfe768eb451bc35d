#pragma once

#include <QKeySequence>
#include <functional>

class QAbstractButton;
class QWidget;

// The keys Chinese office programs use for a window's commands (Ctrl+N 新建, Ctrl+S 保存,
// Ctrl+P 打印, F5 刷新, Delete, Esc, F1). A key presses its button only while the button is
// visible and enabled, so a command the operator has no right to, or that the window has
// switched off, is never run from the keyboard either. The key is shown in the button's tooltip.
class CommandShortcut
{
public:
    // The key works while the focus is anywhere in `scope` (a dialog, or a list window in a tab
    // of the main window, where each tab has keys of its own).
    static void bind(QWidget *scope, QAbstractButton *button, const QKeySequence &key);
    // The same for a key that only works while the focus is on `widget` itself (Delete in a grid,
    // not in the cell being edited).
    static void bindFocused(QWidget *widget, QAbstractButton *button, const QKeySequence &key);
    // A key that runs `command` while the focus is in `scope` (or on it only).
    static void bindCommand(QWidget *scope, const QKeySequence &key, std::function<void()> command,
                            bool focusedOnly = false);

    // F1 in any window opens the program's help; the main window says what that is.
    static void setHelp(std::function<void()> help);
    static void bindHelp(QWidget *window);
    static bool hasHelp();
};
