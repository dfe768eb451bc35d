#pragma once

#include "Prompter.h"

#include <QPointer>

class TfrmProcess;
class QFileDialog;
class QWidget;

// The program's Prompter: real message windows, input boxes, file dialogs and the wait window.
class DialogPrompter : public Prompter
{
public:
    DialogPrompter() = default;
    ~DialogPrompter() override;

    bool showMessage(MessageKind kind, const QString &text, const QString &caption) override;
    QString inputText(const QString &title, const QString &prompt, bool masked,
                      const QString &defaultText = QString()) override;
    QString openFileName(const QString &title, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &filter,
                         const QString &suggestedName) override;
    QString existingDirectory(const QString &title) override;
    // Qt's own chooser (its texts come from the Chinese translations) with the program's dates.
    static void prepareFileDialog(QFileDialog &dialog);
    void beginWait(const QString &waitText) override;
    void endWait() override;
    int runDialog(QDialog &dialog) override;

private:
    static QWidget *parentWindow();

    TfrmProcess *m_wait = nullptr;
    int m_waitDepth = 0;
};
