#pragma once

#include <QApplication>

class Prompter;

// The program's application object. Every handler that can fail catches its own errors and says
// what went wrong; this is the last line of defence for one that does not: an exception that
// would leave an event handler (and make Qt end the process, losing the user's unsaved note) is
// logged and shown instead, and the program goes on.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);

    // Where escaped errors are shown; without one they are only logged.
    void setPrompter(Prompter *prompter) { m_prompter = prompter; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Escaped exceptions caught so far.
    int caughtCount() const { return m_caught; }

private:
    void report(const QString &text);

    Prompter *m_prompter = nullptr;
    bool m_reporting = false;
    int m_caught = 0;
};
