#include "ButtonEdit.h"

#include "TfrmBase.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>

ButtonEdit::ButtonEdit(const QString &editName, QAbstractButton *button, QWidget *parent)
    : QWidget(parent), m_button(button)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(editName);
    TfrmBase::setKeptOnClear(m_edit);
    setFocusProxy(m_edit);
    button->setParent(this);
    layout->addWidget(m_edit, 1);
    layout->addWidget(button);
    // The button was made before the field: Tab still goes from the field to its button.
    if (parent)
        setTabOrder(m_edit, button);
}
