/*
 * Keeps the lines of a bill as plain cell text and parses that text anew whenever prices, sums or
 * ranges are worked out. A typed character goes from the line edit through the delegate's
 * commitData to setModelData(), which asks fitsRange() before it writes the cell. The key release
 * then emits linesTouched, the signal to recalculate, so the text is stored before it is read. The
 * arithmetic is left to DeliveryBillService. A row counts as a product line only while its code
 * cell is not blank, and totals() reads the amounts as they stand in the cells, so recalculate()
 * has to run first.
 */
#include "BillLinesGrid.h"

#include "AppError.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace {
const QColor HeaderColour(0xF3, 0xF3, 0xF3);
const QColor CurrentRowColour(0xFF, 0xFA, 0xDB);
const QColor OddRowColour(0xFA, 0xFA, 0xFA);
const QColor BorderColour(0xD7, 0xD7, 0xD7);

// The test relies on the five number columns standing side by side in the enum, 8 to 12.
// ColSpInPrice, column 14, lies outside, so it gets neither the number alignment nor a display
// format.
bool isNumberColumn(int column)
{
    return column >= BillLinesGrid::ColSpPrice && column <= BillLinesGrid::ColSpMoney;
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
} // namespace

BillLinesGrid::BillLinesGrid(QWidget *parent) : QTableWidget(LineRows, ColumnCount, parent)
{
    setObjectName(QStringLiteral("strGrid"));
    // Columns start out editable except the line number and ColSpInPrice; setColumnEditable()
    // changes this later.
    m_editable = QList<bool>(ColumnCount, true);
    m_editable[ColSh] = false;
    m_editable[ColSpInPrice] = false;
    auto *delegate = new BillLinesDelegate(this);
    setItemDelegate(delegate);
    // A number typed as "12.5" is shown as the other lines show theirs once its cell is left.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor) {
        // createEditor() attached the cell to the editor. A persistent index follows its row when
        // rows above are removed and turns invalid when its own row goes, so the wrong line is
        // never formatted.
        const QPersistentModelIndex index = editor->property("cell").toPersistentModelIndex();
        if (index.isValid())
            formatNumberCell(index.row(), index.column());
    });
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    horizontalHeader()->setFixedHeight(35);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; border: 1px solid %2; "
                       "border-left: none; border-top: none; padding-left: 6px; "
                       "padding-top: 8px; color: black; }")
            .arg(HeaderColour.name(), BorderColour.name()));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Widths by what a column holds, so that a note's columns fit a 1280-pixel screen: a name of
    // twelve Chinese characters, amounts of eight digits. A saved layout replaces them.
    const int widths[ColumnCount] = {40, 100, 190, 80, 50, 112, 66, 50,
                                     76, 66,  56,  76, 90, 134, 80};
    for (int c = 0; c < ColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    // Hidden from view, the column still holds text, which fitsRange() reads for the cost of the
    // line.
    setColumnHidden(ColSpInPrice, true);
    clearLines();
    connect(this, &QTableWidget::cellClicked, this, [this] { Q_EMIT linesTouched(); });
}

// The formats take effect from the next write on; numbers already standing in the cells are not
// reformatted here.
void BillLinesGrid::setFormats(const QString &priceSet, const QString &countSet,
                               const QString &moneySet)
{
    m_priceSet = priceSet;
    m_countSet = countSet;
    m_moneySet = moneySet;
}

QString BillLinesGrid::numberFormat(int column) const
{
    switch (column) {
    case ColSpPrice:
    case ColJkPrice:
        return m_priceSet;
    case ColSpQty:
    case ColJk:
        return m_countSet;
    case ColSpMoney:
        return m_moneySet;
    default:
        return QString();
    }
}

QString BillLinesGrid::shown(const Decimal &value, const QString &pattern)
{
    // A format with fewer places than the number has would change the number: 2.5 stays 2.5
    // under a whole-number quantity format.
    const QString formatted = value.format(pattern);
    // The formatted text is parsed back and compared with the number. 12.5 under "0.00" gives
    // "12.50", which is the same number and is used; 2.5 under a whole-number format reads back as
    // another number, so the plain text of the value is returned.
    return Decimal::parse(formatted) == std::optional<Decimal>(value) ? formatted
                                                                      : value.toString();
}

