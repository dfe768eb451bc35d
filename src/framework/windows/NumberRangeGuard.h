#pragma once

#include "NumberText.h"

#include <QObject>
#include <QString>

class Prompter;
class QLineEdit;

// The number rule of a header field, the same as the grid's cells: typing is never changed
// behind the user's back; leaving the field (Enter, Tab, a click elsewhere) with text that is no
// exact number within the field's limit is refused with the field's message ("数值超出范围。"
// for a number too large), and the field keeps the text and the focus. A number that reads is
// shown in the field's format once the field is left.
class NumberRangeGuard : public QObject
{
    Q_OBJECT

public:
    // The guard lives as a child of the field. `caption` names the field in messages; `format`
    // ("0.00") is the display format, none when empty.
    static NumberRangeGuard *attach(QLineEdit *field, Prompter &prompter, const Decimal &limit,
                                    const QString &caption, const QString &format = QString());
    // The guard of a field, or nullptr.
    static NumberRangeGuard *of(const QLineEdit *field);

    NumberText::Reading reading() const;
    // Why the field's text is refused; empty when it reads (or is empty).
    QString refusal() const;
    // Shows the refusal and puts the cursor into the field; false when refused.
    bool check();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NumberRangeGuard(QLineEdit *field, Prompter &prompter, const Decimal &limit,
                     const QString &caption, const QString &format);
    bool leaving();

    QLineEdit *m_field;
    Prompter &m_prompter;
    Decimal m_limit;
    QString m_caption;
    QString m_format;
    bool m_refusing = false;
};
