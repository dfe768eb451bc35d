#pragma once

#include <QObject>
#include <QString>

class Prompter;
class QLineEdit;

// Keeps a number field inside the range of amounts while the user types: a keystroke that makes
// the number too large is taken back and "数值超出范围。" is shown, so no later calculation or
// save meets a number it cannot hold. Text that is no number at all is left to the save's check,
// which names the field.
class NumberRangeGuard : public QObject
{
    Q_OBJECT

public:
    // The guard lives as a child of the field.
    static NumberRangeGuard *attach(QLineEdit *field, Prompter &prompter);

private:
    NumberRangeGuard(QLineEdit *field, Prompter &prompter);
    void edited(const QString &text);

    QLineEdit *m_field;
    Prompter &m_prompter;
    QString m_accepted;
};
