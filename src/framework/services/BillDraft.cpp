/*
 * Holds the rows of a delivery bill while it is being edited, and keeps their numbers, amounts and
 * totals consistent and within the limits. A row counts only once it has a product code. Beside
 * each line sits a mask telling which numbers are blank, so an empty cell and an entered 0 stay
 * different. Entries pass through a refusal check before they are stored; recalculate then derives
 * the discounted price and amount, or works back from an amount to the prices. Changes are
 * announced by signals, and a refused change leaves the rows as they were. Saving reads the rows
 * through lines, and a text snapshot tells whether anything changed.
 */
#include "BillDraft.h"

#include "AppError.h"
#include "NumberLimits.h"
#include "NumberText.h"

namespace {
// One bit per column in a 32-bit mask, so a column number must stay below 32.
constexpr quint32 bit(int column)
{
    return quint32(1) << column;
}
// The columns that can be blank as numbers; a new number column needs its bit here, or an empty
// row would show 0 in it.
constexpr quint32 AllNumbers = bit(BillDraft::ColSpPrice) | bit(BillDraft::ColSpQty) |
                               bit(BillDraft::ColJk) | bit(BillDraft::ColJkPrice) |
                               bit(BillDraft::ColSpMoney) | bit(BillDraft::ColSpInPrice);

// Reads a level price kept as free text in the product record. Text that is no number throws
// AppError instead of quietly giving a price of 0.
Decimal levelText(const QString &text)
{
    // A level price left empty in the product record is a price of 0, as everywhere else.
    if (text.trimmed().isEmpty())
        return Decimal();
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        throw AppError(QStringLiteral("“%1”不是有效的数字。").arg(text));
    return *value;
}

// Supplies a general message when lineRefusal finds nothing wrong. That can happen because
// recalculate rounds to the places of the user's format while lineFits rounds to 4, so a value on
// the edge may pass one and fail the other.
QString overflow(const QString &message)
{
    return message.isEmpty() ? NumberText::OutOfRangeMessage : message;
}

// Returns a reference into the line, so one function serves both reading and writing. Every column
// not listed ends up at the note, so callers must keep number columns and ColSh away from it.
QString &textOf(DeliveryBillLine &l, int column)
{
    switch (column) {
    case BillDraft::ColSpCode:
        return l.spCode;
    case BillDraft::ColSpName:
        return l.spName;
    case BillDraft::ColSpKg:
        return l.spKg;
    case BillDraft::ColSpDw:
        return l.spDw;
    case BillDraft::ColSpSn:
        return l.spSn;
    case BillDraft::ColSpPinpai:
        return l.spPinpai;
    case BillDraft::ColSpColor:
        return l.spColor;
    default:
        return l.spNote;
    }
}

// The counterpart of textOf for numbers; a column not listed falls to the cost price, so check
// isNumberColumn first.
Decimal &numberOf(DeliveryBillLine &l, int column)
{
    switch (column) {
    case BillDraft::ColSpPrice:
        return l.spPrice;
    case BillDraft::ColSpQty:
        return l.spQty;
    case BillDraft::ColJk:
        return l.jk;
    case BillDraft::ColJkPrice:
        return l.jkPrice;
    case BillDraft::ColSpMoney:
        return l.spMoney;
    default:
        return l.spInPrice;
    }
}
} // namespace

// The two named levels take their price from spField1 and spField2, rounded to the places of the
// price format. No level, or an unknown one, gives the sale price unrounded, and a missing sale
// price counts as 0.
Decimal BillDraft::levelPrice(const Product &product, const std::optional<QString> &level,
                              const QString &priceFormat)
{
    const int decimals = Decimal::decimalsOfPattern(priceFormat);
    const Decimal sale = product.spOutPrice.value_or(Decimal());
    if (!level)
        return sale;
    const QString l = level->trimmed();
    if (l == QStringLiteral("送货单价二"))
        return levelText(product.spField1).rounded(decimals);
    if (l == QStringLiteral("送货单价三"))
        return levelText(product.spField2).rounded(decimals);
    return sale;
}

