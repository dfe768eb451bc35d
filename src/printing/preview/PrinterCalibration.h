#pragma once

#include <QPointF>
#include <QString>

// The x/y offset in mm by which a printer shifts its output, kept per workstation in SysSet.ini
// section "PrinterOffset" under the keys "<printer>/X" and "<printer>/Y". A positive x moves the
// print to the right, a positive y down. Templates stay free of printer quirks.
class PrinterCalibration
{
public:
    static const QString Section;

    explicit PrinterCalibration(const QString &iniPath);
    // SysSet.ini of the data folder (DataFolder).
    static QString defaultIniPath();

    QPointF offsetMm(const QString &printerName) const;
    // Throws AppError when the file cannot be written.
    void setOffsetMm(const QString &printerName, QPointF offsetMm);

private:
    QString m_iniPath;
};
