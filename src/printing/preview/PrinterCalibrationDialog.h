#pragma once

#include <QDialog>
#include <QSizeF>
#include <QString>

class Prompter;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

// A small dialog to set the x/y offset of a printer for one paper size (see PrinterCalibration).
class PrinterCalibrationDialog : public QDialog
{
    Q_OBJECT
public:
    PrinterCalibrationDialog(const QString &iniPath, Prompter &prompter,
                             const QString &printerName = QString(), QSizeF paperMm = QSizeF(),
                             QWidget *parent = nullptr);

private:
    QSizeF paper() const;
    void loadOffset();
    void save();

    QString m_iniPath;
    Prompter &m_prompter;
    QComboBox *m_printer = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr;
    QDoubleSpinBox *m_paperHeight = nullptr;
    QDoubleSpinBox *m_x = nullptr;
    QDoubleSpinBox *m_y = nullptr;
    QLabel *m_legacy = nullptr;
};
