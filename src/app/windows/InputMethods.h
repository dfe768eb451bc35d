#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The input methods the settings window offers and how an entry window switches to the chosen
// one. On Linux an input method is a framework (fcitx5, ibus) that the program's fields talk to
// through Qt's input-context plugin; a framework counts as installed when its plugin for Qt 6 or
// its program is present.
class InputMethods
{
public:
    struct Framework
    {
        QString name;         // what the settings store under IME
        QString plugin;       // Qt's input-context plugin file
        QStringList programs; // any one of them on PATH
        // What turns the framework's input on for the focused field; empty when the framework
        // switches by itself.
        QStringList activate;
    };
    static const QList<Framework> &known();

    // The installed frameworks, in the order of known(); pluginDir is Qt's folder of
    // platform input-context plugins, path the folders of PATH.
    static QStringList installed(const QString &pluginDir, const QStringList &path);
    // The same for this system.
    static QStringList installed();

    // Starts a program with arguments without waiting; true when it started.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    // The text fields of the window (line edits, text edits, editable combo boxes) use the input
    // method `name` (a name of known(); any other name, and an empty one, change nothing):
    // focusing one that takes composed text turns the framework's input on. Fields that keep the
    // input method off (codes, numbers, picked values, read-only and password fields) are left
    // alone. The fields are looked up when the window is first shown, so a derived window's
    // fields count too.
    static void applyTo(QWidget *window, const QString &name, Launcher launch = {});
};
