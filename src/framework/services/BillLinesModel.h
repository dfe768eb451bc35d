#pragma once

#include <QAbstractTableModel>
#include <QList>

class BillDraft;

// The lines of the bill being entered as a table: one row per line, fifteen columns, the texts
// as the draft shows them. Editing goes through the draft's number rule: a text it refuses is
// not taken, and refused() carries the reason for the window to show.
class BillLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit BillLinesModel(BillDraft &draft, QObject *parent = nullptr);

    BillDraft &draft() const { return m_draft; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Which columns a user may type into; none while the bill is only viewed.
    void setColumnEditable(int column, bool editable);
    bool isColumnEditable(int column) const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

Q_SIGNALS:
    void refused(const QModelIndex &index, const QString &message);

private:
    BillDraft &m_draft;
    QList<bool> m_editable;
    bool m_readOnly = false;
};
