/*
 * Holds query rows in memory as a flat table model, keyed by upper-case field names. Loading
 * replaces fields and rows inside a model reset and turns double columns into Decimal, which
 * display, alignment and sorting then recognise by type. Titles and formatters are stored by field
 * name rather than by column, so they can be set before a load and survive the next one. Edits
 * through setValue() change the memory copy only.
 */
#include "RecordSetModel.h"

#include "DateFormats.h"
#include "Decimal.h"
#include "RecordSet.h"

#include <QCollator>
#include <QDate>
#include <QHash>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent) {}

// Spares repeated statements the column inspection, which runs only when the database and
// statement text are not yet known. The returned reference points into the shared table, so a
// later call that inserts or clears can invalidate it; use it before calling again.
const RecordSetModel::Columns &RecordSetModel::Columns::cachedOf(const QString &database,
                                                                 const QString &sql,
                                                                 const QSqlQuery &query)
{
    static QHash<QString, Columns> known;
    const QString key = database + QLatin1Char('\n') + sql;
    auto found = known.constFind(key);
    if (found == known.constEnd()) {
        // The whole table is dropped at 200 entries before the new one goes in, which bounds its
        // memory without tracking which entries are old.
        if (known.size() >= 200)
            known.clear();
        found = known.insert(key, of(query));
    }
    return *found;
}

RecordSetModel::Columns RecordSetModel::Columns::of(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    Columns columns;
    columns.exact.resize(record.count());
    for (int i = 0; i < record.count(); ++i) {
        columns.names << record.fieldName(i).toUpper();
        // Exact numbers (NUMERIC) reach us through a double; keep them exact from here on.
        columns.exact[i] = record.field(i).metaType().id() == QMetaType::Double;
    }
    return columns;
}

void RecordSetModel::load(QSqlQuery &query)
{
    load(query, Columns::of(query));
}

// The columns are matched to the query by position, so they must describe this very statement.
// Reading starts with next(), so the query must be executed and still stand before its first row.
void RecordSetModel::load(QSqlQuery &query, const Columns &columns)
{
    beginResetModel();
    const int count = int(columns.names.size());
    m_fields = columns.names;
    m_rows.clear();
    while (query.next()) {
        QVector<QVariant> row(count);
        for (int i = 0; i < count; ++i) {
            QVariant v = query.value(i);
            // Nulls stay null, and a value that Decimal cannot take is kept as the driver gave it.
            if (columns.exact[i] && !v.isNull()) {
                if (const std::optional<Decimal> d = Decimal::fromVariant(v))
                    v = QVariant::fromValue(*d);
            }
            row[i] = v;
        }
        m_rows.append(row);
    }
    // Set even when no row came back, which tells an empty result from a cleared model.
    m_open = true;
    endResetModel();
}

void RecordSetModel::load(const RecordSet &rows)
{
    beginResetModel();
    m_fields = rows.fields;
    m_rows = rows.rows;
    m_open = true;
    endResetModel();
}

void RecordSetModel::clear()
{
    // The fields are kept, so the columns and their headers stay in view while the rows go.
    beginResetModel();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

int RecordSetModel::fieldIndex(const QString &field) const
{
    return m_fields.indexOf(field.trimmed().toUpper());
}

QVariant RecordSetModel::value(int row, const QString &field) const
{
    // An unknown field gives column -1, which the overload below answers with an invalid value.
    return value(row, fieldIndex(field));
}

QVariant RecordSetModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size())
        return QVariant();
    return m_rows[row][column];
}

QString RecordSetModel::text(int row, const QString &field) const
{
    // Unlike displayText(), this ignores the formatters and trims plain text, so the result does
    // not depend on how a column is shown.
    const QVariant v = value(row, field);
    if (v.metaType().id() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    if (v.typeId() == QMetaType::QDate)
        return DateText(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return DateTimeText(v.toDateTime());
    return v.toString().trimmed();
}

std::optional<Decimal> RecordSetModel::decimal(int row, const QString &field) const
{
    const QVariant v = value(row, field);
    if (v.metaType().id() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    return Decimal::fromVariant(v);
}

int RecordSetModel::findRow(const QString &field, const QString &value) const
{
    const int column = fieldIndex(field);
    // An unknown field and a value that is not found both give -1. The comparison ignores outer
    // blanks but not letter case, and the first matching row wins.
    if (column < 0)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row][column].toString().trimmed() == value.trimmed())
            return row;
    }
    return -1;
}

void RecordSetModel::setValue(int row, const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    // A bad row or an unknown field is ignored without a signal.
    if (row < 0 || row >= m_rows.size() || column < 0)
        return;
    m_rows[row][column] = value;
    Q_EMIT dataChanged(index(row, column), index(row, column));
}

