#pragma once

class DesignCanvas;
class DesignerDocument;
class QPainter;
struct ReportObject;

// Draws the design surface: the bands with their labelled strips and grid, the objects as they
// will print (barcodes as a stand-in pattern) and the selection with its handles. Geometry comes
// from the canvas, the template from the document.
class DesignCanvasPainter
{
public:
    DesignCanvasPainter(const DesignCanvas &canvas, const DesignerDocument &document);

    void paintBand(QPainter &painter, int band) const;
    void paintObject(QPainter &painter, int band, const ReportObject &object) const;
    void paintSelection(QPainter &painter) const;

private:
    const DesignCanvas &m_canvas;
    const DesignerDocument &m_document;
};
