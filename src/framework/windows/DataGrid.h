#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

class QTableView;
class RecordSetModel;
class DataGridFooter;

// The data grid of every list: a table over a RecordSetModel with column titles, sorting of the
// loaded rows by a title click, optional multi-row selection with a check mark per row, and an
// optional footer row with the sums of chosen columns. The model belongs to the caller.
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setModel(RecordSetModel *model);
    RecordSetModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

    // The fields shown, in this order and with these titles; other fields of the query are
    // hidden. An empty list shows every field.
    void setColumns(const QList<QPair<QString, QString>> &fieldsAndTitles);
    // The starting width of a designed column whose content is wider than usual (bill codes); a
    // layout the user saved still wins.
    void setColumnWidthHint(const QString &field, int width);
    // The starting width of the field's column: its hint, else 100.
    int startingColumnWidth(const QString &field) const;
    // The fields of the query as columns: name, title, visible, width, in the visual order.
    struct Column
    {
        QString field;
        QString title;
        bool visible = true;
        int width = 100;
    };
    QList<Column> columns() const;
    void applyColumns(const QList<Column> &columns);
    void setColumnTitle(const QString &field, const QString &title);
    // The title of the field's column, loaded rows or not: the user's title, else the grid's own;
    // "" when the column has no title (entry windows then keep their own captions).
    QString columnTitle(const QString &field) const;
    void setColumnVisible(const QString &field, bool visible);
    int columnWidth(const QString &field) const;

    int currentRow() const;
    void setCurrentRow(int row);
    // Rows ticked in multi-selection, ascending; the current row when selection is single.
    QList<int> selectedRows() const;
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    void selectAllRows();
    void clearSelectedRows();

    // Footer sums: the fields whose column sums show under the grid, and how a sum is shown.
    void setSumFields(const QStringList &fields);
    // A grey text shown over the grid while it has no rows (object name lbEmpty).
    void setEmptyText(const QString &text);
    void setFontSize(int points);

Q_SIGNALS:
    void rowDoubleClicked(int row);
    void currentRowChanged(int row);

private:
    void modelReset();
    void refreshChecks();
    void applyDesignedColumns();

    QTableView *m_view = nullptr;
    DataGridFooter *m_footer = nullptr;
    RecordSetModel *m_model = nullptr;
    QList<QPair<QString, QString>> m_designed;
    QStringList m_sumFields;
    QHash<QString, int> m_widthHints;
    class QLabel *m_emptyText = nullptr;
    bool m_multiSelect = false;
};