Decimal BillDraft::startingPrice(const Product &product, const std::optional<QString> &level,
                                 const std::optional<Decimal> &lastPrice,
                                 const QString &priceFormat)
{
    // Worked out even when a last price will replace it, so an unreadable level price throws in
    // both cases.
    const Decimal price = levelPrice(product, level, priceFormat);
    return lastPrice ? lastPrice->rounded(Decimal::decimalsOfPattern(priceFormat)) : price;
}

BillDraft::BillDraft(QObject *parent) : QObject(parent)
{
    // Sized once to ColumnCount, because the caption setters assign by index.
    m_captions = QStringList(ColumnCount, QString());
    for (int r = 0; r < LineRows; ++r)
        m_rows.append(emptyRow(r + 1));
}

// The numbers of the line are 0 by default; the full mask makes them show as empty cells.
BillDraft::Row BillDraft::emptyRow(int sh)
{
    Row row;
    row.line.sh = sh;
    row.blank = AllNumbers;
    return row;
}

// Changes only how numbers are shown and how later calculations round; the stored numbers stay as
// they are until recalculate runs.
void BillDraft::setFormats(const QString &priceSet, const QString &countSet,
                           const QString &moneySet)
{
    m_priceSet = priceSet;
    m_countSet = countSet;
    m_moneySet = moneySet;
    Q_EMIT rowsChanged(0, rowCount() - 1);
}

void BillDraft::setCaptions(const QStringList &captions)
{
    // A list that is too short leaves the remaining captions empty, and extra entries are ignored.
    for (int c = 0; c < ColumnCount; ++c)
        m_captions[c] = captions.value(c);
    Q_EMIT captionsChanged();
}

void BillDraft::setCaption(int column, const QString &caption)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_captions[column] = caption;
    Q_EMIT captionsChanged();
}

QString BillDraft::caption(int column) const
{
    return m_captions.value(column);
}

// Relies on the columns from ColSpPrice to ColSpMoney being numbers without a gap; a text column
// placed between them would be read as a number.
bool BillDraft::isNumberColumn(int column)
{
    return (column >= ColSpPrice && column <= ColSpMoney) || column == ColSpInPrice;
}

Decimal BillDraft::limitOf(int column)
{
    switch (column) {
    case ColSpQty:
    case ColJk:
        return NumberLimits::MaxQuantity;
    case ColSpMoney:
        return NumberLimits::MaxAmount;
    default:
        return NumberLimits::MaxPrice;
    }
}

QString BillDraft::shown(const Decimal &value, const QString &pattern)
{
    // A format with fewer places than the number has would change the number: 2.5 stays 2.5
    // under a whole-number quantity format.
    const QString formatted = value.format(pattern);
    // The formatted text is parsed back and used only if it gives the same number; text that
    // cannot be parsed also falls back to the plain form.
    return Decimal::parse(formatted) == std::optional<Decimal>(value) ? formatted
                                                                      : value.toString();
}

// The mask decides, not the value: a blank cell gives nothing although the line holds 0 for it.
std::optional<Decimal> BillDraft::number(const Row &row, int column)
{
    if (row.blank & bit(column))
        return std::nullopt;
    // Copied because numberOf hands out a writable reference and the row is const here.
    DeliveryBillLine line = row.line;
    return numberOf(line, column);
}

// Clearing a cell also puts its value back to 0, so no old number survives in the line for code
// that reads the line without the mask.
void BillDraft::setNumber(Row &row, int column, const std::optional<Decimal> &value)
{
    numberOf(row.line, column) = value.value_or(Decimal());
    if (value)
        row.blank &= ~bit(column);
    else
        row.blank |= bit(column);
}

