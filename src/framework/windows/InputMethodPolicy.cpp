#include "InputMethodPolicy.h"

#include "TfrmBase.h"

#include <QAbstractSpinBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
const char *const kPickOnly = "qcsalePickOnly";

// A line edit answers the input method's "enabled?" itself, from its read-only state, whatever
// the widget attribute says (seen with fcitx5 on Qt 6.4: a field with the attribute off still got
// "SNY024啊"). The answer is given here, the other queries by the widget as usual.
bool answerInputMethodOff(QObject *watched, QEvent *event)
{
    auto *query = static_cast<QInputMethodQueryEvent *>(event);
    if (!(query->queries() & Qt::ImEnabled))
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    for (int i = 0; i < 32; ++i) {
        const auto one = Qt::InputMethodQuery(1u << i);
        if (one != Qt::ImEnabled && (query->queries() & one))
            query->setValue(one, widget->inputMethodQuery(one));
    }
    query->setValue(Qt::ImEnabled, false);
    query->accept();
    return true;
}

// QLineEdit sets the attribute again whenever it changes between read-only and editable.
class LatinFilter : public QObject
{
public:
    explicit LatinFilter(QWidget *field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::InputMethodQuery)
            return answerInputMethodOff(watched, event);
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::ReadOnlyChange ||
            event->type() == QEvent::EnabledChange)
            static_cast<QWidget *>(watched)->setAttribute(Qt::WA_InputMethodEnabled, false);
        return QObject::eventFilter(watched, event);
    }
};

class PickOnlyFilter : public QObject
{
public:
    PickOnlyFilter(QLineEdit *field, std::function<void()> pick)
        : QObject(field), m_field(field), m_pick(std::move(pick))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::ReadOnlyChange:
        case QEvent::EnabledChange:
            m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
            break;
        case QEvent::InputMethodQuery:
            return answerInputMethodOff(watched, event);
        case QEvent::InputMethod:
            // Qt hands composed text even to a read-only field; a picked value is never typed.
            return true;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool altDown = key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                key->key() == Qt::Key_F2 || key->key() == Qt::Key_Space || altDown) {
                if (m_field->isEnabled() && m_pick)
                    m_pick();
                return true;
            }
            // Letters, digits, Backspace and Delete would change or cut what was picked.
            if (!key->text().isEmpty() && key->text().at(0).isPrint())
                return true;
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
                return true;
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_field;
    std::function<void()> m_pick;
};
} // namespace

void InputMethodPolicy::latinOnly(QWidget *field)
{
    if (!field)
        return;
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->setInputMethodHints(field->inputMethodHints() | Qt::ImhPreferLatin |
                               Qt::ImhNoPredictiveText);
    new LatinFilter(field);
    // A date or spin field types into its own line edit.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field)) {
        if (auto *edit = spin->findChild<QLineEdit *>()) {
            edit->setAttribute(Qt::WA_InputMethodEnabled, false);
            new LatinFilter(edit);
        }
    }
}

void InputMethodPolicy::pickOnly(QLineEdit *field, std::function<void()> pick)
{
    field->setReadOnly(true);
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->setProperty(kPickOnly, true);
    field->setFocusPolicy(Qt::StrongFocus);
    // Enter picks here instead of moving on.
    TfrmBase::setOwnEnterAction(field);
    if (field->toolTip().isEmpty())
        field->setToolTip(QStringLiteral("按 Enter、F2 或空格键选择"));
    new PickOnlyFilter(field, std::move(pick));
}

bool InputMethodPolicy::isPickOnly(const QLineEdit *field)
{
    return field && field->property(kPickOnly).toBool();
}
