#include "PrinterComboBox.h"

#include <QLineEdit>
#include <QSignalBlocker>

PrinterComboBox::PrinterComboBox(QWidget *parent) : QComboBox(parent)
{
    // Editable only so that a saved name missing from the list can be shown; typing is refused.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setReadOnly(true);
}

void PrinterComboBox::setPrinterNames(const QStringList &names)
{
    const QSignalBlocker blocker(this);
    const QString shown = currentText();
    clear();
    addItems(names);
    setCurrentIndex(findText(shown, Qt::MatchExactly));
    setEditText(shown);
}

void PrinterComboBox::setShownText(const QString &text)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(findText(text, Qt::MatchExactly));
    setEditText(text);
}

void PrinterComboBox::showPopup()
{
    Q_EMIT aboutToDropDown();
    QComboBox::showPopup();
}
