/*
 * Watches a line edit through an event filter and keeps the focus on it while its text is refused.
 * Enter and a loss of focus both run leaving(), which either rewrites the value in the display
 * format or posts a warning; check() makes the same test at once for a caller about to use the
 * value. Reading and message come from NumberText, worked out afresh from the field's text each
 * time, so no parsed value is held that could go stale.
 */
#include "NumberRangeGuard.h"

#include "InputMethodPolicy.h"
#include "Prompter.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

NumberRangeGuard *NumberRangeGuard::attach(QLineEdit *field, Prompter &prompter,
                                           const Decimal &limit, const QString &caption,
                                           const QString &format)
{
    return new NumberRangeGuard(field, prompter, limit, caption, format);
}

NumberRangeGuard *NumberRangeGuard::of(const QLineEdit *field)
{
    // Finds the guard because the constructor makes it a direct child of the field; no other
    // record of guards is kept.
    return field ? field->findChild<NumberRangeGuard *>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

NumberRangeGuard::NumberRangeGuard(QLineEdit *field, Prompter &prompter, const Decimal &limit,
                                   const QString &caption, const QString &format)
    : QObject(field), m_field(field), m_prompter(prompter), m_limit(limit), m_caption(caption),
      m_format(format)
{
    field->installEventFilter(this);
    InputMethodPolicy::latinOnly(field);
}

NumberText::Reading NumberRangeGuard::reading() const
{
    return NumberText::read(m_field->text(), m_limit);
}

QString NumberRangeGuard::refusal() const
{
    return NumberText::refusal(reading(), m_caption, m_field->text());
}

bool NumberRangeGuard::check()
{
    const QString message = refusal();
    if (message.isEmpty())
        return true;
    m_prompter.ShowWarning(message);
    m_field->setFocus();
    m_field->selectAll();
    return false;
}

bool NumberRangeGuard::leaving()
{
    const QString message = refusal();
    if (message.isEmpty()) {
        // refusal() is also empty for an empty field, so r.ok() is asked separately before a value
        // is formatted.
        const NumberText::Reading r = reading();
        if (r.ok() && !m_format.isEmpty() && !m_field->isReadOnly())
            m_field->setText(r.value.format(m_format));
        return true;
    }
    // Enter pressed twice, or Enter followed by a loss of focus, gives one message while the first
    // is still pending.
    if (m_refusing)
        return false;
    // Said once the event that left the field is over; the text stays as typed.
    m_refusing = true;
    QPointer<QLineEdit> field(m_field);
    QTimer::singleShot(0, this, [this, field, message] {
        m_prompter.ShowWarning(message);
        if (field) {
            field->setFocus();
            field->selectAll();
        }
        m_refusing = false;
    });
    return false;
}

bool NumberRangeGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || m_field->isReadOnly())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Swallowing a refused Enter keeps it from the field and from whatever would act on it
        // next.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !leaving())
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A message box or a popup over the window is no leaving of the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            leaving();
    }
    return QObject::eventFilter(watched, event);
}
