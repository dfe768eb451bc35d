#include "BillLinesGrid.h"

#include "BillLinesModel.h"
#include "InputMethodPolicy.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {
const QColor HeaderColour(0xF3, 0xF3, 0xF3);
const QColor CurrentRowColour(0xFF, 0xFA, 0xDB);
const QColor OddRowColour(0xFA, 0xFA, 0xFA);
const QColor BorderColour(0xD7, 0xD7, 0xD7);

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QPersistentModelIndex cellOf(const QWidget *editor)
{
    return editor->property("cell").toPersistentModelIndex();
}
} // namespace

BillLinesGrid::BillLinesGrid(BillLinesModel &model, QWidget *parent)
    : QTableView(parent), m_model(model)
{
    setObjectName(QStringLiteral("strGrid"));
    setModel(&m_model);
    auto *delegate = new BillLinesDelegate(this);
    setItemDelegate(delegate);
    // A cell left with Enter, Tab or Escape: the bill follows what the cell now holds, once the
    // editor is gone.
    connect(
        delegate, &QAbstractItemDelegate::closeEditor, this, [this] { Q_EMIT linesTouched(); },
        Qt::QueuedConnection);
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
    setColumnHidden(ColSpInPrice, true);
    connect(this, &QAbstractItemView::clicked, this, [this] { Q_EMIT linesTouched(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        Q_EMIT cellDoubleClicked(index.row(), index.column());
    });
    // Emptying or reloading the lines keeps the cursor where it stood.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_currentBeforeReset = {currentRow(), currentColumn()};
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_currentBeforeReset.first >= 0 && rowCount() > 0)
            setCurrentCell(qMin(m_currentBeforeReset.first, rowCount() - 1),
                           m_currentBeforeReset.second);
    });
    connect(&m_model, &BillLinesModel::refused, this,
            [this](const QModelIndex &index, const QString &message) {
                Q_EMIT valueRefused(index.row(), index.column(), message);
            });
}

BillDraft &BillLinesGrid::draft() const
{
    return m_model.draft();
}

void BillLinesGrid::setFormats(const QString &priceSet, const QString &countSet,
                               const QString &moneySet)
{
    draft().setFormats(priceSet, countSet, moneySet);
}

QString BillLinesGrid::priceSet() const
{
    return draft().priceSet();
}

QString BillLinesGrid::countSet() const
{
    return draft().countSet();
}

QString BillLinesGrid::moneySet() const
{
    return draft().moneySet();
}

void BillLinesGrid::setColumnEditable(int column, bool editable)
{
    m_model.setColumnEditable(column, editable);
}

bool BillLinesGrid::isColumnEditable(int column) const
{
    return !m_model.isReadOnly() && m_model.isColumnEditable(column);
}

void BillLinesGrid::setViewMode(bool on)
{
    m_viewMode = on;
    m_model.setReadOnly(on);
    viewport()->update();
}

int BillLinesGrid::rowCount() const
{
    return m_model.rowCount();
}

int BillLinesGrid::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int BillLinesGrid::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void BillLinesGrid::setCurrentCell(int row, int column)
{
    setCurrentIndex(m_model.index(row, column));
}

QString BillLinesGrid::cellText(int row, int column) const
{
    return draft().text(row, column);
}

bool BillLinesGrid::setCellText(int row, int column, const QString &text)
{
    return m_model.setData(m_model.index(row, column), text);
}

void BillLinesGrid::setHorizontalHeaderLabels(const QStringList &captions)
{
    draft().setCaptions(captions);
}

QString BillLinesGrid::headerText(int column) const
{
    return draft().caption(column);
}

void BillLinesGrid::editCell(int row, int column)
{
    setFocus();
    setCurrentCell(row, column);
    edit(m_model.index(row, column));
}

std::pair<int, int> BillLinesGrid::editingCell() const
{
    if (!m_editing.isValid())
        return {-1, -1};
    return {m_editing.row(), m_editing.column()};
}

bool BillLinesGrid::finishEditing()
{
    if (!m_editing.isValid())
        return true;
    QWidget *editor = indexWidget(m_editing);
    if (!editor)
        return true;
    if (!static_cast<BillLinesDelegate *>(itemDelegate())->mayLeave(editor))
        return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void BillLinesGrid::leaveGrid(bool forward)
{
    // Tab moves between the cells; Ctrl+Tab goes on to the window's next field.
    QWidget::focusNextPrevChild(forward);
}

void BillLinesGrid::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        if (state() == QAbstractItemView::EditingState && !finishEditing())
            return;
        leaveGrid(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (isEnter(event) && state() != QAbstractItemView::EditingState) {
        Q_EMIT enterPressed(currentRow(), currentColumn());
        return;
    }
    QTableView::keyPressEvent(event);
}

void BillLinesGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    Q_EMIT linesTouched();
}

