/*
 * Paints the design surface in widget pixels, from template geometry in millimetres that the
 * canvas converts. paintBand draws a band's strip, body and grid and then hands its objects one by
 * one to paintObject. paintSelection is a separate pass over the document's selection, so its
 * dashes and handles lie on top when it runs after the bands. Barcodes are drawn from sample
 * symbols that are encoded once per type and kept in a cache shared by all painters. Nothing here
 * changes the template.
 */
#include "DesignCanvasPainter.h"

#include "ReportBarcode.h"
#include "ReportFonts.h"

#include "DesignCanvas.h"
#include "DesignerCaptions.h"
#include "DesignerDocument.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Data each symbology accepts, for the designer's picture of a barcode object.
QString sampleData(const QString &type)
{
    // Lower case makes the match ignore case, so "EAN13" and "ean13" get the same sample. A type
    // without a branch gets the alphanumeric text at the end.
    const QString t = type.toLower();
    // The retail samples end in a valid check digit, so a replacement needs its own. Here the
    // first twelve digits, weighted 1 and 3 in turn, give 26 + 3 × 34 = 128, and the final 2
    // brings that to 130, a multiple of ten.
    if (t == QLatin1String("ean13"))
        return QStringLiteral("6901234567892");
    if (t == QLatin1String("ean8"))
        return QStringLiteral("12345670");
    if (t == QLatin1String("upca"))
        return QStringLiteral("012345678905");
    if (t == QLatin1String("itf14"))
        return QStringLiteral("15400141288763");
    // Codabar data is framed by a start and a stop letter, here A and B.
    if (t == QLatin1String("codabar"))
        return QStringLiteral("A123456B");
    if (t == QLatin1String("code39"))
        return QStringLiteral("XS2027");
    return QStringLiteral("XS.20270105001");
}

std::shared_ptr<const ReportBarcodeShape> sampleSymbol(const QString &type)
{
    // Lives as long as the program and has no lock, so it relies on painting staying in one
    // thread.
    static QHash<QString, std::shared_ptr<const ReportBarcodeShape>> cache;
    const QString key = type.toLower();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const std::shared_ptr<const ReportBarcodeShape> shape =
        ReportBarcode::isKnownType(type)
            ? ReportBarcode::encode(type, sampleData(type), false, nullptr)
            : nullptr;
    // A null result is stored too, so a type that cannot be drawn is not tried again at each
    // repaint.
    cache.insert(key, shape);
    return shape;
}

// Scales the symbol from its own units to the area. It sets neither pen nor brush: the caller must
// choose no pen and a solid brush, since an outline would thicken the bars and close the gaps.
void drawSymbol(QPainter &painter, const ReportBarcodeShape &shape, const QRectF &area)
{
    // Guards the divisions below against an empty symbol.
    if (shape.size.width() <= 0 || shape.size.height() <= 0)
        return;
    double kx = area.width() / shape.size.width();
    double ky = area.height() / shape.size.height();
    QPointF origin = area.topLeft();
    if (shape.square) {
        // A square symbol takes the smaller scale on both axes and is centred. For 25 × 25 units
        // in 100 × 60 px, k = min(4, 2.4) = 2.4, so it becomes 60 × 60 px and moves 20 px to the
        // right.
        const double k = std::min(kx, ky);
        origin += QPointF((area.width() - shape.size.width() * k) / 2,
                          (area.height() - shape.size.height() * k) / 2);
        kx = ky = k;
    }
    for (const QRectF &bar : shape.bars)
        painter.drawRect(QRectF(origin.x() + bar.x() * kx, origin.y() + bar.y() * ky,
                                bar.width() * kx, bar.height() * ky));
    // Hexagons are approximated by ellipses: the pair holds the centre and the full width, hence
    // the halving to get radii.
    for (const auto &h : shape.hexagons)
        painter.drawEllipse(QPointF(origin.x() + h.first.x() * kx, origin.y() + h.first.y() * ky),
                            h.second * kx / 2, h.second * ky / 2);
}

} // namespace

