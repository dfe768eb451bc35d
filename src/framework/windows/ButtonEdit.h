#pragma once

#include <QWidget>

class QAbstractButton;
class QLineEdit;

// A field filled by a picker: the line edit and, right of it, the button that opens the picker.
// Clearing the window for the next record keeps what was picked.
class ButtonEdit : public QWidget
{
    Q_OBJECT

public:
    // The widget takes the button (its caption and object name stay the caller's) and names the
    // line edit.
    ButtonEdit(const QString &editName, QAbstractButton *button, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QAbstractButton *button() const { return m_button; }

private:
    QLineEdit *m_edit = nullptr;
    QAbstractButton *m_button = nullptr;
};
