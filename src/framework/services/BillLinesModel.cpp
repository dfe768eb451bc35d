#include "BillLinesModel.h"

#include "BillDraft.h"

BillLinesModel::BillLinesModel(BillDraft &draft, QObject *parent)
    : QAbstractTableModel(parent), m_draft(draft)
{
    m_editable = QList<bool>(BillDraft::ColumnCount, true);
    m_editable[BillDraft::ColSh] = false;
    m_editable[BillDraft::ColSpInPrice] = false;
    connect(&m_draft, &BillDraft::rowsChanged, this, [this](int first, int last) {
        if (first > last || first < 0 || last >= rowCount())
            return;
        // Whole rows: an editor open in one of them keeps what is being typed.
        Q_EMIT dataChanged(index(first, 0), index(last, BillDraft::ColumnCount - 1));
    });
    connect(&m_draft, &BillDraft::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(&m_draft, &BillDraft::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&m_draft, &BillDraft::aboutToReset, this, [this] { beginResetModel(); });
    connect(&m_draft, &BillDraft::wasReset, this, [this] { endResetModel(); });
    connect(&m_draft, &BillDraft::captionsChanged, this,
            [this] { Q_EMIT headerDataChanged(Qt::Horizontal, 0, BillDraft::ColumnCount - 1); });
}

int BillLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_draft.rowCount();
}

int BillLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(BillDraft::ColumnCount);
}

QVariant BillLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_draft.text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Numbers line up at their decimal point, as on a printed note.
        return QVariant::fromValue(
            (BillDraft::isNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool BillLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    QString message;
    if (!m_draft.setText(index.row(), index.column(), value.toString(), &message)) {
        Q_EMIT refused(index, message);
        return false;
    }
    return true;
}

QVariant BillLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_draft.caption(section);
}

bool BillLinesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 ||
        section >= BillDraft::ColumnCount)
        return false;
    m_draft.setCaption(section, value.toString());
    return true;
}

Qt::ItemFlags BillLinesModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly && isColumnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void BillLinesModel::setColumnEditable(int column, bool editable)
{
    if (column >= 0 && column < BillDraft::ColumnCount)
        m_editable[column] = editable;
}

bool BillLinesModel::isColumnEditable(int column) const
{
    return column >= 0 && column < BillDraft::ColumnCount && m_editable[column];
}

void BillLinesModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}
