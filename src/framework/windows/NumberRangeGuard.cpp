#include "NumberRangeGuard.h"

#include "Decimal.h"
#include "Prompter.h"

#include <QLineEdit>
#include <QTimer>

NumberRangeGuard *NumberRangeGuard::attach(QLineEdit *field, Prompter &prompter)
{
    return new NumberRangeGuard(field, prompter);
}

NumberRangeGuard::NumberRangeGuard(QLineEdit *field, Prompter &prompter)
    : QObject(field), m_field(field), m_prompter(prompter), m_accepted(field->text())
{
    connect(field, &QLineEdit::textEdited, this, &NumberRangeGuard::edited);
    // Texts set by the program (a loaded note, a recalculated total) are accepted as they are.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!Decimal::beyondRange(text))
            m_accepted = text;
    });
}

void NumberRangeGuard::edited(const QString &text)
{
    if (!Decimal::beyondRange(text))
        return;
    const int cursor = qMax(0, m_field->cursorPosition() - (text.size() - m_accepted.size()));
    m_field->setText(m_accepted);
    m_field->setCursorPosition(qMin(cursor, m_accepted.size()));
    // Shown once the keystroke is finished, not from inside the field's own signal.
    QTimer::singleShot(0, this,
                       [this] { m_prompter.ShowWarning(QStringLiteral("数值超出范围。")); });
}
