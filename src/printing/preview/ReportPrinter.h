#pragma once

#include "ReportDocument.h"

#include <QPointF>

class QPrinter;

// Printing a prepared report to a printer. Kept apart from the engine: QPrinter belongs to Qt
// PrintSupport, which brings Qt Widgets, and the engine must stay usable without widgets.
class ReportPrinter
{
public:
    // Prints every page with the exact page size of the template, full page and zero margins set
    // on every page, no scaling. The printer (name, copies) is chosen by the caller. offsetMm is
    // the printer's calibration. Throws AppError when the printer cannot start.
    static void print(const ReportDocument &doc, QPrinter &printer, QPointF offsetMm = {});
};
