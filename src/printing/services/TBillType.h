#pragma once

// The kind of a print template: which window prints with it and which data it receives. The
// value is the TYPE of the template's row in REPORTS.
enum TBillType : int
{
    btSXCH = 0,        // delivery note
    btSXSK = 1,        // receipt
    btNotGetMoney = 2, // receivables by customer
    btDaySale = 3,
    btMonthSale = 4,
    btYearSale = 5,
    btEmpSum = 6,
    btKhSum = 7,
    btBillLRSum = 8,
    btSpLRSum = 9,
    btBarCodeBySn = 10,      // barcode labels
    btCustomerStatement = 11 // customer statement: one customer's header and movements
};