namespace {

QColor stripColor(ReportBandKind kind)
{
    switch (kind) {
    case ReportBandKind::Detail:
        return QColor(0xc8, 0xe0, 0xf8);
    case ReportBandKind::PageHeader:
    case ReportBandKind::PageFooter:
        return QColor(0xf4, 0xe0, 0xb8);
    case ReportBandKind::Title:
    case ReportBandKind::Summary:
        return QColor(0xd4, 0xf0, 0xcc);
    default:
        return QColor(0xe2, 0xe2, 0xe2);
    }
}

} // namespace

// Keeps references only, so the canvas and the document must outlive the painter.
DesignCanvasPainter::DesignCanvasPainter(const DesignCanvas &canvas,
                                         const DesignerDocument &document)
    : m_canvas(canvas), m_document(document)
{}

void DesignCanvasPainter::paintBand(QPainter &painter, int bandIndex) const
{
    // The index is the band's place in the template's list, not its position from the top of the
    // surface, and it must be valid because at() does not tolerate a wrong one.
    const ReportBand &band = m_document.reportTemplate().bands.at(bandIndex);
    const QRectF strip = m_canvas.bandStripRect(bandIndex);
    const QRectF body = m_canvas.bandBodyRect(bandIndex);
    const bool current = m_document.currentBand() == bandIndex;

    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    painter.setBrush(current ? stripColor(band.kind).darker(115) : stripColor(band.kind));
    painter.drawRect(strip);
    QString caption = DesignerCaptions::bandKind(band.kind);
    if (band.kind == ReportBandKind::Detail && !band.source.isEmpty())
        caption += QStringLiteral("：") + band.source;
    if (!band.name.isEmpty())
        caption += QStringLiteral("  (") + band.name + QLatin1Char(')');
    caption += QStringLiteral("    高 %1 mm").arg(band.height, 0, 'f', 1);
    QFont stripFont = m_canvas.font();
    stripFont.setPointSizeF(9);
    stripFont.setBold(current);
    painter.setFont(stripFont);
    painter.setPen(Qt::black);
    painter.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(body);
    if (m_canvas.isGridVisible() && body.height() > 0) {
        // The grid gets coarser as the zoom falls, so the dots do not run together. At 4 px per mm
        // the step is 5 mm, which puts the dots 20 px apart.
        const double step = m_canvas.pxPerMm() >= 6 ? 1 : (m_canvas.pxPerMm() >= 2 ? 5 : 10);
        QPen dot(QColor(0xb8, 0xc4, 0xd0), 1);
        QPen major(QColor(0xe4, 0xea, 0xf0), 1);
        const ReportPage &page = m_document.reportTemplate().page;
        // The small tolerance keeps the line at the far edge when the page width is a hair under a
        // round value. Each possible step divides 10, so the 10 mm lines are met at any zoom.
        for (double x = 0; x <= page.width + 1e-6; x += step) {
            const double px = body.left() + x * m_canvas.pxPerMm();
            if (std::fmod(x, 10) < 1e-6) {
                painter.setPen(major);
                painter.drawLine(QPointF(px, body.top()), QPointF(px, body.bottom()));
            }
        }
        for (double y = 0; y <= band.height + 1e-6; y += step) {
            const double py = body.top() + y * m_canvas.pxPerMm();
            if (std::fmod(y, 10) < 1e-6) {
                painter.setPen(major);
                painter.drawLine(QPointF(body.left(), py), QPointF(body.right(), py));
            }
        }
        painter.setPen(dot);
        // Dots start one step in and stop before the far edges, which leaves the border free.
        for (double y = step; y < band.height; y += step)
            for (double x = step; x < page.width; x += step)
                painter.drawPoint(QPointF(body.left() + x * m_canvas.pxPerMm(),
                                          body.top() + y * m_canvas.pxPerMm()));
    }
    // The frame comes after the white fill and the grid, which would otherwise paint over it.
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(body);

    painter.save();
    // Objects are cut at the band's top and bottom, but may stick out sideways into the margin, so
    // one that hangs over the paper's edge can still be seen.
    painter.setClipRect(body.adjusted(-DesignCanvas::marginPx, 0, DesignCanvas::marginPx, 0));
    // List order is paint order: later objects cover earlier ones.
    for (const ReportObject &object : band.objects)
        paintObject(painter, bandIndex, object);
    painter.restore();
}

