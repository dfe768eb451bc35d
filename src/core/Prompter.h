#pragma once

#include <QString>
#include <QStringList>

class QDialog;

// Every message, question, input box, file choice, modal window and wait window of the program goes
// through a Prompter. The program hands windows a Prompter that shows real dialogs; tests hand them
// a scripted one that records what was asked and answers from a queue, so every flow runs headless.
class Prompter
{
public:
    enum class MessageKind
    {
        Info,
        Warning,
        Error,
        Question,
        Notice
    };

    virtual ~Prompter() = default;

    // Shows a message window; returns true when the user chose "是" (or pressed Enter).
    virtual bool showMessage(MessageKind kind, const QString &text, const QString &caption) = 0;
    // A single-line input box showing defaultText at first; returns the typed text, or an empty
    // text when cancelled.
    virtual QString inputText(const QString &title, const QString &prompt, bool masked,
                              const QString &defaultText = QString()) = 0;
    // File and folder choices; an empty text means cancelled.
    virtual QString openFileName(const QString &title, const QString &filter) = 0;
    virtual QString saveFileName(const QString &title, const QString &filter,
                                 const QString &suggestedName) = 0;
    virtual QString existingDirectory(const QString &title) = 0;
    // The borderless wait window; calls nest, the window closes with the outermost endWait().
    virtual void beginWait(const QString &waitText) = 0;
    virtual void endWait() = 0;
    // Shows a modal window (an entry window, a picker, a settings dialog) and returns its result
    // (QDialog::Accepted or QDialog::Rejected). Windows never call exec() themselves: a test's
    // Prompter drives the dialog instead (fills it, clicks it) and returns what the user would.
    // QDialog is only named here; the core stays free of widgets.
    virtual int runDialog(QDialog &dialog) = 0;

    void ShowInfo(const QString &text, const QString &caption = QStringLiteral("友情提示"))
    {
        showMessage(MessageKind::Info, text, caption);
    }
    void ShowWarning(const QString &text, const QString &caption = QStringLiteral("系统警告"))
    {
        showMessage(MessageKind::Warning, text, caption);
    }
    void ShowError(const QString &text, const QString &caption = QStringLiteral("错误提示"))
    {
        showMessage(MessageKind::Error, text, caption);
    }
    bool AskYesNo(const QString &text, const QString &caption = QStringLiteral("系统询问"))
    {
        return showMessage(MessageKind::Question, text, caption);
    }
    void ShowNotice(const QString &text, const QString &caption = QStringLiteral("友情提示"))
    {
        showMessage(MessageKind::Notice, text, caption);
    }
};

// Shows the wait window for the lifetime of the scope, and closes it also when an exception leaves.
class WaitScope
{
public:
    explicit WaitScope(Prompter &prompter, const QString &text = QString()) : m_prompter(prompter)
    {
        m_prompter.beginWait(text);
    }
    ~WaitScope() { m_prompter.endWait(); }
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;

private:
    Prompter &m_prompter;
};