// The cell as the user sees it. An index out of range gives empty text, as does a blank number,
// while an entered 0 is shown.
QString BillDraft::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return QString();
    const Row &r = m_rows[row];
    if (column == ColSh)
        return QString::number(r.line.sh);
    if (!isNumberColumn(column)) {
        DeliveryBillLine line = r.line;
        return textOf(line, column);
    }
    const std::optional<Decimal> value = number(r, column);
    if (!value)
        return QString();
    switch (column) {
    case ColSpPrice:
    case ColJkPrice:
        return shown(*value, m_priceSet);
    case ColSpQty:
    case ColJk:
        return shown(*value, m_countSet);
    case ColSpMoney:
        return shown(*value, m_moneySet);
    default:
        return value->toString();
    }
}

// An entered 0 is not blank. A row outside the grid counts as blank.
bool BillDraft::isBlank(int row, int column) const
{
    if (isNumberColumn(column))
        return row < 0 || row >= rowCount() || (m_rows[row].blank & bit(column));
    return text(row, column).trimmed().isEmpty();
}

DeliveryBillLine BillDraft::line(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[row].line : DeliveryBillLine();
}

QString BillDraft::cellName(int row, int column) const
{
    return QStringLiteral("第%1行%2").arg(text(row, ColSh), caption(column));
}

// Checks whether everything derived from the line stays within the limits, and names the first
// value that does not; what is left alone when the line fits. Blank numbers take part as 0, so an
// unfinished line is not refused for what it lacks.
bool BillDraft::lineFits(const DeliveryBillLine &l, bool fromAmount, QString *what)
{
    const int priceDecimals = 4; // the largest a price can be shown with
    try {
        const Decimal jkPrice = (l.spPrice * l.jk).rounded(priceDecimals);
        if (!NumberLimits::within(jkPrice, NumberLimits::MaxPrice)) {
            *what = QStringLiteral("折后价");
            return false;
        }
        if (!NumberLimits::within(l.spQty * jkPrice, NumberLimits::MaxAmount)) {
            *what = QStringLiteral("金额");
            return false;
        }
        if (!NumberLimits::within(l.spQty * l.spInPrice, NumberLimits::MaxAmount)) {
            *what = QStringLiteral("成本金额");
            return false;
        }
        if (fromAmount) {
            // Same substitution as in recalculate: 0 cannot divide, so it counts as 1. An amount
            // of 100 with quantity 0 and rate 0.8 gives a discounted price of 100 and a price of
            // 125.
            const Decimal qty = l.spQty.isZero() ? Decimal::fromInt(1) : l.spQty;
            const Decimal rate = l.jk.isZero() ? Decimal::fromInt(1) : l.jk;
            const Decimal backPrice = l.spMoney.dividedRounded(qty, priceDecimals);
            if (!NumberLimits::within(backPrice, NumberLimits::MaxPrice) ||
                !NumberLimits::within(backPrice.dividedRounded(rate, priceDecimals),
                                      NumberLimits::MaxPrice)) {
                *what = QStringLiteral("单价");
                return false;
            }
        }
    } catch (const AppError &) {
        *what = QStringLiteral("金额");
        return false;
    }
    return true;
}

// Returns an empty string when the line fits. The row is named by its own sequence number, which
// can differ from its position in the grid.
QString BillDraft::lineRefusal(int row, const DeliveryBillLine &line, bool fromAmount) const
{
    QString what;
    if (lineFits(line, fromAmount, &what))
        return QString();
    // The limit is chosen by the words lineFits put into what, so a changed word there must be
    // changed here too, or an amount would be reported with the price limit.
    const Decimal limit = what == QStringLiteral("金额") || what == QStringLiteral("成本金额")
                              ? NumberLimits::MaxAmount
                              : NumberLimits::MaxPrice;
    return QStringLiteral("第%1行%2将超出范围（最大为%3），请改正。")
        .arg(text(row, ColSh), what, limit.toString());
}

