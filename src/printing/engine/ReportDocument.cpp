#include "ReportDocument.h"

ReportDocument::ReportDocument() = default;

ReportDocument::ReportDocument(std::shared_ptr<const ReportDocumentData> data)
    : m_data(std::move(data))
{}

int ReportDocument::pageCount() const
{
    return 0;
}

QSizeF ReportDocument::pageSizeMm(int) const
{
    return {};
}

void ReportDocument::paintPage(QPainter &painter, int page, double dpiX, double dpiY,
                               QPointF offsetMm) const
{
    paintPage(painter, page, dpiX, dpiY, offsetMm, false);
}

void ReportDocument::paintPage(QPainter &, int, double, double, QPointF, bool) const {}

QStringList ReportDocument::warnings() const
{
    return {};
}

QStringList ReportDocument::pageTexts(int) const
{
    return {};
}

QString ReportDocument::printerName() const
{
    return {};
}

int ReportDocument::copies() const
{
    return 1;
}

bool ReportDocument::isContinuous() const
{
    return false;
}
