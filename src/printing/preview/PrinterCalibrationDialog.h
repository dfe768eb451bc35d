#pragma once

#include <QDialog>
#include <QString>

class Prompter;
class QComboBox;
class QDoubleSpinBox;

// A small dialog to set the x/y offset of a printer (see PrinterCalibration).
class PrinterCalibrationDialog : public QDialog
{
    Q_OBJECT
public:
    PrinterCalibrationDialog(const QString &iniPath, Prompter &prompter,
                             const QString &printerName = QString(), QWidget *parent = nullptr);

private:
    void loadPrinter();
    void save();

    QString m_iniPath;
    Prompter &m_prompter;
    QComboBox *m_printer = nullptr;
    QDoubleSpinBox *m_x = nullptr;
    QDoubleSpinBox *m_y = nullptr;
};