// Tries an entry on copies and returns the reason it cannot be taken, or an empty string; nothing
// is stored. The order is the entry alone, then its line, then the total of the bill.
QString BillDraft::refusal(int row, int column, const QString &text) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return QStringLiteral("没有这一行。");
    if (column == ColSh) {
        bool ok = false;
        text.trimmed().toInt(&ok);
        return ok ? QString()
                  : NumberText::refusal({NumberText::Status::NotNumber, {}}, caption(column), text);
    }
    if (!isNumberColumn(column))
        return QString();
    const NumberText::Reading reading = NumberText::read(text, limitOf(column));
    if (!reading.acceptable())
        return NumberText::refusal(reading, cellName(row, column), text);
    // Acceptable but without a value: the entry clears the cell, so there is nothing to check
    // against the limits.
    if (!reading.ok())
        return QString();
    Row candidate = m_rows[row];
    setNumber(candidate, column, reading.value);
    const QString why = lineRefusal(row, candidate.line, column == ColSpMoney);
    if (!why.isEmpty())
        return why;
    // The line's amount after this entry, and with it the bill's.
    QList<Row> rows = m_rows;
    // A typed amount is used as it is. For other columns of a complete line the amount is worked
    // out as recalculate will do it: price 10, rate 0.9 and quantity 3 give 9 and then 27, and the
    // total is checked with 27 instead of the old amount.
    if (column != ColSpMoney && !candidate.line.spCode.trimmed().isEmpty() &&
        !(candidate.blank & (bit(ColSpPrice) | bit(ColSpQty) | bit(ColJk)))) {
        const DeliveryBillLine &l = candidate.line;
        const Decimal jkPrice = (l.spPrice * l.jk).rounded(Decimal::decimalsOfPattern(m_priceSet));
        setNumber(candidate, ColSpMoney,
                  (l.spQty * jkPrice).rounded(Decimal::decimalsOfPattern(m_moneySet)));
    }
    rows[row] = candidate;
    return totalRefusal(rows);
}

QString BillDraft::totalRefusal(const QList<Row> &rows)
{
    Decimal total;
    for (const Row &row : rows) {
        // The same rows count here as in totals; keep the two conditions alike, or the checked sum
        // would differ from the one shown.
        if (!row.line.spCode.trimmed().isEmpty() &&
            !(row.blank & (bit(ColSpPrice) | bit(ColSpQty) | bit(ColSpMoney))))
            total += row.line.spMoney;
    }
    if (NumberLimits::within(total, NumberLimits::MaxAmount))
        return QString();
    return QStringLiteral("合计金额将超出范围（最大为%1），请改正。")
        .arg(NumberLimits::MaxAmount.toString());
}

// Stores one cell if refusal has no objection; otherwise the row stays unchanged and message,
// which may be null, receives the reason. Cells that depend on this one are not updated here; that
// is the work of recalculate.
bool BillDraft::setText(int row, int column, const QString &text, QString *message)
{
    const QString why = refusal(row, column, text);
    if (!why.isEmpty()) {
        if (message)
            *message = why;
        return false;
    }
    Row &r = m_rows[row];
    if (column == ColSh) {
        r.line.sh = text.trimmed().toInt();
    } else if (isNumberColumn(column)) {
        const NumberText::Reading reading = NumberText::read(text, limitOf(column));
        setNumber(r, column, reading.ok() ? std::optional<Decimal>(reading.value) : std::nullopt);
    } else {
        textOf(r.line, column) = text;
    }
    Q_EMIT rowsChanged(row, row);
    return true;
}

