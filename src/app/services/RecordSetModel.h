#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class Decimal;
class QSqlQuery;
struct RecordSet;

// The rows of one query, held in memory: what a list grid shows. Exact numbers are held as
// Decimal, dates as QDate. Sorting by a column title sorts the loaded rows only.
class RecordSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Formatter = std::function<QString(const QVariant &)>;
    using RowColour = std::function<QColor(const RecordSetModel &, int row)>;

    explicit RecordSetModel(QObject *parent = nullptr);

    // The columns of a query: their names in capitals, and which hold exact numbers.
    struct Columns
    {
        QStringList names;
        QVector<bool> exact;
        // Asks the query; on Firebird that costs the driver several catalogue queries.
        static Columns of(const QSqlQuery &query);
        // The same, asked once per database and statement text: every page of a list, and every
        // set of bound values, has the same columns. Used from the UI thread only.
        static const Columns &cachedOf(const QString &database, const QString &sql,
                                       const QSqlQuery &query);
    };

    // Replaces the rows by all rows of the executed query.
    void load(QSqlQuery &query);
    // The same with the query's columns known already (read once per query text).
    void load(QSqlQuery &query, const Columns &columns);
    // Replaces the rows by rows held in memory (one page of a computed result).
    void load(const RecordSet &rows);
    void clear();
    // True once rows were loaded (also none), false after clear().
    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    QStringList fieldNames() const { return m_fields; }
    // The column of a field, letter case ignored; -1 when there is none.
    int fieldIndex(const QString &field) const;
    QString fieldName(int column) const { return m_fields.value(column); }

    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const;
    // The value as trimmed text (numbers in their plain form, dates as "yyyy-mm-dd").
    QString text(int row, const QString &field) const;
    std::optional<Decimal> decimal(int row, const QString &field) const;
    // The first row whose field equals the text (trimmed, letter case respected); -1 if none.
    int findRow(const QString &field, const QString &value) const;
    // Changes one loaded value after the caller has written it to the database: the row shows
    // the change at once and keeps its place until the rows are loaded again.
    void setValue(int row, const QString &field, const QVariant &value);

    void setFieldTitle(const QString &field, const QString &title);
    QString fieldTitle(const QString &field) const;
    void setFieldFormat(const QString &field, const Formatter &format);
    // Shows the field's numbers exactly in the decimal pattern ("0.00"); empty when not a number.
    void setDecimalFormat(const QString &field, const QString &pattern);
    void setRowColour(RowColour colour) { m_rowColour = std::move(colour); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The row headers show a tick box per row, ticked for the given rows.
    void setRowChecks(bool shown, const QList<int> &checkedRows);

    // The text a cell shows.
    QString displayText(int row, int column) const;

private:
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    QHash<QString, QString> m_titles;    // upper-case field -> title
    QHash<QString, Formatter> m_formats; // upper-case field -> display format
    RowColour m_rowColour;
    bool m_open = false;
    bool m_checksShown = false;
    QVector<bool> m_checked;
};
