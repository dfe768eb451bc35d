/*
 * Shows the report template's bands as a stack of caption strips and page bodies, and turns mouse,
 * keyboard and drop input into changes of the shared document. Objects are stored in millimetres
 * relative to their band's body, and mmToPx() and pxToMm() convert at the current zoom. A press
 * picks a drag mode and keeps a snapshot of the template, moves show a modified copy of it live,
 * and the release commits or Escape restores the snapshot. Placing, dropping and nudging go
 * straight to the document instead. The document's signals lead back here to resize and repaint.
 */
#include "DesignCanvas.h"

#include "DesignCanvasPainter.h"
#include "DesignerCaptions.h"
#include "DesignerDocument.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

const char *DesignCanvas::expressionMimeType = "application/x-qcsale-report-expression";

namespace {

// Strip height in pixels. It does not scale with the zoom, unlike the bodies between the strips,
// so positions must be computed band by band rather than by scaling the whole canvas.
constexpr double stripPx = 20;
constexpr double minimumStripPx = 220;
constexpr double edgeGrabPx = 3;
constexpr double minimumZoom = 0.25;
constexpr double maximumZoom = 8.0;

// Lines may have negative width or height to keep their direction; this gives the covering box
// with non-negative sizes. A line from (30, 5) with w -20 and h 0 becomes x 10, w 20.
QRectF normalizedMm(const ReportObject &object)
{
    return QRectF(object.x, object.y, object.w, object.h).normalized();
}

// Projects p onto the segment and clamps the position t to its ends, so points beyond an end
// measure to that end. For a (0, 0), b (10, 0) and p (13, 4), t is 1.3, clamped to 1, and the
// distance is hypot(3, 4) = 5. A zero-length segment is treated as a point, which avoids dividing
// by zero.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    if (lengthSquared <= 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

DesignCanvas::DesignCanvas(DesignerDocument &document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Move events are needed without a button held, for the hover cursor and the cursorMoved
    // signal.
    setMouseTracking(true);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xa0, 0xa4, 0xaa));
    setPalette(pal);
    connect(&m_document, &DesignerDocument::templateChanged, this,
            &DesignCanvas::onTemplateChanged);
    connect(&m_document, &DesignerDocument::selectionChanged, this,
            qOverload<>(&DesignCanvas::update));
    onTemplateChanged();
}

