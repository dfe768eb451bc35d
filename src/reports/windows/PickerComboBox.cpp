/*
 * Keeps the chosen text in the line edit alone, adding no list entries, and answers a drop-down
 * click by running the installed picker callback.
 */
#include "PickerComboBox.h"

#include <QLineEdit>

PickerComboBox::PickerComboBox(bool typingAllowed, QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    lineEdit()->setReadOnly(!typingAllowed);
    setInsertPolicy(QComboBox::NoInsert);
}

QString PickerComboBox::text() const
{
    return lineEdit()->text();
}

void PickerComboBox::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void PickerComboBox::showPopup()
{
    // With no picker set, the click opens nothing.
    if (!m_picker)
        return;
    if (const std::optional<QString> chosen = m_picker())
        setText(*chosen);
}
