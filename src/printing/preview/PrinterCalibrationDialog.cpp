#include "PrinterCalibrationDialog.h"

PrinterCalibrationDialog::PrinterCalibrationDialog(const QString &iniPath, Prompter &prompter,
                                                   const QString &, QWidget *parent)
    : QDialog(parent), m_iniPath(iniPath), m_prompter(prompter)
{}

void PrinterCalibrationDialog::loadPrinter() {}

void PrinterCalibrationDialog::save() {}
