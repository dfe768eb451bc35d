#pragma once

#include <QWidget>

class DesignCanvas;

// A millimetre ruler beside the design surface. The horizontal one counts from the paper's left
// edge; the vertical one starts again at 0 in every band, since objects are placed relative to
// their band.
class DesignRuler : public QWidget
{
    Q_OBJECT

public:
    DesignRuler(Qt::Orientation orientation, DesignCanvas &canvas, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // Marks the mouse position (in canvas pixels) on the ruler.
    void setMarker(double canvasPx);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintScale(QPainter &painter, double originPx, double fromMm, double toMm, double clipFrom,
                    double clipTo) const;

    Qt::Orientation m_orientation;
    DesignCanvas &m_canvas;
    double m_marker = -1;
};
