#pragma once

#include "Decimal.h"
#include "RecordSet.h"

#include <QDate>
#include <QString>
#include <QVector>

// What a customer statement (对账单) is asked for: the period (both ends included), one customer
// by code or every customer with movements in the period, and whether settled notes (and the
// receipts against them) count.
struct CustomerStatementFilter
{
    QDate begin;
    QDate end;
    QString cusCode; // blank: every customer with an audited note or receipt in the period
    bool includeSettled = true;
};

// One customer's totals on a statement.
struct CustomerStatementAccount
{
    QString cusCode;
    QString cusName;
    QString cusAddr;
    QString cusPhone;
    Decimal opening; // audited receivables before the period minus audited receipts before it
    Decimal debit;   // receivables of the audited notes of the period
    Decimal credit;  // audited receipts of the period
    Decimal closing; // opening + debit - credit
};

// A statement: per customer (by code) an opening row, the audited notes and receipts of the
// period in date order with the balance after each, and a closing row.
struct CustomerStatement
{
    // The values of the row kind column (ROWKIND).
    enum RowKind
    {
        Opening = 0,
        Note = 1,
        Receipt = 2,
        Closing = 3
    };

    QVector<CustomerStatementAccount> accounts; // by customer code
    // CUSCODE, CUSNAME, DDATE, BILLKIND, BILLCODE, BUSBILLCODE, BILLNOTE, BILLMONEY, YHMONEY,
    // YSMONEY, SKMONEY, BALANCE, ROWKIND.
    RecordSet rows;

    const CustomerStatementAccount *account(const QString &cusCode) const
    {
        for (const CustomerStatementAccount &a : accounts) {
            if (a.cusCode == cusCode)
                return &a;
        }
        return nullptr;
    }
};
