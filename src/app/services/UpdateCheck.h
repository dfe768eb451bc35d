#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The update check of the start-up: the updater program beside the executable downloads the
// update configuration; when the downloaded product section holds a line the installed one does
// not, the updater is started interactively and the program ends.
class UpdateCheck
{
public:
    // Starts a program without waiting; `shown` is false for the silent download.
    using Launcher =
        std::function<void(const QString &program, const QStringList &args, bool shown)>;
    using Sleeper = std::function<void(int ms)>;

    explicit UpdateCheck(const QString &appPath, Launcher launcher = {}, Sleeper sleeper = {});

    QString updaterPath() const;
    // Returns true when the program must end because the updater took over.
    bool CheckForUpdate(const QString &section);

private:
    QString m_appPath;
    Launcher m_launch;
    Sleeper m_sleep;
};