void BillLinesGrid::formatNumberCell(int row, int column)
{
    const QString pattern = numberFormat(column);
    if (pattern.isEmpty())
        return;
    // Text that is not a number stays as typed, so that the check on saving can name it.
    if (const std::optional<Decimal> value = Decimal::parse(cellText(row, column).trimmed()))
        setCellText(row, column, shown(*value, pattern));
}

void BillLinesGrid::setColumnEditable(int column, bool editable)
{
    if (column >= 0 && column < ColumnCount)
        m_editable[column] = editable;
}

bool BillLinesGrid::isColumnEditable(int column) const
{
    return column >= 0 && column < ColumnCount && m_editable[column];
}

// View mode also keeps cells from being edited, as createEditor() then returns no editor, while
// setCellText() still writes. The repaint is needed because the current row changes its colour.
void BillLinesGrid::setViewMode(bool on)
{
    m_viewMode = on;
    viewport()->update();
}

QString BillLinesGrid::cellText(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void BillLinesGrid::setCellText(int row, int column, const QString &text)
{
    // Positions outside the grid are ignored, so callers may pass the -1 that the row searches
    // return.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return;
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

int BillLinesGrid::productRowCount() const
{
    int count = 0;
    for (int r = 0; r < rowCount(); ++r)
        count += cellText(r, ColSpCode).trimmed().isEmpty() ? 0 : 1;
    return count;
}

int BillLinesGrid::firstEmptyRow() const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (cellText(r, ColSpCode).trimmed().isEmpty())
            return r;
    }
    return -1;
}

int BillLinesGrid::rowOfProduct(const QString &spCode) const
{
    const QString code = spCode.trimmed();
    for (int r = 0; r < rowCount(); ++r) {
        // A blank code matches nothing; without this test it would find the first empty line.
        if (!code.isEmpty() && cellText(r, ColSpCode).trimmed() == code)
            return r;
    }
    return -1;
}

void BillLinesGrid::removeLine(int row)
{
    if (row >= 0 && row < rowCount())
        removeRow(row);
}

void BillLinesGrid::clearLines()
{
    // Brings back the rows that removeLine() took away before the lines are emptied and numbered.
    setRowCount(LineRows);
    for (int r = 0; r < LineRows; ++r) {
        for (int c = 0; c < ColumnCount; ++c)
            setCellText(r, c, c == ColSh ? QString::number(r + 1) : QString());
    }
}

QString BillLinesGrid::copyText() const
{
    QString text;
    auto addLine = [&text](const QStringList &cells) {
        // The cells passed in begin at column 1, so value(0) is the product code, or its title in
        // the header line. Rows without a code are left out, and value() also copes with an empty
        // list.
        if (cells.value(0).trimmed().isEmpty())
            return;
        for (const QString &cell : cells)
            text += cell.trimmed() + QLatin1Char('\t');
        text += QLatin1Char('\n');
    };
    QStringList header;
    for (int c = 1; c < ColumnCount; ++c) {
        const QTableWidgetItem *h = horizontalHeaderItem(c);
        header << (h ? h->text() : QString());
    }
    addLine(header);
    for (int r = 0; r < rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < ColumnCount; ++c)
            cells << cellText(r, c);
        addLine(cells);
    }
    return text;
}

