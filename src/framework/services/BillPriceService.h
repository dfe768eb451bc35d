#pragma once

#include "BillDraft.h"
#include "Decimal.h"

#include <QDate>
#include <QString>
#include <optional>

class RecordSetModel;
class Tdm;

// The starting price of a new bill line and the lookups it needs: the customer's price level and
// the last discounted price on earlier bills. Shows nothing; throws AppError.
class BillPriceService
{
public:
    explicit BillPriceService(Tdm &dm);

    // The customer's price level (CUSFIELD1, trimmed); nothing when the customer is unknown.
    std::optional<QString> customerLevel(const QString &cusCode);
    // The discounted price of the product on the latest bill of any state, of any customer when
    // cusCode is empty, else of that customer.
    std::optional<Decimal> lastPrice(const QString &spCode, const std::optional<QString> &cusCode);
    // Lists the products in use carrying the barcode.
    void productsByBarcode(RecordSetModel &model, const QString &barcode);
    // The bills (of any state) of the period that sold the product to the customer, with their
    // date, handler and unit price (BILLCODE, DDATE, BILLMAN, SPPRICE).
    void pricesToCustomer(RecordSetModel &model, const QString &spCode, const QString &cusCode,
                          const QDate &from, const QDate &to);

    // The starting price of a new line (BillDraft::startingPrice): the level price of the
    // customer's level, replaced by the last price (sxPrice 2: on any bill; 3: on this customer's
    // bills) when there is one. A level price that is not a number throws AppError.
    Decimal linePrice(const BillDraft::Product &product, const std::optional<QString> &level,
                      int sxPrice, const QString &cusCode, const QString &priceFormat);

private:
    Tdm &m_dm;
};
