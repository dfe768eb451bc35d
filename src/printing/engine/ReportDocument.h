#pragma once

#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <memory>

class QPainter;
struct ReportDocumentData;

// A prepared (laid-out) report: pages of positioned items in millimetres with their line breaks
// fixed. Cheap to copy (shared, immutable) and to paint many times on any device.
class ReportDocument
{
public:
    ReportDocument();
    explicit ReportDocument(std::shared_ptr<const ReportDocumentData> data);

    int pageCount() const;
    QSizeF pageSizeMm(int page) const;
    // Paints page `page` (0-based), converting mm to device units itself so that fonts stay in
    // points on every device; offsetMm shifts everything (printer calibration). Objects marked
    // not printable are painted only when `preview` is true.
    void paintPage(QPainter &painter, int page, double dpiX, double dpiY,
                   QPointF offsetMm = {}) const;
    void paintPage(QPainter &painter, int page, double dpiX, double dpiY, QPointF offsetMm,
                   bool preview) const;
    QStringList warnings() const; // non-fatal problems, each naming the object

    // The texts of a page in placement order (top to bottom, left to right): for tests and
    // quick checks without painting.
    QStringList pageTexts(int page) const;
    // The template's name, the title of a PDF made from it.
    QString title() const;
    // The template's preferred printer and number of copies.
    QString printerName() const;
    int copies() const;
    bool isContinuous() const;

    const ReportDocumentData *data() const { return m_data.get(); }

private:
    std::shared_ptr<const ReportDocumentData> m_data;
};