void DesignCanvasPainter::paintObject(QPainter &painter, int band, const ReportObject &object) const
{
    const double scale = m_canvas.pxPerMm();
    const QPointF origin = m_canvas.mmToPx(band, QPointF(object.x, object.y));
    // Normalizing gives a negative width or height a proper rectangle for filling, clipping and
    // outlining.
    const QRectF rect = QRectF(origin, QSizeF(object.w, object.h) * scale).normalized();
    const ReportBorder &border = object.border;
    // At least one pixel wide, so thin borders survive a low zoom. The flat cap stops strokes
    // exactly at their end points, where Qt's default square cap would run past them.
    QPen borderPen(border.color, std::max(1.0, border.width * scale), border.style);
    borderPen.setCapStyle(Qt::FlatCap);

    // A line uses w and h as a signed vector from its origin, so w = -10, h = 5 runs left and
    // down. The normalized rectangle would lose that direction. It returns early because fill and
    // outline do not apply.
    if (object.kind == ReportObjectKind::Line) {
        painter.setPen(borderPen);
        painter.drawLine(origin, origin + QPointF(object.w, object.h) * scale);
        return;
    }

    if (object.fill.isValid())
        painter.fillRect(rect, object.fill);

    switch (object.kind) {
    case ReportObjectKind::Text: {
        // The face the page will print with, not the Windows name the template carries.
        QFont f(ReportFonts::resolvedFamily(object.font.family));
        // Points follow the zoom factor, not the pixel scale used for lengths. The floor of 1
        // matters because Qt rejects a size of zero or less.
        f.setPointSizeF(std::max(1.0, object.font.pointSize * m_canvas.zoom()));
        f.setBold(object.font.bold);
        f.setItalic(object.font.italic);
        f.setUnderline(object.font.underline);
        painter.setFont(f);
        painter.setPen(object.color.isValid() ? object.color : QColor(Qt::black));
        const double pad = object.padding * scale;
        int flags = int(object.align);
        if (object.wrap)
            flags |= Qt::TextWordWrap;
        // Text that does not fit is cut at the object's rectangle, and restoring brings back the
        // band's clip for the next object.
        painter.save();
        painter.setClipRect(rect);
        painter.drawText(rect.adjusted(pad, pad, -pad, -pad), flags, object.text);
        painter.restore();
        break;
    }
    case ReportObjectKind::Image: {
        const ReportResource *resource = m_document.reportTemplate().resource(object.resource);
        QImage image;
        if (resource)
            image.loadFromData(resource->data);
        // Null covers both a missing resource and data that does not decode; either way the
        // expression or a caption stands in for the picture.
        if (!image.isNull()) {
            QRectF target = rect;
            if (object.keepAspect) {
                // The fitted picture stays at the top left and is not centred: 200 × 100 in a 60 ×
                // 60 rectangle gives 60 × 30 along the top edge.
                QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(rect.topLeft(), fitted);
            }
            painter.drawImage(target, image);
        } else {
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.setFont(m_canvas.font());
            painter.drawText(rect, Qt::AlignCenter,
                             object.imageExpression.isEmpty() ? QStringLiteral("图片")
                                                              : object.imageExpression);
        }
        break;
    }
    case ReportObjectKind::Barcode: {
        painter.save();
        painter.setClipRect(rect);
        // The caption takes a third of the height, but at most 4 mm: an object 9 mm high gives it
        // 3 mm, one 20 mm high gives it 4 mm.
        const double textHeight = object.showText ? std::min(rect.height() / 3, 4 * scale) : 0;
        const std::shared_ptr<const ReportBarcodeShape> sample = sampleSymbol(object.barcodeType);
        // Square symbols use the whole rectangle and show no caption, even when showText is set.
        const bool twoD = sample && sample->square;
        const QRectF bars = twoD ? rect : rect.adjusted(0, 0, 0, -textHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        if (sample) {
            // A real symbol of the chosen type over sample data: a QR code looks like one.
            drawSymbol(painter, *sample, bars);
        } else {
            // Stripes for a type without a sample symbol. Even steps draw a bar, odd ones only
            // advance. At 120 px the unit is 2, so a 1 px bar at 0 is followed by a 3 px bar at 8.
            // The minimum unit bounds the number of steps.
            const double unit = std::max(1.0, rect.width() / 60);
            int i = 0;
            for (double x = bars.left(); x < bars.right(); x += unit * ((i % 3) + 1.5), ++i)
                if (i % 2 == 0)
                    painter.drawRect(
                        QRectF(x, bars.top(), unit * ((i % 4) + 1) / 2, bars.height()));
        }
        if (object.showText && !twoD) {
            painter.setPen(Qt::black);
            QFont f = m_canvas.font();
            f.setPointSizeF(std::max(1.0, 7 * m_canvas.zoom()));
            painter.setFont(f);
            // Shows the object's own data text, not the sample that the bars encode.
            painter.drawText(QRectF(rect.left(), bars.bottom(), rect.width(), textHeight),
                             Qt::AlignCenter, object.data);
        }
        painter.restore();
        break;
    }
    default:
        break;
    }

    // Without this, drawRect below could fill over the content just painted.
    painter.setBrush(Qt::NoBrush);
    if (border.sides == ReportBorder::None) {
        // Frameless objects still need an outline to be found on the page; it never prints.
        painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DotLine));
        painter.drawRect(rect);
    } else {
        painter.setPen(borderPen);
        // The sides are bit flags, so any combination can be drawn, each side as its own stroke.
        if (border.sides & ReportBorder::Left)
            painter.drawLine(rect.topLeft(), rect.bottomLeft());
        if (border.sides & ReportBorder::Top)
            painter.drawLine(rect.topLeft(), rect.topRight());
        if (border.sides & ReportBorder::Right)
            painter.drawLine(rect.topRight(), rect.bottomRight());
        if (border.sides & ReportBorder::Bottom)
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
}

