/*
 * Draws the pages of a document one after another onto a printer with a single QPainter. The
 * layout of the first page is set before the painter begins, and later ones before their page is
 * started. An empty document is refused before the print job opens.
 */
#include "ReportPrinter.h"

#include "AppError.h"
#include "ReportEngine.h"

#include <QPainter>
#include <QPrinter>

void ReportPrinter::print(const ReportDocument &doc, QPrinter &printer, QPointF offsetMm)
{
    if (doc.pageCount() == 0)
        throw AppError(QStringLiteral("报表没有可打印的页。"));
    // Never scaled to the printable area: the paper is exactly the template's, margins zero.
    printer.setFullPage(true);
    ReportEngine::applyPageLayout(doc, 0, printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw AppError(
            QStringLiteral("无法开始打印，请检查打印机“%1”。").arg(printer.printerName()));
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (page > 0) {
            // The layout must come before newPage(): a QPrinter applies a changed page size to the
            // page it starts next.
            ReportEngine::applyPageLayout(doc, page, printer);
            printer.newPage();
        }
        doc.paintPage(painter, page, printer.logicalDpiX(), printer.logicalDpiY(), offsetMm);
    }
    painter.end();
}
