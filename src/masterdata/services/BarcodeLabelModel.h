#pragma once

#include "Decimal.h"
#include "ReportInput.h"

#include <QAbstractTableModel>
#include <QVector>
#include <optional>

// One product on the barcode label list, with the number of labels to print.
struct BarcodeLabel
{
    QString SpCode;
    QString SpName;
    QString SpKg;
    QString SpPinPai;
    QString SpColor;
    QString SpDW;
    QString SpSn;
    std::optional<Decimal> SpOutPrice;
    QString SpNote;
    int SpPrintQty = 1;
};

// The label list of the barcode label window: one row per chosen product; only the number of
// labels can be edited.
class BarcodeLabelModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Columns in this order; the field names are those the label templates read.
    enum Column
    {
        ColSpCode,
        ColSpName,
        ColSpKg,
        ColSpPinPai,
        ColSpColor,
        ColSpDW,
        ColSpSn,
        ColSpOutPrice,
        ColSpNote,
        ColSpPrintQty,
        ColumnCount
    };
    static QStringList fieldNames();
    // The most labels of one product in one print: a typing slip of a few zeros would otherwise
    // build a print table of millions of rows.
    static constexpr int MaxPrintQty = 10000;

    explicit BarcodeLabelModel(const QString &priceFormat, QObject *parent = nullptr);

    void append(const BarcodeLabel &label);
    void clear();
    const QVector<BarcodeLabel> &labels() const { return m_labels; }

    // The print table: each row repeated SpPrintQty times in list order (none for 0 or less).
    ReportDataSet printTable() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A number of labels above MaxPrintQty was refused; the row keeps its number.
    void printQtyRefused(int row);

private:
    QVariant value(const BarcodeLabel &label, int column) const;

    QString m_priceFormat;
    QVector<BarcodeLabel> m_labels;
};
