/*
 * Filters key presses for the whole application and turns Enter into a focus change inside this
 * window. An event that fails one of the tests goes on to QDialog unchanged.
 */
#include "TfrmBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
const char *const kOwnEnter = "qcsaleOwnEnterAction";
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

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_enterMovesFocus || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // The filter sits on the application, so it also sees keys of other windows, and keys an
    // ignoring child passes up to its parents. Only the focused widget of this window counts.
    if (widget->window() != this || widget != focusWidget())
        return QDialog::eventFilter(watched, event);
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
        qobject_cast<QTextEdit *>(widget) || widget->property(kOwnEnter).toBool())
        return QDialog::eventFilter(watched, event);
    focusNextChild();
    return true;
}