void RecordSetModel::setFieldTitle(const QString &field, const QString &title)
{
    // The title is kept even when the field is not loaded; the header signal is sent only when
    // there is a column to repaint.
    m_titles.insert(field.trimmed().toUpper(), title);
    const int column = fieldIndex(field);
    if (column >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QString RecordSetModel::fieldTitle(const QString &field) const
{
    return m_titles.value(field.trimmed().toUpper(), field.trimmed().toUpper());
}

void RecordSetModel::setDecimalFormat(const QString &field, const QString &pattern)
{
    // The pattern is captured by copy because the formatter outlives this call. A value that gives
    // no Decimal is shown as empty text.
    setFieldFormat(field, [pattern](const QVariant &v) {
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        return d ? d->format(pattern) : QString();
    });
}

void RecordSetModel::setFieldFormat(const QString &field, const Formatter &format)
{
    m_formats.insert(field.trimmed().toUpper(), format);
    // Without rows there is no valid last index to report, so nothing is signalled.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows.size() - 1, m_fields.size() - 1));
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows; table models must answer this way.
    return parent.isValid() ? 0 : m_rows.size();
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fields.size();
}

QString RecordSetModel::displayText(int row, int column) const
{
    const QVariant v = value(row, column);
    const auto format = m_formats.constFind(m_fields.value(column));
    // A formatter comes before the null check, so it also receives null values and decides how
    // they look. An empty formatter falls through to the defaults below.
    if (format != m_formats.constEnd() && *format)
        return (*format)(v);
    if (v.isNull())
        return QString();
    if (v.metaType().id() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DateText(v.toDate());
    case QMetaType::QDateTime:
        return DateTimeText(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return v.toString();
    }
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        // The raw value keeps its type here, whereas the display role gives formatted text.
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const QVariant v = value(index.row(), index.column());
        const bool number = v.metaType().id() == qMetaTypeId<Decimal>() ||
                            v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
        if (m_rowColour)
            return m_rowColour(*this, index.row());
        return QVariant();
    default:
        return QVariant();
    }
}

void RecordSetModel::setRowChecks(bool shown, const QList<int> &checkedRows)
{
    m_checksShown = shown;
    // The marks are held by row position and sized to the rows present now, so set them after
    // loading. Row numbers outside the table are skipped.
    m_checked = QVector<bool>(m_rows.size(), false);
    for (int row : checkedRows) {
        if (row >= 0 && row < m_checked.size())
            m_checked[row] = true;
    }
    if (!m_rows.isEmpty())
        Q_EMIT headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return fieldTitle(m_fields.value(section));
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && m_checksShown)
        return m_checked.value(section) ? QStringLiteral("☑") : QStringLiteral("☐");
    // With the marks hidden, the base class supplies the usual row numbers.
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RecordSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Stored under the field name, so the title follows the field if a later load puts it in
    // another column.
    setFieldTitle(m_fields[section], value.toString());
    return true;
}

void RecordSetModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_fields.size())
        return;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Digits inside a text compare as numbers, so "K2" comes before "K10".
    collator.setNumericMode(true);
    auto less = [&](const QVector<QVariant> &a, const QVector<QVariant> &b) {
        const QVariant &x = a[column];
        const QVariant &y = b[column];
        // A null is less than any value and two nulls are equal, so nulls lead in ascending order
        // and come last in descending order.
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        if (x.metaType().id() == qMetaTypeId<Decimal>() &&
            y.metaType().id() == qMetaTypeId<Decimal>())
            return x.value<Decimal>() < y.value<Decimal>();
        if (x.typeId() == QMetaType::QDate && y.typeId() == QMetaType::QDate)
            return x.toDate() < y.toDate();
        bool okX = false;
        bool okY = false;
        const qlonglong ix = x.toLongLong(&okX);
        const qlonglong iy = y.toLongLong(&okY);
        // Texts made of digits also convert, but they are left to the collator so that a text
        // column is ordered by one rule throughout.
        if (okX && okY && x.typeId() != QMetaType::QString)
            return ix < iy;
        return collator.compare(x.toString(), y.toString()) < 0;
    };
    Q_EMIT layoutAboutToBeChanged();
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto &a, const auto &b) {
        // Descending order swaps the arguments instead of negating the result: negation would call
        // equal rows less than each other, which std::stable_sort does not allow. Rows with equal
        // keys therefore keep their previous order in both directions, so sorting by one column
        // and then another leaves the first order within ties.
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    Q_EMIT layoutChanged();
}
