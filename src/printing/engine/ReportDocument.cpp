/*
 * Paints the pages of a laid-out report with QPainter and answers questions about its data.
 * paintPage builds a MmToDevice from the caller's dpi and offset, and the drawing helpers use it
 * to compute device coordinates. An item other than a line goes through fill, then clipped and
 * possibly rotated content, then border, with the painter state restored in between. The shared
 * data is const and may be null; the accessors then fall back to default values.
 */
#include "ReportDocument.h"

#include "ReportFonts.h"

#include <QPdfWriter>

#include "ReportDocumentData.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Converts millimetres to the device's units; nothing is scaled on the painter, so fonts given in
// points keep their size on every device (a 1200 dpi printer as well as a 96 dpi screen).
struct MmToDevice
{
    double sx;
    double sy;
    QPointF offset;

    QPointF point(QPointF mm) const
    {
        // The offset is in millimetres, so it is added before scaling: at 254 dpi (10 units per
        // mm) an offset of 2 moves the point by 20 units.
        return {(mm.x() + offset.x()) * sx, (mm.y() + offset.y()) * sy};
    }
    QRectF rect(const QRectF &mm) const
    {
        return QRectF(point(mm.topLeft()), point(mm.bottomRight()));
    }
};

// A font whose point size gives the wanted size at the given resolution on this device.
QFont deviceFont(const QFont &font, const QPaintDevice *device, double dpiY)
{
    QFont f = font;
    if (dynamic_cast<const QPdfWriter *>(device))
        f.setFamily(ReportFonts::pdfFamily(font.family()));
    const int deviceDpi = device ? device->logicalDpiY() : 96;
    // QFont turns points into pixels with the device's own dpi, so the ratio compensates when the
    // page is drawn at another one: 12 pt for 192 dpi on a 96 dpi screen becomes 24 pt. A font
    // sized in pixels has a point size of -1 and is left alone.
    if (deviceDpi > 0 && font.pointSizeF() > 0)
        f.setPointSizeF(font.pointSizeF() * dpiY / deviceDpi);
    return f;
}

