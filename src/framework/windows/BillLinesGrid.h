#pragma once

#include "BillDraft.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

class BillLinesModel;

// The grid of bill lines: a view of the bill being entered (BillDraft through BillLinesModel),
// 200 rows of one product each under a header, fifteen fixed columns. Column 0 carries the line
// number, which moves with its line when a line above is removed.
class BillLinesGrid : public QTableView
{
    Q_OBJECT

public:
    enum Column
    {
        ColSh = BillDraft::ColSh,
        ColSpCode = BillDraft::ColSpCode,
        ColSpName = BillDraft::ColSpName,
        ColSpKg = BillDraft::ColSpKg,
        ColSpDw = BillDraft::ColSpDw,
        ColSpSn = BillDraft::ColSpSn,
        ColSpPinpai = BillDraft::ColSpPinpai,
        ColSpColor = BillDraft::ColSpColor,
        ColSpPrice = BillDraft::ColSpPrice,
        ColSpQty = BillDraft::ColSpQty,
        ColJk = BillDraft::ColJk,
        ColJkPrice = BillDraft::ColJkPrice,
        ColSpMoney = BillDraft::ColSpMoney,
        ColSpNote = BillDraft::ColSpNote,
        ColSpInPrice = BillDraft::ColSpInPrice,
        ColumnCount = BillDraft::ColumnCount
    };
    static constexpr int LineRows = BillDraft::LineRows;

    explicit BillLinesGrid(BillLinesModel &model, QWidget *parent = nullptr);

    BillDraft &draft() const;
    BillLinesModel &linesModel() const { return m_model; }

    // Display formats of prices, quantities and rates, and amounts.
    void setFormats(const QString &priceSet, const QString &countSet, const QString &moneySet);
    QString priceSet() const;
    QString countSet() const;
    QString moneySet() const;

    void setColumnEditable(int column, bool editable);
    bool isColumnEditable(int column) const;
    // In view mode nothing is edited and the current row is not highlighted.
    void setViewMode(bool on);
    bool viewMode() const { return m_viewMode; }

    int rowCount() const;
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);
    QString cellText(int row, int column) const;
    // The text through the draft's number rule; false when refused (valueRefused tells why).
    bool setCellText(int row, int column, const QString &text);
    void setHorizontalHeaderLabels(const QStringList &captions);
    QString headerText(int column) const;
    // Focuses the grid on the cell and opens its editor.
    void editCell(int row, int column);
    // The cell whose editor is open, or (-1, -1).
    std::pair<int, int> editingCell() const;
    // Stores and closes an open editor; false (the reason signalled, the editor kept) when its
    // text is refused.
    bool finishEditing();
    // Moves the focus out of the grid to the window's next (or previous) control.
    void leaveGrid(bool forward);

Q_SIGNALS:
    // A key was released or a cell clicked: the bill should be recalculated.
    void linesTouched();
    // Enter in a cell (also from its editor, after the edit was stored).
    void enterPressed(int row, int column);
    // A text was refused by the number rule; the cell keeps its value.
    void valueRefused(int row, int column, const QString &message);
    void currentCellChanged();
    void cellDoubleClicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // A click elsewhere while the cell's text is refused keeps the cursor in that cell.
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class BillLinesDelegate;
    BillLinesModel &m_model;
    bool m_viewMode = false;
    QPersistentModelIndex m_editing;
    std::pair<int, int> m_currentBeforeReset{-1, -1};
};

// Draws the cells of the bill grid and edits them with a line edit. Every text that reads is
// stored while it is typed, as the lines are recalculated while the user types; leaving a cell
// whose text does not read is refused with the reason, and the editor keeps the text and the
// focus. Escape gives the cell back the value it had.
class BillLinesDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit BillLinesDelegate(BillLinesGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // False (and the reason signalled) when the editor's text cannot be left in its cell.
    bool mayLeave(QWidget *editor);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    BillLinesGrid *m_grid;
    bool m_refusing = false;
};
