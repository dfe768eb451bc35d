#pragma once

#include <QVector>

// Addresses one object of a template: the band's index in the template's band list and the
// object's index in that band (its paint order). Indices stay valid because every change of the
// template replaces it whole, selection included.
struct DesignerObjectRef
{
    int band = -1;
    int object = -1;

    bool isValid() const { return band >= 0 && object >= 0; }
    friend bool operator==(const DesignerObjectRef &a, const DesignerObjectRef &b)
    {
        return a.band == b.band && a.object == b.object;
    }
    friend bool operator!=(const DesignerObjectRef &a, const DesignerObjectRef &b)
    {
        return !(a == b);
    }
    friend bool operator<(const DesignerObjectRef &a, const DesignerObjectRef &b)
    {
        return a.band != b.band ? a.band < b.band : a.object < b.object;
    }
};

using DesignerSelection = QVector<DesignerObjectRef>;
