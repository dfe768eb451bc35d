#include "InputMethods.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QInputMethodQueryEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextEdit>
#include <QWidget>

const QList<InputMethods::Framework> &InputMethods::known()
{
    static const QList<Framework> list = {
        {QStringLiteral("fcitx5"),
         QStringLiteral("libfcitx5platforminputcontextplugin.so"),
         {QStringLiteral("fcitx5")},
         {QStringLiteral("fcitx5-remote"), QStringLiteral("-o")}},
        {QStringLiteral("ibus"),
         QStringLiteral("libibusplatforminputcontextplugin.so"),
         {QStringLiteral("ibus-daemon"), QStringLiteral("ibus")},
         {}},
    };
    return list;
}

QStringList InputMethods::installed(const QString &pluginDir, const QStringList &path)
{
    QStringList names;
    for (const Framework &f : known()) {
        bool present = QFileInfo::exists(QDir(pluginDir).filePath(f.plugin));
        for (const QString &program : f.programs) {
            for (const QString &dir : path) {
                const QFileInfo exe(QDir(dir).filePath(program));
                present = present || (exe.isFile() && exe.isExecutable());
            }
        }
        if (present)
            names << f.name;
    }
    return names;
}

QStringList InputMethods::installed()
{
    const QString plugins =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts");
    return installed(plugins,
                     qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

namespace {
// Watches the fields of one window: they are found when it is first shown; a field that gets
// the focus switches the input on.
class FieldWatcher : public QObject
{
public:
    FieldWatcher(QWidget *window, QStringList activate, InputMethods::Launcher launch)
        : QObject(window), m_window(window), m_activate(std::move(activate)),
          m_launch(std::move(launch))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !m_fieldsFound) {
            m_fieldsFound = true;
            watchFields();
        } else if (watched != m_window && event->type() == QEvent::FocusIn &&
                   !m_activate.isEmpty() && takesComposition(static_cast<QWidget *>(watched))) {
            m_launch(m_activate.first(), m_activate.mid(1));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Whether the field takes composed text now: codes, numbers and picked values keep the
    // input method off (they answer the input method's question themselves), and so do
    // read-only and password fields.
    static bool takesComposition(QWidget *field)
    {
        if (const auto *line = qobject_cast<QLineEdit *>(field)) {
            if (line->isReadOnly() || line->echoMode() != QLineEdit::Normal)
                return false;
        }
        if (!field->isEnabled() || !field->testAttribute(Qt::WA_InputMethodEnabled))
            return false;
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(field, &query);
        return query.value(Qt::ImEnabled).toBool();
    }

    void watchFields()
    {
        QList<QWidget *> fields;
        for (QLineEdit *e : m_window->findChildren<QLineEdit *>()) {
            // The line edits inside spin boxes and date pickers take digits only.
            if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                fields << e;
        }
        for (QPlainTextEdit *e : m_window->findChildren<QPlainTextEdit *>())
            fields << e;
        for (QTextEdit *e : m_window->findChildren<QTextEdit *>())
            fields << e;
        // Whether a field takes composed text is asked each time it gets the focus: the fields
        // decide that themselves, and it may change.
        for (QWidget *field : fields)
            field->installEventFilter(this);
    }

    QPointer<QWidget> m_window;
    QStringList m_activate;
    InputMethods::Launcher m_launch;
    bool m_fieldsFound = false;
};
} // namespace

void InputMethods::applyTo(QWidget *window, const QString &name, Launcher launch)
{
    if (!window)
        return;
    const QString wanted = name.trimmed();
    for (const Framework &f : known()) {
        if (f.name.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (!launch)
            launch = [](const QString &program, const QStringList &arguments) {
                // The framework's own control program, found on PATH; the arguments are fixed.
                const QString exe = QStandardPaths::findExecutable(program);
                return !exe.isEmpty() && QProcess::startDetached(exe, arguments);
            };
        new FieldWatcher(window, f.activate, std::move(launch));
        return;
    }
}
