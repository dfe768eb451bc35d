#pragma once

#include "DeliveryBillLine.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

// The lines of the bill being entered: 200 rows of one product each, held as values. It knows the
// rules of the bill-entry base that do not depend on a window: the starting price of a product,
// a scanned product already on the bill, the recalculation of prices and amounts, the totals, and
// whether anything changed since the bill was loaded or saved. Every number a cell takes is read
// by NumberText within the limits of NumberLimits; what cannot be read exactly is refused with a
// message and nothing changes. Shows nothing; signals every change for its table model.
class BillDraft : public QObject
{
    Q_OBJECT

public:
    enum Column
    {
        ColSh = 0,
        ColSpCode = 1,
        ColSpName = 2,
        ColSpKg = 3,
        ColSpDw = 4,
        ColSpSn = 5,
        ColSpPinpai = 6,
        ColSpColor = 7,
        ColSpPrice = 8,
        ColSpQty = 9,
        ColJk = 10,
        ColJkPrice = 11,
        ColSpMoney = 12,
        ColSpNote = 13,
        ColSpInPrice = 14,
        ColumnCount = 15
    };
    static constexpr int LineRows = 200;

    // What a line takes from a product record.
    struct Product
    {
        QString spCode;
        QString spName;
        QString spKg;
        QString spDw;
        QString spSn;
        QString spPinpai;
        QString spColor;
        QString spNote;
        std::optional<Decimal> spOutPrice; // sale price; empty when the record has none
        QString spField1;                  // "送货单价二" as stored text
        QString spField2;                  // "送货单价三" as stored text
        std::optional<Decimal> spInPrice;  // purchase price
    };

    struct Totals
    {
        Decimal billQty;   // sum of quantities, rounded to the quantity format
        Decimal billMoney; // sum of the amounts as shown
        Decimal ysMoney;   // billMoney − discount, rounded to the money format
    };

    // The price of the customer's level: the sale price as stored, or for "送货单价二"/"送货单价三"
    // the product's second or third price in the price format (an empty text counts as 0; other
    // text that is no number throws AppError).
    static Decimal levelPrice(const Product &product, const std::optional<QString> &level,
                              const QString &priceFormat);
    // The starting price of a new line: the level price, replaced by the last price on earlier
    // bills (in the price format) when the SXPrice setting found one.
    static Decimal startingPrice(const Product &product, const std::optional<QString> &level,
                                 const std::optional<Decimal> &lastPrice,
                                 const QString &priceFormat);

    explicit BillDraft(QObject *parent = nullptr);

    // Display formats of prices, quantities and rates, and amounts.
    void setFormats(const QString &priceSet, const QString &countSet, const QString &moneySet);
    QString priceSet() const { return m_priceSet; }
    QString countSet() const { return m_countSet; }
    QString moneySet() const { return m_moneySet; }
    // The column captions; messages name a cell by its line number and caption.
    void setCaptions(const QStringList &captions);
    void setCaption(int column, const QString &caption);
    QString caption(int column) const;

    static bool isNumberColumn(int column);
    // The largest value a number column takes.
    static Decimal limitOf(int column);
    // The number in the format, unless the format would round it ("2.5" under "0.").
    static QString shown(const Decimal &value, const QString &pattern);

    int rowCount() const { return int(m_rows.size()); }
    // A cell as it is shown; an empty number cell is empty text.
    QString text(int row, int column) const;
    bool isBlank(int row, int column) const;
    // The values of a row (numbers of blank cells are 0).
    DeliveryBillLine line(int row) const;

    // Why the text cannot go into the cell: it is no exact number within the column's limit, or
    // it would take the line's discounted price, amount or cost, or the bill's total, beyond
    // their limits. Empty when the cell takes it.
    QString refusal(int row, int column, const QString &text) const;
    // Puts the text into the cell; false (and the reason in `message`) when refused, and then
    // nothing changes. Nothing is recalculated.
    bool setText(int row, int column, const QString &text, QString *message = nullptr);

    // Prices and amounts of every line with a product code: forwards from price, rate and
    // quantity, or, when fromAmount, backwards from each line's amount. A line whose price,
    // quantity or rate is empty has no discounted price and no amount. The cell `keep` (row,
    // column) is being typed in and is not rewritten. Throws AppError when a result or the
    // bill's total leaves its range; then nothing changes.
    void recalculate(bool fromAmount, std::pair<int, int> keep = {-1, -1});
    // Sums over the lines with code, price, quantity and amount.
    Totals totals(const Decimal &yhMoney) const;
    // Puts one rate into every line with a product code (empty text empties the rates), then
    // recalculates forwards. False with the reason when the rate is refused for any line; then
    // nothing changes.
    bool setRateOfAll(const QString &rate, QString *message = nullptr);

    // The number of rows with a product code.
    int productRowCount() const;
    // The first row without a product code, or -1.
    int firstEmptyRow() const;
    // The first row whose product code is the code (both trimmed), or -1.
    int rowOfProduct(const QString &spCode) const;
    // Fills columns 1 to 14 of the row from the product at the price; quantity and rate 1, the
    // discounted price the price; the amount stays as it was.
    void fillProduct(int row, const Product &product, const Decimal &price);
    // A scanned product already on the bill: its line's quantity grows by 1 (a blank quantity
    // counts as 0). The row, or -1 when the product is not on the bill; throws AppError when the
    // quantity would leave its range.
    int addOneOf(const QString &spCode);

    // Removes the row: the rows below move up with their line numbers, one row less.
    void removeLine(int row);
    // Empties every line and numbers the rows 1 to 200 again.
    void clearLines();
    // The stored lines in rows 1, 2, …; the empty rows continue the numbering.
    void load(const QList<DeliveryBillLine> &lines);
    // The lines to store: rows with a product code and an amount, in order, texts trimmed (the
    // note as typed), the cost worked out.
    QList<DeliveryBillLine> lines() const;
    // At least one row has a product code, and every such row has its name, prices, quantity,
    // rate and amount.
    bool isComplete() const;
    // One line per row whose product code is not empty, the header first: the trimmed cells of
    // columns 1 to 14, each followed by a tab.
    QString copyText() const;

    // Unsaved changes: what the lines hold differs from the last markClean().
    void markClean();
    bool isModified() const;
    QString snapshot() const;

Q_SIGNALS:
    void rowsChanged(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void aboutToReset();
    void wasReset();
    void captionsChanged();

private:
    struct Row
    {
        DeliveryBillLine line;
        quint32 blank = 0; // one bit per number column without a value
    };
    static Row emptyRow(int sh);
    // Why the lines' amounts together exceed one amount's limit; empty when they do not.
    static QString totalRefusal(const QList<Row> &rows);
    static bool lineFits(const DeliveryBillLine &line, bool fromAmount, QString *what);
    QString cellName(int row, int column) const;
    QString lineRefusal(int row, const DeliveryBillLine &line, bool fromAmount) const;
    static void setNumber(Row &row, int column, const std::optional<Decimal> &value);
    static std::optional<Decimal> number(const Row &row, int column);

    QList<Row> m_rows;
    QStringList m_captions;
    QString m_priceSet = QStringLiteral("0.00");
    QString m_countSet = QStringLiteral("0.00");
    QString m_moneySet = QStringLiteral("0.00");
    QString m_clean;
};
