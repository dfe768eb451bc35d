/*
 * Gives the program's dialogs Enter-as-Tab, shared builders for buttons, form rows and layout, and
 * static helpers that clear or lock a whole window. Enter is caught by an event filter on the
 * application, which each window installs for itself. Exceptions for single fields are dynamic
 * properties on the widget, read later by eventFilter and ClearInputControls, so the marks need no
 * list and go away with the widget.
 */
#include "TfrmBase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const char *const kOwnEnter = "qcsaleOwnEnterAction";
const char *const kKeptOnClear = "qcsaleKeptOnClear";
} // namespace

void TfrmBase::setKeptOnClear(QWidget *field)
{
    field->setProperty(kKeptOnClear, true);
}

TfrmBase::TfrmBase(QWidget *parent) : QDialog(parent)
{
    // Like a key preview: the window sees Enter before the focused control does.
    qApp->installEventFilter(this);
}

void TfrmBase::setOwnEnterAction(QWidget *field)
{
    field->setProperty(kOwnEnter, true);
}

QPushButton *TfrmBase::addButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and QDialog would then
    // press one on Enter.
    button->setAutoDefault(false);
    return button;
}

void TfrmBase::addFormRow(QFormLayout *form, const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption, this);
    label->setBuddy(field);
    form->addRow(label, field);
}

QVBoxLayout *TfrmBase::setBodyAndButtons(QLayout *body, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    // This installs the layout on the window, and a widget takes only one, so call it once per
    // window.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addSpacing(8);
    layout->addLayout(row);
    return layout;
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events of the whole application. The widget test also makes the cast below
    // valid, since key events pass through non-widget objects such as window handles too.
    if (event->type() != QEvent::KeyPress || !m_enterMovesFocus || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // Each open window has its own filter and acts only on its own controls. A key event that a
    // control ignores goes on to its parent, and the focus test keeps the parent from moving the
    // focus a second time.
    if (widget->window() != this || widget != focusWidget())
        return QDialog::eventFilter(watched, event);
    // Buttons, lists and grids keep Enter: it presses the button or the window's default button.
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractItemView *>(widget) ||
        qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget) ||
        widget->property(kOwnEnter).toBool())
        return QDialog::eventFilter(watched, event);
    // The key is consumed here, so a line edit does not emit returnPressed() for it; a field with
    // a slot on that signal needs setOwnEnterAction().
    focusNextChild();
    return true;
}

void TfrmBase::ClearInputControls(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        // The line edit inside a date field, a spin box or a combo box belongs to that control.
        if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) &&
            !qobject_cast<QComboBox *>(edit->parentWidget()) &&
            !edit->property(kKeptOnClear).toBool())
            edit->clear();
    }
    // The kept-on-clear mark is looked up on line edits only.
    for (QPlainTextEdit *memo : window->findChildren<QPlainTextEdit *>())
        memo->clear();
    for (QTextEdit *memo : window->findChildren<QTextEdit *>())
        memo->clear();
    // QDateEdit and QTimeEdit derive from QDateTimeEdit, so they are set as well.
    for (QDateTimeEdit *date : window->findChildren<QDateTimeEdit *>())
        date->setDateTime(QDateTime::currentDateTime());
}

void TfrmBase::SetViewMode(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    // Every child is disabled explicitly, not just through its parent. When a panel is enabled
    // again below, its other children therefore stay disabled.
    for (QWidget *child : children)
        child->setEnabled(false);
    for (QWidget *child : children) {
        const QString name = child->objectName().toUpper();
        if (name != QStringLiteral("BTNCLOSE") && name != QStringLiteral("BTNPRINT"))
            continue;
        // The button and the panels that hold it.
        for (QWidget *w = child; w && w != window; w = w->parentWidget())
            w->setEnabled(true);
    }
}
