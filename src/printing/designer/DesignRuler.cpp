/*
 * Draws a millimetre scale that stays aligned with the canvas while the canvas scrolls or zooms.
 * Each paint maps the canvas origin into ruler coordinates and takes the page and band geometry
 * from the canvas, so the ruler stores no more than its direction and marker. paintScale() then
 * serves both directions, called once for the page width or once per band. Repaints follow the
 * canvas's geometryChanged signal and setMarker().
 */
#include "DesignRuler.h"

#include "DesignCanvas.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr int thickness = 22;

} // namespace

DesignRuler::DesignRuler(Qt::Orientation orientation, DesignCanvas &canvas, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_canvas(canvas)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("rulerHorizontal")
                                                : QStringLiteral("rulerVertical"));
    if (orientation == Qt::Horizontal)
        setFixedHeight(thickness);
    else
        setFixedWidth(thickness);
    // qOverload<>() picks the update() without arguments, as QWidget has several.
    connect(&canvas, &DesignCanvas::geometryChanged, this, qOverload<>(&DesignRuler::update));
}

QSize DesignRuler::sizeHint() const
{
    return QSize(thickness, thickness);
}

void DesignRuler::setMarker(double canvasPx)
{
    m_marker = canvasPx;
    update();
}

void DesignRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf2, 0xf2, 0xf2));
    painter.setPen(QColor(0x90, 0x90, 0x90));
    if (m_orientation == Qt::Horizontal)
        painter.drawLine(0, height() - 1, width(), height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height());

    // Canvas pixels to ruler pixels, whatever the scroll position.
    const QPoint offset = mapFromGlobal(m_canvas.mapToGlobal(QPoint(0, 0)));
    QFont f = font();
    f.setPointSizeF(7);
    painter.setFont(f);
    if (m_orientation == Qt::Horizontal) {
        // Zero sits at the paper's left edge, not at the canvas's, which begins with a margin.
        const double origin = offset.x() + m_canvas.pageLeftPx();
        const double widthMm = m_canvas.pageWidthPx() / m_canvas.pxPerMm();
        paintScale(painter, origin, 0, widthMm, 0, width());
        // A negative marker means none; it starts at -1, so no red line appears before the first
        // setMarker().
        if (m_marker >= 0) {
            painter.setPen(Qt::red);
            painter.drawLine(QPointF(offset.x() + m_marker, 0),
                             QPointF(offset.x() + m_marker, height()));
        }
    } else {
        for (int band : m_canvas.bandOrder()) {
            const QRectF body = m_canvas.bandBodyRect(band);
            const double top = offset.y() + body.top();
            // Each body is passed as its own clip range, which leaves the ruler blank beside the
            // band strips.
            paintScale(painter, top, 0, body.height() / m_canvas.pxPerMm(), top,
                       offset.y() + body.bottom());
        }
        if (m_marker >= 0) {
            painter.setPen(Qt::red);
            painter.drawLine(QPointF(0, offset.y() + m_marker),
                             QPointF(width(), offset.y() + m_marker));
        }
    }
}

void DesignRuler::paintScale(QPainter &painter, double originPx, double fromMm, double toMm,
                             double clipFrom, double clipTo) const
{
    const double scale = m_canvas.pxPerMm();
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? height() : width();
    // Labels thin out with the scale: at 3 px per mm every 10 mm is 30 px apart, and at 1.5 px per
    // mm every 20 mm gives the same 30 px.
    const int labelEvery = scale >= 3 ? 10 : (scale >= 1.5 ? 20 : 50);
    // The tolerance saves the last mark when a length such as 210 mm comes back from pixels as
    // 209.9999999.
    for (int mm = int(std::ceil(fromMm)); mm <= int(std::floor(toMm + 1e-6)); ++mm) {
        const double p = originPx + mm * scale;
        if (p < clipFrom - 1 || p > clipTo + 1)
            continue;
        // With a 22 px ruler, ticks are 18 px at tens, 11 px at fives and 5 px elsewhere; below 3
        // px per mm the single millimetres keep 0 and are skipped.
        int tick = 0;
        if (mm % 10 == 0)
            tick = length - 4;
        else if (mm % 5 == 0)
            tick = length / 2;
        else if (scale >= 3)
            tick = length / 4;
        if (tick == 0)
            continue;
        painter.setPen(QColor(0x50, 0x50, 0x50));
        if (horizontal)
            painter.drawLine(QPointF(p, length - tick), QPointF(p, length - 1));
        else
            painter.drawLine(QPointF(length - tick, p), QPointF(length - 1, p));
        // Zero gets a tick but no number.
        if (mm % labelEvery == 0 && mm > 0) {
            painter.setPen(Qt::black);
            if (horizontal)
                painter.drawText(QPointF(p + 2, 9), QString::number(mm));
            else
                painter.drawText(QPointF(2, p - 2), QString::number(mm));
        }
    }
}
