#pragma once

#include <QRectF>
#include <QVector>

// Arranges the rectangles of several selected objects. The first rectangle is the anchor that the
// others follow (the object selected first), as users expect from drawing programs.
class SelectionArranger
{
public:
    enum class Operation
    {
        AlignLeft,
        AlignRight,
        AlignTop,
        AlignBottom,
        AlignHCenter,
        AlignVCenter,
        SameWidth,
        SameHeight,
        DistributeHorizontally, // equal gaps between the leftmost and the rightmost
        DistributeVertically
    };

    // Returns the rectangles after the operation, in the same order. Distributing needs three
    // rectangles, everything else two; with fewer the rectangles come back unchanged.
    static QVector<QRectF> arrange(Operation operation, const QVector<QRectF> &rects);
};
