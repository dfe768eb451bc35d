#pragma once

#include <QWidget>

class QTableView;
class RecordSetModel;

// The footer row of a DataGrid: "合计" and the sums of the chosen columns, drawn under the
// columns they belong to and following their widths, order and scrolling.
class DataGridFooter : public QWidget
{
    Q_OBJECT

public:
    DataGridFooter(QTableView *view, QWidget *parent = nullptr);

    void setModel(RecordSetModel *model) { m_model = model; }
    void setSumFields(const QStringList &fields);
    // The shown sum of a field ("" when it is not summed).
    QString sumText(const QString &field) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_view;
    RecordSetModel *m_model = nullptr;
    QStringList m_fields;
};
