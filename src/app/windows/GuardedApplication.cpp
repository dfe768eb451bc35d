/*
 * Wraps event delivery in a try block and sends what escapes to report, which counts it, logs it
 * and, if a prompter is set, shows it.
 */
#include "GuardedApplication.h"

#include "AppError.h"
#include "Prompter.h"

#include <exception>

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        report(e.fullText());
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("未知错误。"));
    }
    // After an exception the event counts as not handled.
    return false;
}

void GuardedApplication::report(const QString &text)
{
    ++m_caught;
    qWarning("An exception left an event handler: %s", qUtf8Printable(text));
    // The message box runs its own event loop; an error raised while it is up is only logged.
    if (!m_prompter || m_reporting)
        return;
    m_reporting = true;
    // A failure to show the message must not escape either, or m_reporting would stay true and
    // later errors would never be shown.
    try {
        m_prompter->ShowError(QStringLiteral("操作失败：") + text);
    } catch (...) {
        qWarning("The error could not be shown.");
    }
    m_reporting = false;
}