void BillLinesGrid::recalculate()
{
    // The cursor's column decides the direction for every row, not just for the current one: while
    // it stands in the amount column, all lines that have an amount are worked backwards.
    const bool fromAmount = currentColumn() == ColSpMoney;
    for (int r = 0; r < rowCount(); ++r) {
        const QString code = cellText(r, ColSpCode).trimmed();
        const QString price = cellText(r, ColSpPrice).trimmed();
        const QString qty = cellText(r, ColSpQty).trimmed();
        const QString rate = cellText(r, ColJk).trimmed();
        const QString amount = cellText(r, ColSpMoney).trimmed();
        // An incomplete line is skipped and not cleared, so the discounted price and amount it had
        // before stay in their cells.
        if (code.isEmpty() || price.isEmpty() || qty.isEmpty() || rate.isEmpty())
            continue;
        DeliveryBillLine line;
        if (fromAmount && !amount.isEmpty()) {
            // Working backwards needs real numbers; a line with typing errors keeps its prices.
            const std::optional<Decimal> q = Decimal::parse(qty);
            const std::optional<Decimal> m = Decimal::parse(amount);
            const std::optional<Decimal> j = Decimal::parse(rate);
            if (!q || !m || !j)
                continue;
            line.spQty = *q;
            line.spMoney = *m;
            line.jk = *j;
            line = DeliveryBillService::pricedFromAmount(line, m_priceSet);
            // A quantity of zero is replaced by the one the service returned, and a zero rate is
            // shown as 1. Other quantities and rates keep the text as typed. The amount is not
            // written back, since it is the cell the user may be typing in.
            if (q->isZero())
                setCellText(r, ColSpQty, line.spQty.format(m_countSet));
            setCellText(r, ColJkPrice, line.jkPrice.format(m_priceSet));
            if (j->isZero())
                setCellText(r, ColJk, QStringLiteral("1"));
            setCellText(r, ColSpPrice, line.spPrice.format(m_priceSet));
        } else {
            // Forwards, only the discounted price and the amount are written. Price, quantity and
            // rate are the inputs, and formatting them here would change the text under the user's
            // cursor after each key.
            line.spPrice = Decimal::fromText(price);
            line.spQty = Decimal::fromText(qty);
            line.jk = Decimal::fromText(rate);
            line = DeliveryBillService::priced(line, m_priceSet, m_moneySet);
            setCellText(r, ColJkPrice, line.jkPrice.format(m_priceSet));
            setCellText(r, ColSpMoney, line.spMoney.format(m_moneySet));
        }
    }
}

DeliveryBillService::Totals BillLinesGrid::totals(Decimal yhMoney) const
{
    QList<DeliveryBillLine> lines;
    for (int r = 0; r < rowCount(); ++r) {
        if (cellText(r, ColSpCode).trimmed().isEmpty() ||
            cellText(r, ColSpPrice).trimmed().isEmpty() ||
            cellText(r, ColSpQty).trimmed().isEmpty() ||
            cellText(r, ColSpMoney).trimmed().isEmpty())
            continue;
        // Only quantity and amount are filled in. The price was merely checked for being present,
        // and the amount is taken from its cell instead of being multiplied again.
        DeliveryBillLine line;
        line.spQty = Decimal::fromText(cellText(r, ColSpQty));
        line.spMoney = Decimal::fromText(cellText(r, ColSpMoney));
        lines.append(line);
    }
    return DeliveryBillService::totals(lines, yhMoney, m_countSet, m_moneySet);
}

// Answers for text that is not in the grid yet by pricing the line as if it were. Text columns
// always fit.
bool BillLinesGrid::fitsRange(int row, int column, const QString &text) const
{
    if (!isNumberColumn(column))
        return true;
    const QString typed = text.trimmed();
    // This check comes before the trial calculation because value() below turns text that does not
    // parse into zero, which would fit any range.
    if (Decimal::beyondRange(typed))
        return false;
    // The typed text stands in for the cell being edited, while the other columns are read from
    // the grid. Half-typed input such as "-" counts as zero here, so it is not refused while the
    // user is still typing.
    auto value = [&](int c) {
        return Decimal::parse(c == column ? typed : cellText(row, c).trimmed()).value_or(Decimal());
    };
    try {
        DeliveryBillLine line;
        line.spPrice = value(ColSpPrice);
        line.spQty = value(ColSpQty);
        line.jk = value(ColJk);
        line.spInPrice = value(ColSpInPrice);
        // The results are dropped; the calls are made for the AppError they throw when a number
        // leaves the range.
        DeliveryBillService::priced(line, m_priceSet, m_moneySet);
        DeliveryBillService::costOf(line);
        // An amount is also tried backwards, because recalculate() derives the prices from it
        // while the cursor stands in that column.
        if (column == ColSpMoney) {
            line.spMoney = value(ColSpMoney);
            DeliveryBillService::pricedFromAmount(line, m_priceSet);
        }
    } catch (const AppError &) {
        return false;
    }
    return true;
}

