#include "ReportPageWidget.h"

ReportPageWidget::ReportPageWidget(QWidget *parent) : QWidget(parent) {}

void ReportPageWidget::setPage(const ReportDocument &doc, int page, double zoom)
{
    m_doc = doc;
    m_page = page;
    m_zoom = zoom;
    update();
}

void ReportPageWidget::paintEvent(QPaintEvent *) {}
