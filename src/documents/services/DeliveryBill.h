#pragma once

#include "DeliveryBillLine.h"

#include <QDate>
#include <QList>
#include <QString>

// A delivery note (送货单): the header row of BUSBILL and its lines.
struct DeliveryBill
{
    QString billCode; // empty until the note is first stored
    QDate dDate;
    QString myBillCode;
    QString billMan;
    QString cusCode;
    QString cusName;
    QString cusAddr;
    QString cusPhone;
    QString cusMan;
    QString dBillCode;
    QString fpCode;
    QString moneyType;
    QString shType;
    QString carNo;
    QString billNote;
    Decimal billMoney;  // total of the line amounts
    Decimal billQty;    // total of the line quantities
    Decimal yhMoney;    // discount on the whole note
    Decimal ysMoney;    // receivable
    Decimal getedMoney; // received so far
    Decimal wlMoney;    // freight, part of no total
    QString operMan;    // the operator who stores the note

    // Kept by the services; read back by load().
    bool isSh = false;
    bool isOver = false;
    bool isPrint = false;
    QString shMan;
    QString billType;
    QString inputDate;
    QString lastDate;
    // The engine's version of the stored header row when it was read; a change is stored only
    // while the row still has it. 0: no check (a note not read from the database).
    qint64 recordVersion = 0;

    QList<DeliveryBillLine> lines;
};
