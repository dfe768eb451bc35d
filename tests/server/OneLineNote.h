#pragma once

#include "Decimal.h"
#include "DeliveryBill.h"

#include <QDate>

// The note the server tests store on the shared customer: one line of 螺丝 at `price`, dated
// today, entered by 管理员.
inline DeliveryBill oneLineNote(const Decimal &price)
{
    DeliveryBill b;
    b.dDate = QDate::currentDate();
    b.cusCode = QStringLiteral("C0001");
    b.cusName = QStringLiteral("客户1");
    b.operMan = QStringLiteral("管理员");
    DeliveryBillLine l;
    l.sh = 1;
    l.spCode = QStringLiteral("P0001");
    l.spName = QStringLiteral("螺丝");
    l.spPrice = l.jkPrice = l.spMoney = price;
    l.spQty = l.jk = Decimal::fromInt(1);
    b.lines = {l};
    b.billMoney = b.ysMoney = price;
    b.billQty = Decimal::fromInt(1);
    return b;
}