void drawBorder(QPainter &painter, const ReportPageItem &item, const QRectF &r,
                const MmToDevice &map)
{
    if (item.border.sides == ReportBorder::None || item.border.width <= 0)
        return;
    // At least one device unit wide, so thin frames stay visible: 0.2 mm at 96 dpi is 0.76 units
    // and becomes 1.
    QPen pen(item.border.color, qMax(1.0, item.border.width * map.sx), item.border.style,
             Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (item.border.sides == ReportBorder::All) {
        painter.drawRect(r);
        return;
    }
    // Sides drawn one by one get no join; the square caps lengthen each line by half the pen
    // width, which closes the corners.
    if (item.border.sides & ReportBorder::Left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (item.border.sides & ReportBorder::Top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (item.border.sides & ReportBorder::Right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (item.border.sides & ReportBorder::Bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawText(QPainter &painter, const ReportPageItem &item, const QRectF &local,
              const MmToDevice &map, double dpiY)
{
    if (item.lines.isEmpty())
        return;
    const QFont font = deviceFont(item.font, painter.device(), dpiY);
    painter.setFont(font);
    painter.setPen(item.color);
    const QFontMetricsF fm(font, painter.device());
    // Vertical sums run in mm because line height and ascent come from layout, horizontal ones in
    // device units because the width is measured with the device font. For a 10 mm box, 1 mm
    // padding and two 3 mm lines, centring gives top = 1 + (8 - 6) / 2 = 2.
    const double pad = item.padding;
    const double availH = local.height() / map.sy - 2 * pad;
    const double block = item.lines.size() * item.lineHeight;
    double top = pad;
    if (item.align & Qt::AlignVCenter)
        top += (availH - block) / 2;
    else if (item.align & Qt::AlignBottom)
        top += availH - block;
    const double leftPx = local.left() + pad * map.sx;
    const double availWPx = local.width() - 2 * pad * map.sx;
    for (int i = 0; i < item.lines.size(); ++i) {
        const QString &line = item.lines.at(i);
        const double width = fm.horizontalAdvance(line);
        double x = leftPx;
        if (item.align & Qt::AlignHCenter)
            x += (availWPx - width) / 2;
        else if (item.align & Qt::AlignRight)
            x += availWPx - width;
        const double baseline = local.top() + (top + i * item.lineHeight + item.ascent) * map.sy;
        painter.drawText(QPointF(x, baseline), line);
    }
}

void drawBarcode(QPainter &painter, const ReportPageItem &item, const QRectF &local, double dpiY)
{
    const ReportBarcodeShape &shape = *item.barcode;
    if (shape.size.width() <= 0 || shape.size.height() <= 0)
        return;
    double kx = local.width() / shape.size.width();
    double ky = local.height() / shape.size.height();
    QPointF origin = local.topLeft();
    // One scale for both axes keeps the symbol undistorted, and the spare room is split evenly: a
    // 20 x 20 symbol in a 100 x 60 box gets k = 3 and starts 20 units from the left.
    if (shape.square) {
        const double k = qMin(kx, ky);
        origin += QPointF((local.width() - shape.size.width() * k) / 2,
                          (local.height() - shape.size.height() * k) / 2);
        kx = ky = k;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : shape.bars)
        painter.drawRect(QRectF(origin.x() + bar.x() * kx, origin.y() + bar.y() * ky,
                                bar.width() * kx, bar.height() * ky));
    for (const auto &h : shape.hexagons)
        painter.drawEllipse(QPointF(origin.x() + h.first.x() * kx, origin.y() + h.first.y() * ky),
                            h.second * kx / 2, h.second * ky / 2);
    for (const auto &c : shape.circles)
        painter.drawEllipse(QPointF(origin.x() + c.first.x() * kx, origin.y() + c.first.y() * ky),
                            c.second * kx / 2, c.second * ky / 2);
    if (shape.texts.isEmpty())
        return;
    painter.setPen(Qt::black);
    for (const ReportBarcodeShape::Text &t : shape.texts) {
        QFont font = item.font;
        const double px = t.size * ky;
        const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
        // Device units become points: size 10 with ky = 4 is 40 units, which is 30 pt at 96 dpi
        // and 27 pt after the factor 0.9.
        font.setPointSizeF(qMax(1.0, px * 72.0 / deviceDpi) * 0.9);
        Q_UNUSED(dpiY)
        painter.setFont(font);
        const QFontMetricsF fm(font, painter.device());
        const double width = fm.horizontalAdvance(t.text);
        double x = origin.x() + t.position.x() * kx;
        if (t.halign == 0)
            x -= width / 2;
        else if (t.halign == 2)
            x -= width;
        painter.drawText(QPointF(x, origin.y() + t.position.y() * ky), t.text);
    }
}

} // namespace

ReportDocument::ReportDocument() = default;

ReportDocument::ReportDocument(std::shared_ptr<const ReportDocumentData> data)
    : m_data(std::move(data))
{}

int ReportDocument::pageCount() const
{
    return m_data ? int(m_data->pages.size()) : 0;
}

QSizeF ReportDocument::pageSizeMm(int page) const
{
    // With null data pageCount() is 0, so this test also protects the dereference below.
    if (page < 0 || page >= pageCount())
        return {};
    const ReportPreparedPage &p = m_data->pages.at(page);
    return {p.width, p.height};
}

void ReportDocument::paintPage(QPainter &painter, int page, double dpiX, double dpiY,
                               QPointF offsetMm) const
{
    paintPage(painter, page, dpiX, dpiY, offsetMm, false);
}

void ReportDocument::paintPage(QPainter &painter, int page, double dpiX, double dpiY,
                               QPointF offsetMm, bool preview) const
{
    if (page < 0 || page >= pageCount())
        return;
    const MmToDevice map{dpiX / 25.4, dpiY / 25.4, offsetMm};
    const ReportPreparedPage &p = m_data->pages.at(page);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (preview && !m_data->background.isNull())
        painter.drawImage(map.rect(QRectF(0, 0, p.width, p.height)), m_data->background);

    for (const ReportPageItem &item : p.items) {
        if (!item.printable && !preview)
            continue;
        // Drawn from the raw corners, before any normalizing, so a negative height still gives a
        // line that rises to the right.
        if (item.kind == ReportObjectKind::Line) {
            QPen pen(item.border.color, qMax(1.0, item.border.width * map.sx), item.border.style,
                     Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(map.point(item.rect.topLeft()), map.point(item.rect.bottomRight()));
            continue;
        }
        const QRectF r = map.rect(item.rect).normalized();
        if (item.fill.isValid())
            painter.fillRect(r, item.fill);

        painter.save();
        QRectF local = r;
        // The origin moves to the centre so that the content turns in place; the minus sign makes
        // positive angles counter-clockwise. At 90 or 270 width and height are exchanged: a 40 x
        // 10 rectangle gives local = (-5, -20, 10, 40).
        if (item.rotation != 0) {
            painter.translate(r.center());
            painter.rotate(-item.rotation);
            const bool sideways = item.rotation == 90 || item.rotation == 270;
            const double w = sideways ? r.height() : r.width();
            const double h = sideways ? r.width() : r.height();
            local = QRectF(-w / 2, -h / 2, w, h);
        }
        // Lines were broken at layout time: clip, never wrap again here.
        painter.setClipRect(local.adjusted(-0.5, -0.5, 0.5, 0.5), Qt::IntersectClip);
        // After a quarter turn the content's horizontal axis lies along the page's vertical one,
        // so the scales swap too; otherwise padding and line spacing would be off where the two
        // resolutions differ.
        MmToDevice localMap = map;
        if (item.rotation == 90 || item.rotation == 270)
            std::swap(localMap.sx, localMap.sy);
        switch (item.kind) {
        case ReportObjectKind::Text:
            drawText(painter, item, local, localMap, item.rotation % 180 ? dpiX : dpiY);
            break;
        case ReportObjectKind::Image:
            if (!item.image.isNull()) {
                QRectF target = local;
                if (item.keepAspect) {
                    const QSizeF s =
                        QSizeF(item.image.size()).scaled(local.size(), Qt::KeepAspectRatio);
                    target = QRectF(local.center() - QPointF(s.width() / 2, s.height() / 2), s);
                }
                painter.drawImage(target, item.image);
            }
            break;
        case ReportObjectKind::Barcode:
            if (item.barcode)
                drawBarcode(painter, item, local, dpiY);
            break;
        case ReportObjectKind::Rect:
        case ReportObjectKind::Line:
            break;
        }
        // Drops the rotation and the clip, so the border follows the unrotated rectangle and the
        // outer half of its pen is not cut off.
        painter.restore();
        // A rectangle object without chosen sides is framed on all four. The change goes into a
        // copy because the page data is shared and const; a width of 0 still draws no frame.
        if (item.kind == ReportObjectKind::Rect && item.border.sides == ReportBorder::None) {
            ReportPageItem framed = item;
            framed.border.sides = ReportBorder::All;
            drawBorder(painter, framed, r, map);
        } else {
            drawBorder(painter, item, r, map);
        }
    }
    painter.restore();
}

QStringList ReportDocument::warnings() const
{
    return m_data ? m_data->warnings : QStringList();
}

QStringList ReportDocument::pageTexts(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    QVector<const ReportPageItem *> items;
    for (const ReportPageItem &item : m_data->pages.at(page).items) {
        if (item.kind == ReportObjectKind::Text)
            items << &item;
    }
    std::stable_sort(items.begin(), items.end(), [](const auto *a, const auto *b) {
        // Rounding to tenths of a millimetre puts nearly level items in one row: tops of 20.02 and
        // 20.04 both give 200, and the left edge decides. Comparing rounded values, rather than
        // allowing a tolerance, keeps the order consistent for the sort.
        const double ya = std::round(a->rect.top() * 10);
        const double yb = std::round(b->rect.top() * 10);
        return ya != yb ? ya < yb : a->rect.left() < b->rect.left();
    });
    QStringList texts;
    for (const ReportPageItem *item : items)
        texts << item->text;
    return texts;
}

QString ReportDocument::title() const
{
    return m_data && !m_data->title.isEmpty() ? m_data->title : QStringLiteral("报表");
}

QString ReportDocument::printerName() const
{
    return m_data ? m_data->printerName : QString();
}

int ReportDocument::copies() const
{
    return m_data ? m_data->copies : 1;
}

bool ReportDocument::isContinuous() const
{
    return m_data && m_data->continuous;
}
