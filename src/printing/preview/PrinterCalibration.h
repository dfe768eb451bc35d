#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

// The x/y offset in mm by which a printer shifts its output, kept per workstation in SysSet.ini
// section "PrinterOffset". A printer feeds each paper differently (a continuous note form through
// the tractor, a label roll through its own guide), so the offset belongs to the printer and the
// paper size together: keys "<printer>/<width>x<height>/X" and ".../Y", sizes in whole mm.
// A positive x moves the print to the right, a positive y down. Templates stay free of printer
// quirks.
class PrinterCalibration
{
public:
    static const QString Section;

    explicit PrinterCalibration(const QString &iniPath);
    // SysSet.ini of the data folder (DataFolder).
    static QString defaultIniPath();
    // "241 × 140 毫米"
    static QString paperText(QSizeF paperMm);

    // The offset for this printer and paper; none when it was never calibrated for that paper.
    QPointF offsetMm(const QString &printerName, QSizeF paperMm) const;
    // Throws AppError when the file cannot be written.
    void setOffsetMm(const QString &printerName, QSizeF paperMm, QPointF offsetMm);
    // An offset saved by earlier versions for the printer as a whole (keys "<printer>/X"). It is
    // no longer applied to every paper; the calibration window offers it as a starting value.
    QPointF legacyOffsetMm(const QString &printerName) const;

private:
    QString m_iniPath;
};
