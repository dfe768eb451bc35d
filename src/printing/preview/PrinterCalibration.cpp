/*
 * Offsets are stored as text in one ini section and looked up by a key built from the printer name
 * and the paper size. Reading and writing share the same key builder, so an offset is found again
 * only if both sides round and trim alike. The ini file is opened anew on each call, so no values
 * are cached here.
 */
#include "PrinterCalibration.h"

#include "DataFolder.h"
#include "IniFile.h"

#include <cmath>

const QString PrinterCalibration::Section = QStringLiteral("PrinterOffset");

PrinterCalibration::PrinterCalibration(const QString &iniPath) : m_iniPath(iniPath) {}

QString PrinterCalibration::defaultIniPath()
{
    return DataFolder::current() + QStringLiteral("SysSet.ini");
}

namespace {

double readMm(const IniFile &ini, const QString &key)
{
    bool ok = false;
    const double value = ini.readString(PrinterCalibration::Section, key, QString()).toDouble(&ok);
    // A missing or unreadable entry counts as 0, meaning no shift.
    return ok ? value : 0.0;
}

int wholeMm(double mm)
{
    // Rounding lets slightly different measurements share one entry: 241.3 × 139.7 and 241 × 140
    // both give "241x140".
    return int(std::lround(mm));
}

QString paperKey(const QString &printerName, QSizeF paperMm)
{
    return QStringLiteral("%1/%2x%3/")
        .arg(printerName.trimmed())
        .arg(wholeMm(paperMm.width()))
        .arg(wholeMm(paperMm.height()));
}

} // namespace

QString PrinterCalibration::paperText(QSizeF paperMm)
{
    return QStringLiteral("%1 × %2 毫米")
        .arg(wholeMm(paperMm.width()))
        .arg(wholeMm(paperMm.height()));
}

QPointF PrinterCalibration::offsetMm(const QString &printerName, QSizeF paperMm) const
{
    if (printerName.trimmed().isEmpty() || paperMm.isEmpty())
        return {};
    const IniFile ini(m_iniPath);
    const QString key = paperKey(printerName, paperMm);
    return {readMm(ini, key + QStringLiteral("X")), readMm(ini, key + QStringLiteral("Y"))};
}

// Expects a printer name that is not blank and a paper that is not empty, since offsetMm() returns
// zero for those without reading the file.
void PrinterCalibration::setOffsetMm(const QString &printerName, QSizeF paperMm, QPointF offsetMm)
{
    IniFile ini(m_iniPath);
    const QString key = paperKey(printerName, paperMm);
    ini.writeString(Section, key + QStringLiteral("X"), QString::number(offsetMm.x(), 'f', 2));
    ini.writeString(Section, key + QStringLiteral("Y"), QString::number(offsetMm.y(), 'f', 2));
}

QPointF PrinterCalibration::legacyOffsetMm(const QString &printerName) const
{
    if (printerName.trimmed().isEmpty())
        return {};
    const IniFile ini(m_iniPath);
    const QString name = printerName.trimmed();
    return {readMm(ini, name + QStringLiteral("/X")), readMm(ini, name + QStringLiteral("/Y"))};
}
