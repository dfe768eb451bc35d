#pragma once

#include "ReportDocument.h"

#include <QWidget>

// Paints one page of a prepared report at a zoom factor, on white paper with a shadow.
class ReportPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageWidget(QWidget *parent = nullptr);

    void setPage(const ReportDocument &doc, int page, double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReportDocument m_doc;
    int m_page = 0;
    double m_zoom = 1.0;
};
