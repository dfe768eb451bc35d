#pragma once

#include <QDialog>

struct ReportInput;
class QLabel;
class QPlainTextEdit;

// Edits a text with [expressions] (or one bare expression) with the data tree beside it and a
// check by the engine's own parser on every keystroke.
class ExpressionEditorDialog : public QDialog
{
    Q_OBJECT

public:
    ExpressionEditorDialog(const QString &text, bool bracketed, const ReportInput &sample,
                           QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The engine's message for the current text; empty when the text is fine.
    QString checkMessage() const { return m_message; }

private:
    void insertExpression(const QString &expression);
    void check();

    bool m_bracketed;
    QString m_message;
    QPlainTextEdit *m_edit;
    QLabel *m_status;
};