void DesignCanvasPainter::paintSelection(QPainter &painter) const
{
    const DesignerSelection &selection = m_document.selection();
    for (const DesignerObjectRef &ref : selection) {
        // A reference that finds no object is skipped.
        const ReportObject *object = m_document.object(ref);
        if (!object)
            continue;
        const bool locked = DesignerDocument::isLocked(*object);
        const QColor color = locked ? QColor(0xc0, 0x30, 0x30) : QColor(0x20, 0x50, 0xd0);
        // A multiple selection gets thicker dashes, which make up for the missing handles.
        painter.setPen(QPen(color, selection.size() == 1 ? 1 : 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // A line is traced between its two handles, its end points, as a box would suggest an area
        // it does not have.
        if (object->kind != ReportObjectKind::Line)
            painter.drawRect(m_canvas.objectRectPx(ref));
        else
            painter.drawLine(m_canvas.handlesPx(ref).value(0), m_canvas.handlesPx(ref).value(1));
        // Handles only where they work: on a single selection (several objects are resized with
        // the property panel or "same size").
        if (selection.size() != 1)
            continue;
        painter.setPen(QPen(color, 1));
        painter.setBrush(locked ? QColor(0xf0, 0xc0, 0xc0) : QColor(Qt::white));
        // Each handle is centred on its point and keeps its pixel size at every zoom.
        for (const QPointF &handle : m_canvas.handlesPx(ref))
            painter.drawRect(QRectF(handle.x() - DesignCanvas::handlePx / 2,
                                    handle.y() - DesignCanvas::handlePx / 2, DesignCanvas::handlePx,
                                    DesignCanvas::handlePx));
    }
}
