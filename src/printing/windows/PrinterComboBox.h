#pragma once

#include <QComboBox>

// The printer box of the print window: it shows any saved printer name, even one that is no
// longer installed, but the user changes it only by picking from the list; the list is read
// again each time it drops down.
class PrinterComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PrinterComboBox(QWidget *parent = nullptr);

    // Replaces the items and keeps the text shown, without reporting a change.
    void setPrinterNames(const QStringList &names);
    void setShownText(const QString &text);

    void showPopup() override;

Q_SIGNALS:
    // Just before the list drops down: the owner refills it.
    void aboutToDropDown();
};
