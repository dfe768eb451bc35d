#include "BillPriceService.h"

#include "AppError.h"
#include "RecordSetModel.h"
#include "Tdm.h"

#include <QSqlQuery>

BillPriceService::BillPriceService(Tdm &dm) : m_dm(dm) {}

// An empty string means the customer exists without a level, while nullopt means no such customer;
// levelPrice keeps the sale price for both.
std::optional<QString> BillPriceService::customerLevel(const QString &cusCode)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT CUSFIELD1 FROM ZLCUSTOM WHERE CUSCODE=?"),
                            {cusCode.trimmed()});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

// The newest INPUTDATE decides, not the bill's own date. nullopt means no bill line was found; a
// line whose price cannot be read yields a default Decimal and still counts as found.
std::optional<Decimal> BillPriceService::lastPrice(const QString &spCode,
                                                   const std::optional<QString> &cusCode)
{
    // Bills of any state count: a pending bill is the latest price the customer was offered.
    QSqlQuery q = cusCode ? m_dm.exec(QStringLiteral("SELECT FIRST 1 A.JKPRICE FROM BUSBILL B, "
                                                     "BUSBILL_2 A WHERE B.BILLCODE=A.BILLCODE AND "
                                                     "B.CUSCODE=? AND A.SPCODE=? ORDER BY "
                                                     "B.INPUTDATE DESC"),
                                      {cusCode->trimmed(), spCode})
                          : m_dm.exec(QStringLiteral("SELECT FIRST 1 A.JKPRICE FROM BUSBILL B, "
                                                     "BUSBILL_2 A WHERE B.BILLCODE=A.BILLCODE AND "
                                                     "A.SPCODE=? ORDER BY B.INPUTDATE DESC"),
                                      {spCode});
    if (!q.next())
        return std::nullopt;
    return Decimal::fromVariant(q.value(0)).value_or(Decimal());
}

void BillPriceService::productsByBarcode(RecordSetModel &model, const QString &barcode)
{
    QSqlQuery q = m_dm.exec(
        QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE AND SPSN=? ORDER BY SPCODE"),
        {barcode.trimmed()});
    model.load(q);
}

// Both end dates belong to the period. A bill with the product on two lines appears twice, and the
// rows come in no guaranteed order.
void BillPriceService::pricesToCustomer(RecordSetModel &model, const QString &spCode,
                                        const QString &cusCode, const QDate &from, const QDate &to)
{
    QSqlQuery q =
        m_dm.exec(QStringLiteral(
                      "SELECT a.BillCode, a.dDate, a.BILLMAN, b.SpPrice from BUSBILL a, BUSBILL_2 b"
                      " WHERE a.BillCode=b.BillCode and b.SpCode=? and a.CUSCODE=?"
                      " and a.dDate BETWEEN ? and ?"),
                  {spCode.trimmed(), cusCode.trimmed(), from, to});
    model.load(q);
}

Decimal BillPriceService::linePrice(const BillDraft::Product &product,
                                    const std::optional<QString> &level, int sxPrice,
                                    const QString &cusCode, const QString &priceFormat)
{
    std::optional<Decimal> last;
    if (sxPrice == 2)
        last = lastPrice(product.spCode, std::nullopt);
    else if (sxPrice == 3)
        last = lastPrice(product.spCode, cusCode.trimmed());
    return BillDraft::startingPrice(product, level, last, priceFormat);
}