// Derives the dependent cells of every row with a product. fromAmount works back from the amount
// to the prices; otherwise the amount follows from price, rate and quantity. keep names one cell
// by row and column that must not be overwritten. Throws AppError when a limit is passed.
void BillDraft::recalculate(bool fromAmount, std::pair<int, int> keep)
{
    const int priceDecimals = Decimal::decimalsOfPattern(m_priceSet);
    const int moneyDecimals = Decimal::decimalsOfPattern(m_moneySet);
    // All work happens on a copy that replaces m_rows at the end, so an exception in a later row
    // leaves no earlier row half changed.
    QList<Row> rows = m_rows;
    int first = -1;
    int last = -1;
    for (int r = 0; r < rows.size(); ++r) {
        Row &row = rows[r];
        if (row.line.spCode.trimmed().isEmpty())
            continue;
        const Row before = row;
        auto put = [&](int column, const std::optional<Decimal> &value) {
            if (keep.first != r || keep.second != column)
                setNumber(row, column, value);
        };
        const std::optional<Decimal> price = number(row, ColSpPrice);
        const std::optional<Decimal> qty = number(row, ColSpQty);
        const std::optional<Decimal> rate = number(row, ColJk);
        const std::optional<Decimal> amount = number(row, ColSpMoney);
        if (!price || !qty || !rate) {
            // An incomplete line has no amount, in the line as in the totals.
            put(ColJkPrice, std::nullopt);
            put(ColSpMoney, std::nullopt);
        } else if (fromAmount && amount) {
            // Working back, amount 90 with quantity 2 and rate 0.9 gives a discounted price of 45
            // and a price of 50. The amount itself is not rewritten: 100 for quantity 3 stays 100,
            // although the price rounded to two places is 33.33 and would give 99.99.
            const Decimal q = qty->isZero() ? Decimal::fromInt(1) : *qty;
            const Decimal j = rate->isZero() ? Decimal::fromInt(1) : *rate;
            const Decimal jkPrice = amount->dividedRounded(q, priceDecimals);
            const Decimal spPrice = jkPrice.dividedRounded(j, priceDecimals);
            if (!NumberLimits::within(spPrice, NumberLimits::MaxPrice) ||
                !NumberLimits::within(jkPrice, NumberLimits::MaxPrice))
                throw AppError(overflow(lineRefusal(r, row.line, true)));
            // A quantity of 0 was divided as 1, so 1 is also written to the cell; otherwise
            // quantity times price would not give the amount. The rate below is treated alike.
            if (qty->isZero())
                put(ColSpQty, q);
            put(ColJkPrice, jkPrice);
            if (rate->isZero())
                put(ColJk, j);
            put(ColSpPrice, spPrice);
        } else {
            // The amount is the quantity times the discounted price as shown.
            const Decimal jkPrice = (*price * *rate).rounded(priceDecimals);
            const Decimal money = (*qty * jkPrice).rounded(moneyDecimals);
            if (!NumberLimits::within(jkPrice, NumberLimits::MaxPrice) ||
                !NumberLimits::within(money, NumberLimits::MaxAmount))
                throw AppError(overflow(lineRefusal(r, row.line, false)));
            put(ColJkPrice, jkPrice);
            put(ColSpMoney, money);
        }
        // Collects the span from the first to the last changed row for the signal; unchanged rows
        // in between are included.
        if (row.blank != before.blank || !(row.line == before.line)) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    // Without a change there is no signal, and the total is not checked again.
    if (first < 0)
        return;
    // The receivable of a bill has the limit of one amount.
    const QString tooMuch = totalRefusal(rows);
    if (!tooMuch.isEmpty())
        throw AppError(tooMuch);
    m_rows = rows;
    Q_EMIT rowsChanged(first, last);
}

// Sums quantity and amount of the rows that have both and a price, then takes yhMoney off the
// amount to get ysMoney.
BillDraft::Totals BillDraft::totals(const Decimal &yhMoney) const
{
    const int moneyDecimals = Decimal::decimalsOfPattern(m_moneySet);
    Totals t;
    for (const Row &row : m_rows) {
        if (row.line.spCode.trimmed().isEmpty() ||
            (row.blank & (bit(ColSpPrice) | bit(ColSpQty) | bit(ColSpMoney))))
            continue;
        t.billQty += row.line.spQty;
        // Each amount is rounded before it is added, so the sum agrees with the rounded lines:
        // 0.126 twice gives 0.13 + 0.13 = 0.26, not 0.25.
        t.billMoney += row.line.spMoney.rounded(moneyDecimals);
    }
    t.billQty = t.billQty.rounded(Decimal::decimalsOfPattern(m_countSet));
    t.ysMoney = (t.billMoney - yhMoney).rounded(moneyDecimals);
    return t;
}

// Sets one rate in every row with a product, or in none: the first refusal restores all rows. An
// entry that is acceptable but holds no value clears the rates, and recalculate then blanks the
// discounted prices and amounts.
bool BillDraft::setRateOfAll(const QString &rate, QString *message)
{
    const NumberText::Reading reading = NumberText::read(rate, limitOf(ColJk));
    auto refuse = [message](const QString &why) {
        if (message)
            *message = why;
        return false;
    };
    if (!reading.acceptable())
        return refuse(NumberText::refusal(reading, caption(ColJk), rate));
    // Kept because the rates are written straight into m_rows, which recalculate does not undo
    // when it throws.
    const QList<Row> before = m_rows;
    for (int r = 0; r < rowCount(); ++r) {
        Row &row = m_rows[r];
        if (row.line.spCode.trimmed().isEmpty())
            continue;
        if (reading.ok()) {
            DeliveryBillLine candidate = row.line;
            candidate.jk = reading.value;
            const QString why = lineRefusal(r, candidate, false);
            if (!why.isEmpty()) {
                m_rows = before;
                return refuse(why);
            }
        }
        setNumber(row, ColJk, reading.ok() ? std::optional<Decimal>(reading.value) : std::nullopt);
    }
    try {
        recalculate(false);
    } catch (const AppError &e) {
        m_rows = before;
        return refuse(e.message());
    }
    // recalculate reports only rows whose derived cells changed. A row with price 0 keeps its
    // amount of 0 under a new rate, so the rate cells need this signal.
    Q_EMIT rowsChanged(0, rowCount() - 1);
    return true;
}

int BillDraft::productRowCount() const
{
    int count = 0;
    for (const Row &row : m_rows)
        count += row.line.spCode.trimmed().isEmpty() ? 0 : 1;
    return count;
}

// Gives -1 when every row has a product.
int BillDraft::firstEmptyRow() const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (m_rows[r].line.spCode.trimmed().isEmpty())
            return r;
    }
    return -1;
}

