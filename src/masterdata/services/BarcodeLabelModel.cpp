/*
 * Keeps a list of products with label counts, shows it through Qt's table interface, and expands
 * it into the rows a report prints. Cells are read through value(), which both data() and
 * printTable() use, so screen and print draw on the same fields; only the price is formatted
 * separately for display. Edits arrive through setData(), which accepts the count column alone and
 * caps it at MaxPrintQty. The Column enum, fieldNames() and the header titles are parallel lists
 * and must keep the same order.
 */
#include "BarcodeLabelModel.h"

BarcodeLabelModel::BarcodeLabelModel(const QString &priceFormat, QObject *parent)
    : QAbstractTableModel(parent), m_priceFormat(priceFormat)
{}

QStringList BarcodeLabelModel::fieldNames()
{
    // The position in this list is the column number: printTable() pairs these names with
    // value(label, 0), value(label, 1) and so on, so a name out of place would put its data under
    // the wrong field.
    return {QStringLiteral("SPCODE"),    QStringLiteral("SPNAME"),     QStringLiteral("SPKG"),
            QStringLiteral("SPPINPAI"),  QStringLiteral("SPCOLOR"),    QStringLiteral("SPDW"),
            QStringLiteral("SPSN"),      QStringLiteral("SPOUTPRICE"), QStringLiteral("SPNOTE"),
            QStringLiteral("SPPRINTQTY")};
}

void BarcodeLabelModel::append(const BarcodeLabel &label)
{
    // First and last new row are both the old size: with 3 labels the new one becomes row 3. The
    // call must come before the append so that views see a consistent row count.
    beginInsertRows(QModelIndex(), int(m_labels.size()), int(m_labels.size()));
    m_labels.append(label);
    endInsertRows();
}

void BarcodeLabelModel::clear()
{
    beginResetModel();
    m_labels.clear();
    endResetModel();
}

QVariant BarcodeLabelModel::value(const BarcodeLabel &label, int column) const
{
    switch (column) {
    case ColSpCode:
        return label.SpCode;
    case ColSpName:
        return label.SpName;
    case ColSpKg:
        return label.SpKg;
    case ColSpPinPai:
        return label.SpPinPai;
    case ColSpColor:
        return label.SpColor;
    case ColSpDW:
        return label.SpDW;
    case ColSpSn:
        return label.SpSn;
    case ColSpOutPrice:
        // An unset price gives an invalid QVariant, which keeps "no price" distinct from a price
        // of zero.
        return label.SpOutPrice ? QVariant::fromValue(*label.SpOutPrice) : QVariant();
    case ColSpNote:
        return label.SpNote;
    case ColSpPrintQty:
        return label.SpPrintQty;
    default:
        return QVariant();
    }
}

ReportDataSet BarcodeLabelModel::printTable() const
{
    ReportDataSet table;
    table.fields = fieldNames();
    for (const BarcodeLabel &label : m_labels) {
        QVariantList row;
        for (int column = 0; column < ColumnCount; ++column)
            row << value(label, column);
        // Counts of 2, 0 and 1 give three rows: the first product twice, then the third once. A
        // negative count also skips the loop.
        for (int copy = 0; copy < label.SpPrintQty; ++copy)
            table.rows << row;
    }
    return table;
}

int BarcodeLabelModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell is being asked for children; a flat table has none.
    return parent.isValid() ? 0 : int(m_labels.size());
}

int BarcodeLabelModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BarcodeLabelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_labels.size())
        return QVariant();
    const BarcodeLabel &label = m_labels[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // Only the displayed price goes through the price format; the edit role and the print
        // table get the Decimal itself.
        if (index.column() == ColSpOutPrice)
            return label.SpOutPrice ? label.SpOutPrice->format(m_priceFormat) : QString();
        return value(label, index.column());
    case Qt::EditRole:
        return value(label, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == ColSpOutPrice || index.column() == ColSpPrintQty)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool BarcodeLabelModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != ColSpPrintQty || role != Qt::EditRole)
        return false;
    bool ok = false;
    // Text such as " 12 " is accepted as 12, while "abc" or an empty entry fails the conversion
    // and leaves the old count without a signal.
    const int count = value.toString().trimmed().toInt(&ok);
    if (!ok)
        return false;
    // 10000 is still accepted and 10001 is refused. The signal carries the row so that a listener
    // can tell which product was meant.
    if (count > MaxPrintQty) {
        Q_EMIT printQtyRefused(index.row());
        return false;
    }
    m_labels[index.row()].SpPrintQty = count;
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags BarcodeLabelModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColSpPrintQty)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BarcodeLabelModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles = {QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                                       QStringLiteral("规格型号"), QStringLiteral("品牌名称"),
                                       QStringLiteral("颜色"),     QStringLiteral("计量单位"),
                                       QStringLiteral("条形码"),   QStringLiteral("送货单价"),
                                       QStringLiteral("备注说明"), QStringLiteral("打印数量")};
    // value() returns an empty string for a section outside the list instead of failing.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
