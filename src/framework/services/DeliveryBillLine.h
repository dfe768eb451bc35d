#pragma once

#include "Decimal.h"

#include <QString>

// One goods line of a delivery note (a row of BUSBILL_2).
struct DeliveryBillLine
{
    int sh = 0; // line number; gaps left by removed lines are kept
    QString spCode;
    QString spName;
    QString spKg;
    QString spDw;
    QString spSn;
    QString spPinpai;
    QString spColor;
    Decimal spPrice; // unit price
    Decimal spQty;   // quantity
    Decimal jk;      // discount rate, 1 = none
    Decimal jkPrice; // discounted price
    Decimal spMoney; // amount
    QString spNote;
    Decimal spInPrice; // purchase price at the time of entry
    Decimal spInMoney; // purchase cost; computed when the note is stored

    friend bool operator==(const DeliveryBillLine &a, const DeliveryBillLine &b)
    {
        return a.sh == b.sh && a.spCode == b.spCode && a.spName == b.spName && a.spKg == b.spKg &&
               a.spDw == b.spDw && a.spSn == b.spSn && a.spPinpai == b.spPinpai &&
               a.spColor == b.spColor && a.spPrice == b.spPrice && a.spQty == b.spQty &&
               a.jk == b.jk && a.jkPrice == b.jkPrice && a.spMoney == b.spMoney &&
               a.spNote == b.spNote && a.spInPrice == b.spInPrice && a.spInMoney == b.spInMoney;
    }
};
