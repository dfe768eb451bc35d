/*
 * Computes new rectangles for a group along one of two routes. Aligning and resizing set each
 * rectangle against the first one, while distributing ignores that anchor and spaces the
 * rectangles by their geometric order on one axis. Both change copies and write back by index, so
 * results match the input by position.
 */
#include "SelectionArranger.h"

#include <algorithm>
#include <numeric>

namespace {

// Sorts indices, not rectangles, to keep the input order. The gap is divided by the count minus
// one, so at least two rectangles are required; arrange passes three or more.
QVector<QRectF> distribute(QVector<QRectF> rects, bool horizontal)
{
    auto start = [horizontal](const QRectF &r) { return horizontal ? r.left() : r.top(); };
    auto length = [horizontal](const QRectF &r) { return horizontal ? r.width() : r.height(); };
    QVector<int> order(rects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return start(rects.at(a)) < start(rects.at(b)); });
    const QRectF &first = rects.at(order.first());
    const QRectF &last = rects.at(order.last());
    double total = 0;
    for (const QRectF &r : rects)
        total += length(r);
    const double span = start(last) + length(last) - start(first);
    // Widths 10, 20, 10 at 0, 15, 90 give span 100, total 40 and gap 30, so the lefts become 0,
    // 40, 90. Overlapping rectangles can make the gap negative.
    const double gap = (span - total) / double(rects.size() - 1);
    double position = start(first);
    for (int index : order) {
        QRectF &r = rects[index];
        if (horizontal)
            r.moveLeft(position);
        else
            r.moveTop(position);
        position += length(r) + gap;
    }
    return rects;
}

} // namespace

QVector<QRectF> SelectionArranger::arrange(Operation operation, const QVector<QRectF> &rects)
{
    const bool distributing = operation == Operation::DistributeHorizontally ||
                              operation == Operation::DistributeVertically;
    if (rects.size() < (distributing ? 3 : 2))
        return rects;
    if (distributing)
        return distribute(rects, operation == Operation::DistributeHorizontally);

    QVector<QRectF> result = rects;
    const QRectF anchor = rects.first();
    for (QRectF &r : result) {
        switch (operation) {
        case Operation::AlignLeft:
            r.moveLeft(anchor.left());
            break;
        case Operation::AlignRight:
            r.moveRight(anchor.right());
            break;
        case Operation::AlignTop:
            r.moveTop(anchor.top());
            break;
        case Operation::AlignBottom:
            r.moveBottom(anchor.bottom());
            break;
        case Operation::AlignHCenter:
            // An anchor from 10 to 50 has its centre at 30, so a rectangle 20 wide moves to left
            // 20.
            r.moveLeft(anchor.center().x() - r.width() / 2);
            break;
        case Operation::AlignVCenter:
            r.moveTop(anchor.center().y() - r.height() / 2);
            break;
        case Operation::SameWidth:
            r.setWidth(anchor.width());
            break;
        case Operation::SameHeight:
            r.setHeight(anchor.height());
            break;
        default:
            break;
        }
    }
    return result;
}
