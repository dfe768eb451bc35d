#pragma once

#include <QString>

// Which documents a list shows by their audit state. The lists show settled and unsettled bills
// through radio buttons of their own, so bsOver and bsNotOver are not chosen by the base.
enum TBillState
{
    bsComfir,
    bsCancel,
    bsAll,
    bsOver,
    bsNotOver
};

// The search criteria of a document list; one per window, kept while the window lives.
struct TSearchObj
{
    QString FBeginDate; // "yyyy-mm-dd", inclusive
    QString FEndDate;   // "yyyy-mm-dd", inclusive
    QString FFieldName; // a column offered by the window's field list, or empty
    QString FFieldValue;
    bool FLike = false; // true: the value may stand anywhere in the field
    TBillState FBs = bsAll;
};
