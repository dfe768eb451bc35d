#pragma once

#include "ReportTemplate.h"

#include <QString>
#include <QStringList>

// The Chinese words the designer shows for the engine's kinds and options.
class DesignerCaptions
{
public:
    static QString bandKind(ReportBandKind kind);
    static QString objectKind(ReportObjectKind kind);
    // All band kinds in the order the designer shows them (the order they print on a page).
    static QVector<ReportBandKind> bandKinds();
    static QStringList fillModes();      // by ReportFillMode
    static QStringList fillNumberings(); // by ReportFillNumbering
    static QStringList printOns();       // by ReportPrintOn
    static QStringList overflows();      // by ReportOverflow
};
