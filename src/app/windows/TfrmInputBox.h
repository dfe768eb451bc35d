#pragma once

#include "TfrmBase.h"

class QLabel;
class QLineEdit;

// A single-line input box with a title and a prompt; returns the typed text, or an empty text
// when cancelled.
class TfrmInputBox : public TfrmBase
{
    Q_OBJECT

public:
    TfrmInputBox(const QString &title, const QString &prompt, bool masked,
                 QWidget *parent = nullptr);
    QString text() const;

    // Shows the box modally itself: it is the input box of the real Prompter (DialogPrompter);
    // windows ask through the Prompter instead.
    static QString ask(const QString &title, const QString &prompt, bool masked,
                       QWidget *parent = nullptr, const QString &defaultText = QString());

private:
    QLineEdit *m_edit = nullptr;
};
