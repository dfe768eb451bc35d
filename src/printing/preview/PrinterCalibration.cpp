/*
 * Reads and writes the x/y shift of a printer as two millimetre texts in an ini file. Reading and
 * writing both trim the printer name before they build the keys, so they meet at the same entries.
 * Nothing is cached: a call opens its own IniFile on the stored path.
 */
#include "PrinterCalibration.h"

#include "DataFolder.h"
#include "IniFile.h"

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
    return ok ? value : 0.0;
}

} // namespace

QPointF PrinterCalibration::offsetMm(const QString &printerName) const
{
    if (printerName.trimmed().isEmpty())
        return {};
    const IniFile ini(m_iniPath);
    const QString name = printerName.trimmed();
    return {readMm(ini, name + QStringLiteral("/X")), readMm(ini, name + QStringLiteral("/Y"))};
}

void PrinterCalibration::setOffsetMm(const QString &printerName, QPointF offsetMm)
{
    IniFile ini(m_iniPath);
    const QString name = printerName.trimmed();
    // Fixed notation with two decimals: 2.5 is stored as "2.50".
    ini.writeString(Section, name + QStringLiteral("/X"), QString::number(offsetMm.x(), 'f', 2));
    ini.writeString(Section, name + QStringLiteral("/Y"), QString::number(offsetMm.y(), 'f', 2));
}