void BillLinesGrid::mousePressEvent(QMouseEvent *event)
{
    if (state() == QAbstractItemView::EditingState && !finishEditing()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void BillLinesGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The current row is drawn in its own colour.
    viewport()->update();
    Q_EMIT currentCellChanged();
}

BillLinesDelegate::BillLinesDelegate(BillLinesGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{}

void BillLinesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const int row = index.row();
    QColor background = Qt::white;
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
    const Qt::Alignment alignment =
        Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) | Qt::AlignVCenter;
    painter->drawText(option.rect.adjusted(4, 2, -4, -2), alignment,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QWidget *BillLinesDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    if (m_grid->viewMode() || !m_grid->isColumnEditable(index.column()))
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setProperty("cell", QVariant::fromValue(QPersistentModelIndex(index)));
    if (BillDraft::isNumberColumn(index.column()))
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Codes, barcodes, pinyin initials and numbers are typed in Latin letters and digits.
    if (BillDraft::isNumberColumn(index.column()) || index.column() == BillLinesGrid::ColSpCode ||
        index.column() == BillLinesGrid::ColSpSn)
        InputMethodPolicy::latinOnly(editor);
    m_grid->m_editing = index;
    auto *self = const_cast<BillLinesDelegate *>(this);
    // What reads is taken at once, so the line and the totals follow the typing; the rest waits
    // for the check on leaving the cell.
    connect(editor, &QLineEdit::textEdited, self, [self, editor](const QString &text) {
        const QPersistentModelIndex cell = cellOf(editor);
        if (cell.isValid() &&
            self->m_grid->draft().refusal(cell.row(), cell.column(), text).isEmpty())
            Q_EMIT self->commitData(editor);
    });
    return editor;
}

void BillLinesDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // Only when the editor opens: afterwards it holds what is being typed, which a recalculation
    // of the line must not overwrite.
    if (edit->property("original").isValid())
        return;
    const QString text = index.data(Qt::EditRole).toString();
    edit->setProperty("original", text);
    edit->setText(text);
}

void BillLinesDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || model->data(index, Qt::EditRole).toString() == edit->text())
        return;
    // Text the number rule refuses is not taken; leaving the cell says why.
    if (!m_grid->draft().refusal(index.row(), index.column(), edit->text()).isEmpty())
        return;
    model->setData(index, edit->text());
}

void BillLinesDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (m_grid->m_editing == index)
        m_grid->m_editing = QPersistentModelIndex();
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool BillLinesDelegate::mayLeave(QWidget *editor)
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    const QPersistentModelIndex cell = cellOf(editor);
    if (!edit || !cell.isValid())
        return true;
    const QString message = m_grid->draft().refusal(cell.row(), cell.column(), edit->text());
    if (message.isEmpty())
        return true;
    if (m_refusing)
        return false;
    // Said once the event that tried to leave is over; the editor keeps the text and the focus.
    m_refusing = true;
    QPointer<QLineEdit> guarded(edit);
    QTimer::singleShot(0, this, [this, guarded, cell, message] {
        Q_EMIT m_grid->valueRefused(cell.row(), cell.column(), message);
        if (guarded) {
            guarded->setFocus();
            guarded->selectAll();
        }
        m_refusing = false;
    });
    return false;
}

bool BillLinesDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isEnter(key)) {
            if (!mayLeave(editor))
                return true;
            const int row = m_grid->currentRow();
            const int column = m_grid->currentColumn();
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            BillLinesGrid *grid = m_grid;
            QMetaObject::invokeMethod(
                grid, [grid, row, column] { Q_EMIT grid->enterPressed(row, column); },
                Qt::QueuedConnection);
            return true;
        }
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            if (!mayLeave(editor))
                return true;
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_grid->leaveGrid(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Keys that leave the cell: Tab and the moves to another row.
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!mayLeave(editor))
                return true;
            break;
        default:
            break;
        }
        if (key->key() == Qt::Key_Escape) {
            // The cell gets back what it held before this edit.
            const QPersistentModelIndex cell = cellOf(editor);
            const QVariant original = editor->property("original");
            if (cell.isValid() && original.isValid())
                m_grid->linesModel().setData(cell, original);
        }
    }
    if (event->type() == QEvent::FocusOut && !mayLeave(editor))
        return true;
    if (event->type() == QEvent::KeyRelease) {
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        Q_EMIT m_grid->linesTouched();
        return handled;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
