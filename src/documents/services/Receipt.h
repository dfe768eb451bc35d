#pragma once

#include "Decimal.h"

#include <QDate>
#include <QString>

// A receipt (收款单): money received against one delivery note (a row of SKFKBILL).
struct Receipt
{
    QString billCode; // empty until the receipt is first stored
    QDate dDate;
    QString skMan;    // the handler who collected the money
    QString unitCode; // customer
    QString unitName;
    QString busBillCode; // the delivery note
    Decimal billMoney;
    QString billNote;
    QString operMan; // the operator who stores the receipt

    // Kept by the services; read back by load().
    bool isSh = false;
    QString shMan;
    QString billType;
    QString inputDate;
    QString lastDate;
    // The stored row's version when it was read; a change made on a copy read earlier than
    // another workstation's change is refused. 0: not checked.
    qint64 recordVersion = 0;
};