// Finds the first row with exactly this code, ignoring spaces around it.
int BillDraft::rowOfProduct(const QString &spCode) const
{
    const QString code = spCode.trimmed();
    // An empty code would otherwise match the first empty row.
    if (code.isEmpty())
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (m_rows[r].line.spCode.trimmed() == code)
            return r;
    }
    return -1;
}

// Puts a product into a row with quantity 1 and rate 1, which makes the discounted price equal the
// price. The sequence number stays. The amount is not set, so recalculate has to follow: until
// then an empty row has no amount and lines leaves it out.
void BillDraft::fillProduct(int row, const Product &product, const Decimal &price)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[row];
    DeliveryBillLine &l = r.line;
    l.spCode = product.spCode;
    l.spName = product.spName;
    l.spKg = product.spKg;
    l.spDw = product.spDw;
    l.spSn = product.spSn;
    l.spPinpai = product.spPinpai;
    l.spColor = product.spColor;
    l.spNote = product.spNote;
    setNumber(r, ColSpPrice, price);
    setNumber(r, ColSpQty, Decimal::fromInt(1));
    setNumber(r, ColJk, Decimal::fromInt(1));
    setNumber(r, ColJkPrice, price);
    setNumber(r, ColSpInPrice, product.spInPrice);
    Q_EMIT rowsChanged(row, row);
}

// Raises the quantity of a product already on the bill by 1 and returns its row, or -1 when it is
// not there. A blank quantity counts as 0 and becomes 1. Passing a limit throws AppError before
// anything is stored; the amount waits for recalculate.
int BillDraft::addOneOf(const QString &spCode)
{
    const int row = rowOfProduct(spCode);
    if (row < 0)
        return -1;
    const Decimal qty = number(m_rows[row], ColSpQty).value_or(Decimal()) + Decimal::fromInt(1);
    const QString why = refusal(row, ColSpQty, qty.toString());
    if (!why.isEmpty())
        throw AppError(why);
    setNumber(m_rows[row], ColSpQty, qty);
    Q_EMIT rowsChanged(row, row);
    return row;
}

void BillDraft::removeLine(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The first signal must come while the row still exists and the second after it is gone, so
    // that a listening view can follow. The rows below keep their sequence numbers, and no empty
    // row is added in exchange.
    Q_EMIT rowAboutToBeRemoved(row);
    m_rows.removeAt(row);
    Q_EMIT rowRemoved(row);
}

