#pragma once

#include "Prompter.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// A Prompter for tests: records every message and question, answers questions and input boxes
// from queues (an empty queue answers "否" and an empty text, like a cancel).
class ScriptedPrompter : public Prompter
{
public:
    struct Message
    {
        MessageKind kind;
        QString text;
        QString caption;
    };

    bool showMessage(MessageKind kind, const QString &text, const QString &caption) override;
    QString inputText(const QString &title, const QString &prompt, bool masked,
                      const QString &defaultText = QString()) override;
    QString openFileName(const QString &title, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &filter,
                         const QString &suggestedName) override;
    QString existingDirectory(const QString &title) override;
    void beginWait(const QString &waitText) override;
    void endWait() override;
    // Hands the dialog to the next scripted handler (which may fill fields, click buttons and
    // returns the result); with no handler queued, to anyDialog; without that the dialog is
    // cancelled (QDialog::Rejected, 0).
    int runDialog(QDialog &dialog) override;

    QList<Message> messages;
    QStringList prompts;   // "title|prompt" of each input box, in order
    QStringList waitTexts; // texts of beginWait, in order
    QQueue<bool> answers;
    QQueue<QString> inputs;
    QQueue<QString> fileNames;
    QQueue<std::function<int(QDialog &)>> dialogs;
    // Plays the user's part in every dialog no queued handler takes (a picker that always takes
    // its first row, say); clear() keeps it.
    std::function<int(QDialog &)> anyDialog;
    int dialogsRun = 0; // modal windows shown, scripted or not
    int waitDepth = 0;

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QStringList texts() const;
    void clear();
};
