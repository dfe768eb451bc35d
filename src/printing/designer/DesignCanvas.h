#pragma once

#include "DesignerObjectRef.h"
#include "ReportTemplate.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

class DesignerDocument;

// The design surface: the page's width in millimetres with the bands stacked top to bottom, each
// under a labelled strip. Objects are placed, moved and resized with the mouse and the arrow keys;
// every change goes through the document so that it can be undone.
class DesignCanvas final : public QWidget
{
    Q_OBJECT

public:
    enum class Tool
    {
        Select,
        Text,
        Line,
        Rect,
        Image,
        Barcode
    };

    static const char *expressionMimeType;
    // Room left and right of the page, and the size of a selection handle.
    static constexpr double marginPx = 24;
    static constexpr double handlePx = 6;

    explicit DesignCanvas(DesignerDocument &document, QWidget *parent = nullptr);

    Tool tool() const { return m_tool; }
    void setTool(Tool tool);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    bool isGridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible);
    bool snapsToGrid() const { return m_snap; }
    void setSnapToGrid(bool snap) { m_snap = snap; }
    // Rounds to the 1 mm grid when snapping is on.
    double snap(double mm) const;

    // Geometry of the surface in widget pixels.
    double pxPerMm() const;
    QVector<int> bandOrder() const; // band indices top to bottom
    QRectF bandStripRect(int band) const;
    QRectF bandBodyRect(int band) const;
    QPointF mmToPx(int band, const QPointF &mm) const;
    QPointF pxToMm(int band, const QPointF &px) const;
    QRectF objectRectPx(DesignerObjectRef ref) const;
    // The band whose body (or, with strips true, whose strip) holds a point; -1 for none.
    int bandAt(const QPointF &px, bool strips = false) const;
    double pageLeftPx() const;
    double pageWidthPx() const;
    // The handles of an object: its two ends for a line, else corners and edge middles.
    QVector<QPointF> handlesPx(DesignerObjectRef ref) const;

    // Moves (or resizes) the selected objects that are not locked; steps merge into one undo step.
    void nudgeSelection(double dxMm, double dyMm, bool resize);

    QSize sizeHint() const override;

Q_SIGNALS:
    void toolFinished();
    void zoomChanged(double zoom);
    // The surface moved or changed size: the rulers follow.
    void geometryChanged();
    void cursorMoved(int band, QPointF mm);
    void editTextRequested(DesignerObjectRef ref);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Drag
    {
        None,
        Place,
        Move,
        Resize,
        BandHeight,
        Rubber
    };

    void onTemplateChanged();
    int handleAt(const QPointF &px, DesignerObjectRef *ref) const;
    DesignerObjectRef objectAt(const QPointF &px) const;
    int bandEdgeAt(const QPointF &px) const;
    void updateCursor(const QPointF &px);
    void moveDrag(const QPointF &px, Qt::KeyboardModifiers modifiers);
    void resizeDrag(const QPointF &px);
    void finishPlacing(const QPointF &px, Qt::KeyboardModifiers modifiers);
    QRectF placingRectMm(const QPointF &px, Qt::KeyboardModifiers modifiers) const;

    DesignerDocument &m_document;
    Tool m_tool = Tool::Select;
    double m_zoom = 1.0;
    bool m_gridVisible = true;
    bool m_snap = true;

    Drag m_drag = Drag::None;
    bool m_dragStarted = false;
    QPointF m_pressPx;
    QPointF m_currentPx;
    int m_dragBand = -1;
    int m_dragHandle = -1;
    DesignerObjectRef m_dragObject;
    ReportTemplate m_dragStart;
    DesignerSelection m_rubberBase;
};
