/*
 * Hands Tab, Backtab and both Enter keys to QComboBox and accepts the rest, so that no parent sees
 * them.
 */
#include "ChoiceComboBox.h"

#include <QKeyEvent>

void ChoiceComboBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QComboBox::keyPressEvent(event);
        break;
    default:
        event->accept();
    }
}