void DesignCanvas::setTool(Tool tool)
{
    m_tool = tool;
    setCursor(tool == Tool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void DesignCanvas::setZoom(double zoom)
{
    // Clamping first means that zooming on at a limit compares equal to the current value and ends
    // without resize or signal.
    zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    onTemplateChanged();
    Q_EMIT zoomChanged(m_zoom);
}

void DesignCanvas::setGridVisible(bool visible)
{
    m_gridVisible = visible;
    update();
}

// With snapping on, coordinates go to whole millimetres, 12.34 to 12; with it off they are still
// rounded to hundredths, 12.346 to 12.35.
double DesignCanvas::snap(double mm) const
{
    return m_snap ? std::round(mm) : std::round(mm * 100) / 100;
}

double DesignCanvas::pxPerMm() const
{
    // The widget's own resolution keeps point-sized fonts and millimetres in step.
    return logicalDpiX() / 25.4 * m_zoom;
}

// Gives template indexes in display order. The template itself is not reordered, so a
// DesignerObjectRef keeps pointing at the stored band. If the stored bands' kinds rank 2, 0, 1 in
// bandKinds(), the result is 1, 2, 0.
QVector<int> DesignCanvas::bandOrder() const
{
    const ReportTemplate &tpl = m_document.reportTemplate();
    const QVector<ReportBandKind> kinds = DesignerCaptions::bandKinds();
    QVector<int> order(tpl.bands.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so several bands of one kind keep their stored order. A kind absent from bandKinds()
    // gives -1 and sorts first.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return kinds.indexOf(tpl.bands.at(a).kind) < kinds.indexOf(tpl.bands.at(b).kind);
    });
    return order;
}

// Walks the bands from the top, adding a strip and a body for each one passed. At 4 px per mm a 10
// mm band puts the next strip 20 + 40 = 60 px further down. An index that is not found gives a
// null rectangle.
QRectF DesignCanvas::bandStripRect(int band) const
{
    const ReportTemplate &tpl = m_document.reportTemplate();
    double y = marginPx;
    for (int index : bandOrder()) {
        // A label's strip is wider than its page, so that the caption stays readable.
        if (index == band)
            return QRectF(pageLeftPx(), y, std::max(pageWidthPx(), minimumStripPx), stripPx);
        y += stripPx + tpl.bands.at(index).height * pxPerMm();
    }
    return QRectF();
}

QRectF DesignCanvas::bandBodyRect(int band) const
{
    const QRectF strip = bandStripRect(band);
    if (strip.isNull())
        return QRectF();
    // Takes the page width, not the strip's: on a narrow page the strip reaches further right than
    // the body.
    return QRectF(strip.left(), strip.bottom(), pageWidthPx(),
                  m_document.reportTemplate().bands.at(band).height * pxPerMm());
}

QPointF DesignCanvas::mmToPx(int band, const QPointF &mm) const
{
    return bandBodyRect(band).topLeft() + mm * pxPerMm();
}

QPointF DesignCanvas::pxToMm(int band, const QPointF &px) const
{
    // The inverse of mmToPx() for the same band and zoom. Points outside the body give negative or
    // larger values, which drags leaving the band rely on.
    return (px - bandBodyRect(band).topLeft()) / pxPerMm();
}

QRectF DesignCanvas::objectRectPx(DesignerObjectRef ref) const
{
    const ReportObject *object = m_document.object(ref);
    if (!object)
        return QRectF();
    const QRectF mm = normalizedMm(*object);
    return QRectF(mmToPx(ref.band, mm.topLeft()), mm.size() * pxPerMm());
}

// Without strips, a point inside a caption strip belongs to no band and gives -1. The page margin
// to the left and right counts as part of the band.
int DesignCanvas::bandAt(const QPointF &px, bool strips) const
{
    for (int index : bandOrder()) {
        QRectF area = bandBodyRect(index);
        if (strips)
            area = area.united(bandStripRect(index));
        // The bottom edge belongs to the band above, where its grip is.
        if (px.y() >= area.top() && px.y() <= area.bottom() && px.x() >= area.left() - marginPx &&
            px.x() <= area.right() + marginPx)
            return index;
    }
    return -1;
}

double DesignCanvas::pageLeftPx() const
{
    return marginPx;
}

double DesignCanvas::pageWidthPx() const
{
    return m_document.reportTemplate().page.width * pxPerMm();
}

QSize DesignCanvas::sizeHint() const
{
    const ReportTemplate &tpl = m_document.reportTemplate();
    double height = 2 * marginPx;
    for (const ReportBand &band : tpl.bands)
        height += stripPx + band.height * pxPerMm();
    return QSize(int(std::ceil(2 * marginPx + std::max(pageWidthPx(), minimumStripPx))),
                 int(std::ceil(height)));
}

void DesignCanvas::onTemplateChanged()
{
    const QSize size = sizeHint();
    if (this->size() != size)
        resize(size);
    setMinimumSize(size);
    update();
    Q_EMIT geometryChanged();
}

void DesignCanvas::nudgeSelection(double dxMm, double dyMm, bool resize)
{
    const DesignerSelection selection = m_document.selection();
    if (selection.isEmpty())
        return;
    m_document.edit(
        resize ? QStringLiteral("调整大小") : QStringLiteral("移动对象"),
        [&](ReportTemplate &tpl, DesignerSelection &) {
            for (const DesignerObjectRef &ref : selection) {
                ReportObject &object = tpl.bands[ref.band].objects[ref.object];
                if (DesignerDocument::isLocked(object))
                    continue;
                auto round = [](double v) { return std::round(v * 100) / 100; };
                if (resize) {
                    // Lines may shrink through zero and turn round; other objects stop at 0.1 mm,
                    // so a width of 0.5 nudged by -1 becomes 0.1, not -0.5.
                    object.w = round(object.kind == ReportObjectKind::Line
                                         ? object.w + dxMm
                                         : std::max(0.1, object.w + dxMm));
                    object.h = round(object.kind == ReportObjectKind::Line
                                         ? object.h + dyMm
                                         : std::max(0.1, object.h + dyMm));
                } else {
                    object.x = round(object.x + dxMm);
                    object.y = round(object.y + dyMm);
                }
            }
        },
        resize ? DesignerDocument::NudgeResizeMerge : DesignerDocument::NudgeMerge);
}

// ---- painting

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const DesignCanvasPainter surface(*this, m_document);
    for (int band : bandOrder())
        surface.paintBand(painter, band);
    surface.paintSelection(painter);

    if (m_drag == Drag::Rubber && m_dragStarted) {
        painter.setPen(QPen(QColor(0x30, 0x60, 0xc0), 1, Qt::DashLine));
        painter.setBrush(QColor(0x30, 0x60, 0xc0, 30));
        painter.drawRect(QRectF(m_pressPx, m_currentPx).normalized());
    } else if (m_drag == Drag::Place && m_dragStarted) {
        painter.setPen(QPen(QColor(0x30, 0x60, 0xc0), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // A paint event carries no modifiers, so the Shift state is asked for here. Going through
        // millimetres and back makes the preview show the snapped position that the release will
        // use.
        const QRectF mm = placingRectMm(m_currentPx, QApplication::keyboardModifiers());
        const QPointF a = mmToPx(m_dragBand, mm.topLeft());
        const QPointF b = mmToPx(m_dragBand, mm.bottomRight());
        if (m_tool == Tool::Line)
            painter.drawLine(a, b);
        else
            painter.drawRect(QRectF(a, b).normalized());
    }
}

// ---- hit testing

QVector<QPointF> DesignCanvas::handlesPx(DesignerObjectRef ref) const
{
    const ReportObject *object = m_document.object(ref);
    if (!object)
        return {};
    // Handle 0 is the start and 1 the end of a line; resizeDrag() depends on these indexes.
    if (object->kind == ReportObjectKind::Line) {
        const QPointF start = mmToPx(ref.band, QPointF(object->x, object->y));
        return {start, start + QPointF(object->w, object->h) * pxPerMm()};
    }
    // The order gives 0 top left, 1 top, 2 top right, 3 right, 4 bottom right, 5 bottom, 6 bottom
    // left, 7 left. updateCursor() and resizeDrag() work from these numbers, so all three must
    // change together.
    const QRectF r = objectRectPx(ref);
    const QPointF c = r.center();
    // Clockwise from the top left corner.
    return {r.topLeft(),     QPointF(c.x(), r.top()),    r.topRight(),   QPointF(r.right(), c.y()),
            r.bottomRight(), QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
}

int DesignCanvas::handleAt(const QPointF &px, DesignerObjectRef *ref) const
{
    const DesignerSelection &selection = m_document.selection();
    // Handles work for a single selected object; with more or none, a press falls through to the
    // next test.
    if (selection.size() != 1)
        return -1;
    const ReportObject *object = m_document.object(selection.first());
    if (!object || DesignerDocument::isLocked(*object))
        return -1;
    const QVector<QPointF> handles = handlesPx(selection.first());
    for (int i = 0; i < handles.size(); ++i) {
        if (std::abs(px.x() - handles.at(i).x()) <= handlePx / 2 + 1 &&
            std::abs(px.y() - handles.at(i).y()) <= handlePx / 2 + 1) {
            *ref = selection.first();
            return i;
        }
    }
    return -1;
}

DesignerObjectRef DesignCanvas::objectAt(const QPointF &px) const
{
    const ReportTemplate &tpl = m_document.reportTemplate();
    const QVector<int> order = bandOrder();
    // Bands and, within them, objects are searched from last to first. paintEvent() draws the
    // bands the other way round, so where they overlap the one on top is hit.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const ReportBand &band = tpl.bands.at(*it);
        for (int i = band.objects.size() - 1; i >= 0; --i) {
            const ReportObject &object = band.objects.at(i);
            const DesignerObjectRef ref{*it, i};
            if (object.kind == ReportObjectKind::Line) {
                const QPointF start = mmToPx(*it, QPointF(object.x, object.y));
                const QPointF end = start + QPointF(object.w, object.h) * pxPerMm();
                // A line's box can be flat or, for a diagonal, mostly empty, so the distance to
                // the line itself decides, within 4 px.
                if (distanceToSegment(px, start, end) <= 4)
                    return ref;
            } else if (objectRectPx(ref).adjusted(-1, -1, 1, 1).contains(px)) {
                return ref;
            }
        }
    }
    return {};
}

int DesignCanvas::bandEdgeAt(const QPointF &px) const
{
    for (int index : bandOrder()) {
        const QRectF body = bandBodyRect(index);
        if (std::abs(px.y() - body.bottom()) <= edgeGrabPx && px.x() >= body.left() &&
            px.x() <= body.right())
            return index;
    }
    return -1;
}

void DesignCanvas::updateCursor(const QPointF &px)
{
    if (m_tool != Tool::Select) {
        setCursor(Qt::CrossCursor);
        return;
    }
    // Tests in the same order as mousePressEvent(), so the cursor announces what a press would
    // start.
    DesignerObjectRef ref;
    const int handle = handleAt(px, &ref);
    if (handle >= 0) {
        const ReportObject *object = m_document.object(ref);
        if (object->kind == ReportObjectKind::Line) {
            setCursor(Qt::SizeAllCursor);
            return;
        }
        static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        // Opposite handles share a cursor: 0 and 4, the two corners on one diagonal, both give
        // index 0; 3 and 7, right and left, both give 3.
        setCursor(shapes[handle % 4]);
        return;
    }
    if (bandEdgeAt(px) >= 0) {
        setCursor(Qt::SizeVerCursor);
        return;
    }
    setCursor(objectAt(px).isValid() ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

// ---- mouse

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF px = event->position();
    m_pressPx = m_currentPx = px;
    m_dragStarted = false;
    // Each live step starts from this copy rather than the last one shown, so rounding does not
    // add up. It is also the state commitLive() and cancelLive() are given.
    m_dragStart = m_document.reportTemplate();

    if (m_tool != Tool::Select) {
        m_dragBand = bandAt(px);
        if (m_dragBand >= 0) {
            m_drag = Drag::Place;
            m_document.setCurrentBand(m_dragBand);
        }
        return;
    }

    // Handles come before edges and objects because they lie on top of their object and stick out
    // past its border.
    DesignerObjectRef handleRef;
    const int handle = handleAt(px, &handleRef);
    if (handle >= 0) {
        m_drag = Drag::Resize;
        m_dragHandle = handle;
        m_dragObject = handleRef;
        return;
    }
    const int edge = bandEdgeAt(px);
    if (edge >= 0) {
        m_drag = Drag::BandHeight;
        m_dragBand = edge;
        m_document.setSelection({});
        m_document.setCurrentBand(edge);
        return;
    }

    const bool toggle = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const DesignerObjectRef hit = objectAt(px);
    if (hit.isValid()) {
        DesignerSelection selection = m_document.selection();
        if (toggle) {
            if (selection.contains(hit))
                selection.removeAll(hit);
            else
                selection.append(hit);
            m_document.setSelection(selection);
            m_drag = Drag::None;
            return;
        }
        // Pressing an object that is already selected keeps the whole selection, so a group can be
        // dragged by one of its members.
        if (!selection.contains(hit))
            m_document.setSelection({hit});
        m_drag = Drag::Move;
        m_dragObject = hit;
        return;
    }

    const int strip = bandAt(px, true);
    if (strip >= 0 && !bandBodyRect(strip).contains(px)) {
        // A click on a band's strip selects the band itself for the property panel.
        m_document.setSelection({});
        m_document.setCurrentBand(strip);
        m_drag = Drag::None;
        return;
    }
    m_drag = Drag::Rubber;
    // With Ctrl or Shift the swept objects are added to what was selected before.
    m_rubberBase = toggle ? m_document.selection() : DesignerSelection();
    if (!toggle)
        m_document.setSelection({});
    if (strip >= 0)
        m_document.setCurrentBand(strip);
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF px = event->position();
    m_currentPx = px;
    const int band = bandAt(px);
    if (band >= 0)
        Q_EMIT cursorMoved(band, pxToMm(band, px));
    if (m_drag == Drag::None) {
        updateCursor(px);
        return;
    }
    if (!m_dragStarted) {
        // Small jitters stay a click. With a start distance of 10 the pointer has to travel 10 / 2
        // + 1 = 6 px; once passed, the drag stays started even if the pointer comes back.
        if ((px - m_pressPx).manhattanLength() < QApplication::startDragDistance() / 2.0 + 1)
            return;
        m_dragStarted = true;
    }
    switch (m_drag) {
    case Drag::Move:
        moveDrag(px, event->modifiers());
        break;
    case Drag::Resize:
        resizeDrag(px);
        break;
    case Drag::BandHeight: {
        ReportTemplate tpl = m_dragStart;
        ReportBand &b = tpl.bands[m_dragBand];
        // The whole mouse distance since the press is added to the height at the press: 10 mm
        // pulled down 8 px at 4 px per mm gives 12. Dragging up stops at 1 mm.
        b.height = std::max(1.0, snap(b.height + (px.y() - m_pressPx.y()) / pxPerMm()));
        m_document.showLive(tpl);
        break;
    }
    case Drag::Rubber: {
        const QRectF area = QRectF(m_pressPx, px).normalized();
        // Starts again from the base on each move, so objects the shrinking rectangle leaves are
        // dropped.
        DesignerSelection selection = m_rubberBase;
        const ReportTemplate &tpl = m_document.reportTemplate();
        for (int b = 0; b < tpl.bands.size(); ++b)
            for (int i = 0; i < tpl.bands.at(b).objects.size(); ++i) {
                const DesignerObjectRef ref{b, i};
                // The half pixel gives horizontal and vertical lines some area; intersects() is
                // false for a rectangle without width or height.
                if (area.intersects(objectRectPx(ref).adjusted(-0.5, -0.5, 0.5, 0.5)) &&
                    !selection.contains(ref))
                    selection.append(ref);
            }
        m_document.setSelection(selection);
        update();
        break;
    }
    case Drag::Place:
        update();
        break;
    case Drag::None:
        break;
    }
}

void DesignCanvas::moveDrag(const QPointF &px, Qt::KeyboardModifiers modifiers)
{
    // Taken from the snapshot, since the object in the document already shows the last live step.
    const ReportObject &anchor =
        m_dragStart.bands.at(m_dragObject.band).objects.at(m_dragObject.object);
    double dx = (px.x() - m_pressPx.x()) / pxPerMm();
    double dy = (px.y() - m_pressPx.y()) / pxPerMm();
    // Shift keeps the move on one axis.
    if (modifiers & Qt::ShiftModifier) {
        if (std::abs(dx) > std::abs(dy))
            dy = 0;
        else
            dx = 0;
    }
    // The object under the mouse lands on the grid; the others keep their distance to it.
    dx = snap(anchor.x + dx) - anchor.x;
    // Example for x: an anchor at 10.3 dragged by 2.4 snaps from 12.7 to 13, so dx becomes 2.7 and
    // a second object at 20.5 goes to 23.2.
    dy = snap(anchor.y + dy) - anchor.y;
    ReportTemplate tpl = m_dragStart;
    for (const DesignerObjectRef &ref : m_document.selection()) {
        ReportObject &object = tpl.bands[ref.band].objects[ref.object];
        if (DesignerDocument::isLocked(object))
            continue;
        object.x = std::round((object.x + dx) * 100) / 100;
        object.y = std::round((object.y + dy) * 100) / 100;
    }
    m_document.showLive(tpl);
}

void DesignCanvas::resizeDrag(const QPointF &px)
{
    ReportTemplate tpl = m_dragStart;
    ReportObject &object = tpl.bands[m_dragObject.band].objects[m_dragObject.object];
    const QPointF mm = pxToMm(m_dragObject.band, px);
    const double mx = snap(mm.x());
    const double my = snap(mm.y());
    if (object.kind == ReportObjectKind::Line) {
        // Dragging the start keeps the end where it was, so position and size both change; w and h
        // may turn negative.
        const QPointF end(object.x + object.w, object.y + object.h);
        if (m_dragHandle == 0) {
            object.x = mx;
            object.y = my;
            object.w = end.x() - mx;
            object.h = end.y() - my;
        } else {
            object.w = mx - object.x;
            object.h = my - object.y;
        }
    } else {
        double left = object.x;
        double top = object.y;
        double right = object.x + object.w;
        double bottom = object.y + object.h;
        const int h = m_dragHandle;
        // A corner moves two edges and a side handle one: handle 6, bottom left, sets left and
        // bottom.
        if (h == 0 || h == 6 || h == 7)
            left = mx;
        if (h == 2 || h == 3 || h == 4)
            right = mx;
        if (h == 0 || h == 1 || h == 2)
            top = my;
        if (h == 4 || h == 5 || h == 6)
            bottom = my;
        // An edge pulled past the opposite one swaps with it: left 10, right 30 and the left edge
        // at 35 give x 30 and w 5. The 0.1 floor below covers the two edges meeting.
        const QRectF r = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        object.x = r.x();
        object.y = r.y();
        object.w = std::max(0.1, r.width());
        object.h = std::max(0.1, r.height());
    }
    auto round = [](double v) { return std::round(v * 100) / 100; };
    object.x = round(object.x);
    object.y = round(object.y);
    object.w = round(object.w);
    object.h = round(object.h);
    m_document.showLive(tpl);
}

QRectF DesignCanvas::placingRectMm(const QPointF &px, Qt::KeyboardModifiers modifiers) const
{
    const QPointF a = pxToMm(m_dragBand, m_pressPx);
    const QPointF b = pxToMm(m_dragBand, px);
    QPointF start(snap(a.x()), snap(a.y()));
    QPointF end(snap(b.x()), snap(b.y()));
    if (m_tool == Tool::Line) {
        // Shift keeps the line on its longer axis: (10, 10) to (30, 14) ends at (30, 10).
        if (modifiers & Qt::ShiftModifier) {
            if (std::abs(end.x() - start.x()) > std::abs(end.y() - start.y()))
                end.setY(start.y());
            else
                end.setX(start.x());
        }
        return QRectF(start, end); // not normalised: a line keeps its direction
    }
    return QRectF(start, end).normalized();
}

void DesignCanvas::finishPlacing(const QPointF &px, Qt::KeyboardModifiers modifiers)
{
    QRectF rect = placingRectMm(px, modifiers);
    // The sizes are taken as absolute because a line's may be negative. Both must stay under 1 mm,
    // so a long flat line still counts as drawn.
    const bool clicked =
        !m_dragStarted || (std::abs(rect.width()) < 1 && std::abs(rect.height()) < 1);
    ReportObjectKind kind = ReportObjectKind::Text;
    QSizeF defaultSize(30, 6);
    switch (m_tool) {
    case Tool::Line:
        kind = ReportObjectKind::Line;
        defaultSize = QSizeF(30, 0);
        break;
    case Tool::Rect:
        kind = ReportObjectKind::Rect;
        defaultSize = QSizeF(30, 15);
        break;
    case Tool::Image:
        kind = ReportObjectKind::Image;
        defaultSize = QSizeF(20, 20);
        break;
    case Tool::Barcode:
        kind = ReportObjectKind::Barcode;
        defaultSize = QSizeF(40, 12);
        break;
    default:
        break;
    }
    // A click has no useful extent, so the rectangle keeps its corner and takes the tool's default
    // size.
    if (clicked)
        rect = QRectF(rect.topLeft(), defaultSize);
    m_document.addObject(m_dragBand, kind, rect);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Drag drag = m_drag;
    // Cleared before the work below, so handlers reached through the document's signals find no
    // drag under way. m_dragStarted has to wait until the end, as finishPlacing() reads it to tell
    // a click from a drag.
    m_drag = Drag::None;
    switch (drag) {
    case Drag::Place:
        finishPlacing(event->position(), event->modifiers());
        Q_EMIT toolFinished();
        break;
    case Drag::Move:
        if (m_dragStarted)
            m_document.commitLive(m_dragStart, QStringLiteral("移动对象"));
        break;
    case Drag::Resize:
        if (m_dragStarted)
            m_document.commitLive(m_dragStart, QStringLiteral("调整大小"));
        break;
    case Drag::BandHeight:
        if (m_dragStarted)
            m_document.commitLive(m_dragStart, QStringLiteral("修改带区高度"));
        break;
    default:
        break;
    }
    m_dragStarted = false;
    update();
}

// The event is not passed to the base class, which would treat it as another press and start a
// move.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const DesignerObjectRef hit = objectAt(event->position());
    const ReportObject *object = m_document.object(hit);
    if (object &&
        (object->kind == ReportObjectKind::Text || object->kind == ReportObjectKind::Barcode)) {
        m_document.setSelection({hit});
        Q_EMIT editTextRequested(hit);
    }
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_drag != Drag::None) {
        // These three may have shown live changes that must be taken back; placing and the rubber
        // band have not touched the template.
        if (m_drag == Drag::Move || m_drag == Drag::Resize || m_drag == Drag::BandHeight)
            m_document.cancelLive(m_dragStart);
        m_drag = Drag::None;
        m_dragStarted = false;
        update();
        return;
    }
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Without a selection the key is left to the base class, so an enclosing scroll area can still
    // use it.
    if (m_document.selection().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrows move by the grid step, Shift by a tenth of a millimetre; Ctrl resizes instead.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 0.1 : 1.0;
    nudgeSelection(dx * step, dy * step, event->modifiers() & Qt::ControlModifier);
}

void DesignCanvas::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // 1.25 and 0.8 are reciprocal, so one step in and one out return to the same zoom, unless
        // a limit cut one of them short.
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

// ---- fields dropped from the data tree

void DesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting here is what lets the later move and drop events arrive at all.
    if (event->mimeData()->hasFormat(QLatin1String(expressionMimeType)))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(expressionMimeType)) &&
        bandAt(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent *event)
{
    const int band = bandAt(event->position());
    if (band < 0 || !event->mimeData()->hasFormat(QLatin1String(expressionMimeType))) {
        event->ignore();
        return;
    }
    const QString text =
        QString::fromUtf8(event->mimeData()->data(QLatin1String(expressionMimeType)));
    const QPointF mm = pxToMm(band, event->position());
    // The drop point becomes the top left corner, and 30 by 6 mm is the same size finishPlacing()
    // gives a clicked text.
    m_document.addObject(band, ReportObjectKind::Text, QRectF(snap(mm.x()), snap(mm.y()), 30, 6),
                         text);
    event->acceptProposedAction();
    setFocus(Qt::OtherFocusReason);
}
