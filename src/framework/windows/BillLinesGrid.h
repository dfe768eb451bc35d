#pragma once

#include "DeliveryBillService.h"

#include <QStyledItemDelegate>
#include <QTableWidget>

// The grid of bill lines: 200 rows of one product each under a header, fifteen fixed columns of
// text. Column 0 carries the line number, which moves with its line when a line above is removed.
// Rows are addressed 0..rowCount()-1; row r starts out as line r + 1.
class BillLinesGrid : public QTableWidget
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

    explicit BillLinesGrid(QWidget *parent = nullptr);

    // Display formats of prices, quantities and rates, and amounts.
    void setFormats(const QString &priceSet, const QString &countSet, const QString &moneySet);
    QString priceSet() const { return m_priceSet; }
    QString countSet() const { return m_countSet; }
    QString moneySet() const { return m_moneySet; }
    // The display format of a number column ("" for a text column), and the cell's number shown
    // in it.
    QString numberFormat(int column) const;
    void formatNumberCell(int row, int column);
    // The number in the format, unless the format would round it.
    static QString shown(const Decimal &value, const QString &pattern);

    void setColumnEditable(int column, bool editable);
    bool isColumnEditable(int column) const;
    // In view mode the current row is not highlighted.
    void setViewMode(bool on);
    bool viewMode() const { return m_viewMode; }

    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);

    // The number of rows with a product code.
    int productRowCount() const;
    // The first row without a product code, or -1.
    int firstEmptyRow() const;
    // The first row whose product code is the code (both trimmed), or -1.
    int rowOfProduct(const QString &spCode) const;

    // Removes the row: the rows below move up with their line numbers, the grid has one row less.
    void removeLine(int row);
    // Empties every line and numbers the rows 1 to 200 again.
    void clearLines();
    // One line per row whose first column is not empty, the header included: the trimmed cells of
    // columns 1 to 14, each followed by a tab.
    QString copyText() const;

    // Prices and amounts of every complete line: forwards from price, rate and quantity, or, while
    // the cursor stands in the amount column, backwards from each line's amount.
    void recalculate();
    // Sums over the lines with code, price, quantity and amount.
    DeliveryBillService::Totals totals(Decimal yhMoney) const;

    // False when the text, put into that cell, leaves the range of amounts: a number too large
    // itself, or one that makes its line's discounted price, amount or cost overflow.
    bool fitsRange(int row, int column, const QString &text) const;
    // The first number cell of a product line whose text is not a number ("1..5", "abc"), as
    // (row, column); (-1, -1) when every number reads.
    QPair<int, int> firstMalformedNumber() const;

Q_SIGNALS:
    // A key was released or a cell clicked: the bill should be recalculated.
    void linesTouched();
    // Enter in a cell (also from its editor, after the edit was stored).
    void enterPressed(int row, int column);
    // A typed number was refused because it leaves the range of amounts; the cell kept its
    // previous text.
    void valueRefused(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    friend class BillLinesDelegate;
    QString m_priceSet = QStringLiteral("0.00");
    QString m_countSet = QStringLiteral("0.00");
    QString m_moneySet = QStringLiteral("0.00");
    QList<bool> m_editable;
    bool m_viewMode = false;
};

// Draws the cells of the bill grid and edits them with a line edit; the number columns accept
// only digits, ".", "-". The edit is stored with every typed character, as the lines are
// recalculated while the user types.
class BillLinesDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit BillLinesDelegate(BillLinesGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    BillLinesGrid *m_grid;
};