// Goes back to LineRows empty rows numbered from 1. The clean snapshot is not touched, so clearing
// a filled bill counts as a change.
void BillDraft::clearLines()
{
    Q_EMIT aboutToReset();
    m_rows.clear();
    for (int r = 0; r < LineRows; ++r)
        m_rows.append(emptyRow(r + 1));
    Q_EMIT wasReset();
}

void BillDraft::load(const QList<DeliveryBillLine> &lines)
{
    Q_EMIT aboutToReset();
    m_rows.clear();
    int lastSh = 0;
    for (const DeliveryBillLine &stored : lines) {
        Row row;
        row.line = stored;
        for (int c = ColSpCode; c <= ColSpNote; ++c) {
            if (!isNumberColumn(c))
                textOf(row.line, c) = textOf(row.line, c).trimmed();
        }
        m_rows.append(row);
        lastSh = stored.sh;
    }
    // A note is never cut to fit the grid: a longer one keeps every line.
    for (int r = int(m_rows.size()); r < LineRows; ++r)
        m_rows.append(emptyRow(lastSh + (r - int(lines.size())) + 1));
    Q_EMIT wasReset();
}

// The lines to store. Rows without a product or without an amount are left out silently, so ask
// isComplete first if an unfinished row should stop the save.
QList<DeliveryBillLine> BillDraft::lines() const
{
    QList<DeliveryBillLine> result;
    for (const Row &row : m_rows) {
        if (row.line.spCode.trimmed().isEmpty() || (row.blank & bit(ColSpMoney)))
            continue;
        DeliveryBillLine l = row.line;
        for (int c = ColSpCode; c <= ColSpColor; ++c)
            textOf(l, c) = textOf(l, c).trimmed();
        // The cost amount is worked out only here, unrounded; a blank cost price is held as 0 and
        // gives 0.
        l.spInMoney = l.spQty * l.spInPrice;
        result.append(l);
    }
    return result;
}

// True when at least one row has a product and each such row has a name and all needed numbers.
// The cost price is not among them, so a line may be saved without one.
bool BillDraft::isComplete() const
{
    constexpr quint32 needed =
        bit(ColSpPrice) | bit(ColSpQty) | bit(ColJk) | bit(ColJkPrice) | bit(ColSpMoney);
    int complete = 0;
    for (const Row &row : m_rows) {
        if (row.line.spCode.trimmed().isEmpty())
            continue;
        if (row.line.spName.trimmed().isEmpty() || (row.blank & needed))
            return false;
        ++complete;
    }
    return complete > 0;
}

// Builds text that can be pasted into a spreadsheet: a tab after every cell, a line feed after
// every row, the titles first. The column at index 0 is left out.
QString BillDraft::copyText() const
{
    QString result;
    auto addLine = [&result](const QStringList &cells) {
        // A row is skipped when its first copied cell is empty, which drops the unused rows; the
        // title row follows the same rule.
        if (cells.value(0).trimmed().isEmpty())
            return;
        for (const QString &cell : cells)
            result += cell.trimmed() + QLatin1Char('\t');
        result += QLatin1Char('\n');
    };
    addLine(m_captions.mid(1));
    for (int r = 0; r < rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < ColumnCount; ++c)
            cells << text(r, c);
        addLine(cells);
    }
    return result;
}

// Joins all cells as shown, with a control character between them so that "ab", "c" and "a", "bc"
// do not look alike. Since it uses the shown text, a new number format can change it as well; set
// the formats before markClean.
QString BillDraft::snapshot() const
{
    QStringList parts;
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < ColumnCount; ++c)
            parts << text(r, c);
    }
    return parts.join(QLatin1Char('\x1f'));
}

void BillDraft::markClean()
{
    m_clean = snapshot();
}

// Compares contents instead of recording edits, so typing a value and then putting the old one
// back counts as unchanged.
bool BillDraft::isModified() const
{
    return snapshot() != m_clean;
}
