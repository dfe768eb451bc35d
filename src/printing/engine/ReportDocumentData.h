#pragma once

#include "ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <QVector>
#include <memory>

// The laid-out content of a prepared report (internal to the engine): every item in mm on its
// page, texts with their line breaks fixed at layout time.

// A barcode as libzint's vector output, in the symbol's own units.
struct ReportBarcodeShape
{
    struct Text
    {
        QPointF position; // x: centre (or start/end by halign), y: baseline
        double size = 0;  // font size in symbol units
        int halign = 0;   // 0 centre, 1 left, 2 right
        QString text;
    };
    QSizeF size;
    bool square = false; // 2D symbols keep their aspect ratio
    QVector<QRectF> bars;
    QVector<QPair<QPointF, double>> hexagons; // centre and diameter (MaxiCode)
    QVector<QPair<QPointF, double>> circles;
    QVector<Text> texts;
};

struct ReportPageItem
{
    ReportObjectKind kind = ReportObjectKind::Text;
    QString objectName;
    QRectF rect; // mm on the page
    bool printable = true;
    ReportBorder border;
    QColor fill;
    int rotation = 0;

    // Text
    QString text;      // the whole text, for searching and tests
    QStringList lines; // broken once at layout time
    QFont font;        // point size (fractional) already shrunk where needed
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double padding = 0;
    double lineHeight = 0; // mm
    double ascent = 0;     // mm
    bool elide = false;

    // Image
    QImage image;
    bool keepAspect = true;

    // Barcode
    std::shared_ptr<const ReportBarcodeShape> barcode;
};

struct ReportPreparedPage
{
    double width = 210;
    double height = 297;
    QVector<ReportPageItem> items;
};

struct ReportDocumentData
{
    QVector<ReportPreparedPage> pages;
    QStringList warnings;
    QString title; // the PDF's title: the template's name
    QString printerName;
    int copies = 1;
    bool continuous = false;
    QImage background; // the scanned form: preview only
};
