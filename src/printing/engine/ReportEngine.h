#pragma once

#include "ReportDocument.h"
#include "ReportInput.h"
#include "ReportTemplate.h"

#include <QImage>
#include <QPointF>
#include <QString>

class QPagedPaintDevice;

class ReportEngine
{
public:
    // Compiles every expression once (all errors listed, each naming the object), computes the
    // report totals, lays out the pages and fills in the page numbers. Throws AppError with a
    // Chinese message listing the errors; never crashes on a bad template.
    static ReportDocument prepare(const ReportTemplate &tpl, const ReportInput &input);
    // The checks of prepare() without laying out: every expression compiled against the input's
    // fields, variables and functions. Empty when the template would prepare, otherwise the
    // same message prepare() would throw. The designer runs it before saving.
    static QString check(const ReportTemplate &tpl, const ReportInput &input);
    // Whether the bands fit the paper: a note of one line, padded with its blank rows, must
    // print on one sheet. Empty when it does, otherwise a Chinese warning naming the paper, the
    // margins and the page count. The designer runs it after the page setup and at saving.
    static QString checkFit(const ReportTemplate &tpl, const ReportInput &input);
    // One document of the pages of several, in order: one print job for several notes. Warnings
    // are merged; title, printer and copies are the first document's.
    static ReportDocument join(const QVector<ReportDocument> &documents);
    // Applies the exact page layout of a page to a printer or PDF writer (also after a print
    // dialog replaced it with the driver default).
    static void applyPageLayout(const ReportDocument &doc, int page, QPagedPaintDevice &device);
    // A vector PDF with the WenQuanYi fonts, so that text copied out of it is right. Throws
    // AppError when the file cannot be written.
    static void exportPdf(const ReportDocument &doc, const QString &path);
    // One page on a white image at the given resolution (PNG export, tests).
    static QImage renderPage(const ReportDocument &doc, int page, double dpi);

    // Checks a text with [expressions] (or, with bracketed false, one bare expression) for
    // syntax; returns an empty text when it is fine, otherwise a Chinese message. For the
    // designer's live check.
    static QString checkText(const QString &text, bool bracketed = true);
    // Maps Windows font names (宋体, SimSun, 黑体, Microsoft YaHei, ...) to the installed CJK
    // fonts. Called by prepare(); harmless to call again.
    static void installFontSubstitutions();
};
