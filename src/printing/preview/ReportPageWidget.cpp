/*
 * Shows one report page as a fixed-size widget. setPage stores the document, page and zoom and
 * sizes the widget from them; paintEvent later draws from the same three values, so both must
 * compute the scale alike.
 */
#include "ReportPageWidget.h"

#include <QPainter>

ReportPageWidget::ReportPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageWidget"));
}

void ReportPageWidget::setPage(const ReportDocument &doc, int page, double zoom)
{
    m_doc = doc;
    m_page = page;
    m_zoom = zoom;
    const QSizeF mm = m_doc.pageSizeMm(page);
    const double dpi = logicalDpiX() * m_zoom;
    // 25.4 mm make an inch: 210 mm at 96 dpi and zoom 1 give 794 pixels, plus 12 for the border,
    // 806. The 12 are the 4 and 8 pixels that paintEvent takes off again.
    setFixedSize(qRound(mm.width() / 25.4 * dpi) + 12, qRound(mm.height() / 25.4 * dpi) + 12);
    update();
}

void ReportPageWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect paper = rect().adjusted(4, 4, -8, -8);
    painter.fillRect(paper.translated(4, 4), QColor(0, 0, 0, 60));
    painter.fillRect(paper, Qt::white);
    painter.translate(paper.topLeft());
    // The preview shows also the objects that never print, and the scanned form.
    m_doc.paintPage(painter, m_page, logicalDpiX() * m_zoom, logicalDpiY() * m_zoom, {}, true);
}