QPair<int, int> BillLinesGrid::firstMalformedNumber() const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (cellText(r, ColSpCode).trimmed().isEmpty())
            continue;
        for (int c = ColSpPrice; c <= ColSpMoney; ++c) {
            const QString text = cellText(r, c).trimmed();
            // An empty cell is not malformed, it only makes the line incomplete. The scan goes row
            // by row and left to right, so the topmost wrong cell is the one reported.
            if (!text.isEmpty() && !Decimal::parse(text))
                return {r, c};
        }
    }
    return {-1, -1};
}

void BillLinesGrid::keyPressEvent(QKeyEvent *event)
{
    // Enter outside an editor is reported and not passed on to the table. While a cell is being
    // edited, the delegate's eventFilter() deals with the key and sends the same signal.
    if (isEnter(event) && state() != QAbstractItemView::EditingState) {
        Q_EMIT enterPressed(currentRow(), currentColumn());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void BillLinesGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableWidget::keyReleaseEvent(event);
    Q_EMIT linesTouched();
}

BillLinesDelegate::BillLinesDelegate(BillLinesGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{}

void BillLinesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const int row = index.row();
    QColor background = Qt::white;
    // The row colour comes from the grid's current row and not from the selection state in the
    // option, so the whole line is highlighted although only single cells can be selected.
    if (!m_grid->viewMode() && row == m_grid->currentRow())
        background = CurrentRowColour;
    else if (row % 2 == 0) // the first line is line row 1, an odd one
        background = OddRowColour;
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(BorderColour);
    painter->drawRect(option.rect.adjusted(-1, -1, 0, 0));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    // Numbers line up at their decimal point, as on a printed note.
    const Qt::Alignment alignment =
        (isNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    painter->drawText(option.rect.adjusted(4, 2, -4, -2), alignment,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QWidget *BillLinesDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    // Without an editor the view does not enter editing, whichever trigger was used; this is where
    // view mode and locked columns take effect.
    if (m_grid->viewMode() || !m_grid->isColumnEditable(index.column()))
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setProperty("cell", QVariant::fromValue(QPersistentModelIndex(index)));
    if (isNumberColumn(index.column())) {
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The pattern limits the characters and not their order, so "1..5" or "--" can still be
        // typed. Such text is stored as it is and found later by firstMalformedNumber().
        editor->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[-0-9.]*")), editor));
    }
    // createEditor() is const but commitData is a signal that is not, so the connection needs a
    // pointer without const.
    auto *self = const_cast<BillLinesDelegate *>(this);
    // textEdited fires when the user types and not on setText(), so the old text that
    // setModelData() puts back does not start another commit.
    connect(editor, &QLineEdit::textEdited, self,
            [self, editor] { Q_EMIT self->commitData(editor); });
    return editor;
}

void BillLinesDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // The check has to precede setData(): the cell then still holds the previous text, which is
    // what the editor gets back on a refusal.
    if (!m_grid->fitsRange(index.row(), index.column(), edit->text())) {
        // Refused where it is typed: the cell and its editor keep the last number that fits.
        edit->setText(index.data(Qt::DisplayRole).toString());
        Q_EMIT m_grid->valueRefused(index.row(), index.column());
        return;
    }
    model->setData(index, edit->text());
}

bool BillLinesDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
        // The cell is noted before the editor closes, so the signal names the cell where Enter was
        // pressed even if the cursor has moved by the time it is sent.
        const int row = m_grid->currentRow();
        const int column = m_grid->currentColumn();
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        BillLinesGrid *grid = m_grid;
        // The signal is queued so that the editor has finished closing before a receiver moves the
        // cursor or opens the next editor. With the grid as context object, the call is dropped if
        // the grid is destroyed first.
        QMetaObject::invokeMethod(
            grid, [grid, row, column] { Q_EMIT grid->enterPressed(row, column); },
            Qt::QueuedConnection);
        // Consuming the event keeps the base class from handling Enter as well and committing a
        // second time.
        return true;
    }
    // The character was stored when it was typed, so a recalculation started by the release reads
    // the new text.
    if (editor && event->type() == QEvent::KeyRelease) {
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        Q_EMIT m_grid->linesTouched();
        return handled;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
