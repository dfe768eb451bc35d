/*
 * Shows a RecordSetModel in a table view with a footer below and manages its columns by field
 * name, translating each name to the model's logical column and on to the header's visual
 * position. Designed columns and width hints may be set before the model has fields; they are kept
 * and applied when a reset brings a new set of fields. Resets and selection changes lead to
 * refreshChecks(), which passes the chosen rows to the model. The current row and the chosen rows
 * are separate things once several rows may be selected.
 */
#include "DataGrid.h"

#include "DataGridFooter.h"
#include "RecordSetModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    // The view's own sorting stays off because the header click below sorts the model itself.
    m_view->setSortingEnabled(false);
    m_view->verticalHeader()->setDefaultSectionSize(24);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setStyleSheet(QStringLiteral("QHeaderView::section { background: #eaf2fc; "
                                         "border: 1px solid #c8d8ec; padding: 3px; }"));
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!m_model)
            return;
        QHeaderView *header = m_view->horizontalHeader();
        // The first click on a column sorts ascending and a second one descending; a click on
        // another column starts with ascending again.
        const Qt::SortOrder order = header->sortIndicatorSection() == logical &&
                                            header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(logical, order);
        m_model->sort(logical, order);
    });
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { Q_EMIT rowDoubleClicked(index.row()); });

    m_footer = new DataGridFooter(m_view, this);
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
}

void DataGrid::setModel(RecordSetModel *model)
{
    m_model = model;
    // The view gets the model before the connections are made, because setModel() gives it a new
    // selection model and the signals below have to come from that one.
    m_view->setModel(model);
    m_footer->setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::modelReset);
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { m_footer->update(); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { Q_EMIT currentRowChanged(current.row()); });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DataGrid::refreshChecks);
    // The model may have been filled before it was connected, so the work of a reset is done once
    // by hand.
    modelReset();
}

void DataGrid::setColumns(const QList<QPair<QString, QString>> &fieldsAndTitles)
{
    m_designed = fieldsAndTitles;
    applyDesignedColumns();
}

// The hint is only stored here, in upper case so that lookups ignore case. It reaches the header
// when the designed columns are next applied.
void DataGrid::setColumnWidthHint(const QString &field, int width)
{
    m_widthHints.insert(field.toUpper(), width);
}

// A field without a hint reports 100, whereas applyDesignedColumns() leaves the width of such a
// column alone.
int DataGrid::startingColumnWidth(const QString &field) const
{
    return m_widthHints.value(field.toUpper(), 100);
}

void DataGrid::applyDesignedColumns()
{
    // Nothing can be arranged before the query has fields. m_designed is kept, and modelReset()
    // tries again when the fields change.
    if (!m_model || m_model->columnCount() == 0 || m_designed.isEmpty())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // Everything is hidden first, so that fields of the query that were not designed do not show.
    for (int c = 0; c < m_model->columnCount(); ++c)
        header->setSectionHidden(c, true);
    int visual = 0;
    for (const auto &designed : std::as_const(m_designed)) {
        const int logical = m_model->fieldIndex(designed.first);
        if (logical < 0)
            continue;
        m_model->setFieldTitle(designed.first, designed.second);
        header->setSectionHidden(logical, false);
        if (const int hint = m_widthHints.value(designed.first.toUpper()); hint > 0)
            header->resizeSection(logical, hint);
        // Each column found goes to the next place from the left. With fields A, B, C and the
        // design C, A, the order becomes C, A, B with B hidden. A designed field that the query
        // lacks uses up no place.
        header->moveSection(header->visualIndex(logical), visual++);
    }
}

void DataGrid::modelReset()
{
    // The designed columns apply once per shape of the query: a reload of the same fields keeps
    // what the user arranged.
    static const char *const kShape = "qcsaleGridShape";
    // The joined field names serve as the shape and are remembered in a property of the widget. A
    // different order of the same fields is a new shape too, and discards the user's arrangement.
    const QString shape = m_model ? m_model->fieldNames().join(QLatin1Char(',')) : QString();
    if (property(kShape).toString() != shape) {
        setProperty(kShape, shape);
        applyDesignedColumns();
    }
    m_footer->update();
    refreshChecks();
    if (m_emptyText)
        m_emptyText->setVisible(m_model->rowCount() == 0);
}

QList<DataGrid::Column> DataGrid::columns() const
{
    QList<Column> result;
    if (!m_model)
        return result;
    QHeaderView *header = m_view->horizontalHeader();
    // The columns are listed in the order seen on screen, so applyColumns() can restore that order
    // from the position in the list alone.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        Column c;
        c.field = m_model->fieldName(logical);
        c.title = m_model->fieldTitle(c.field);
        c.visible = !header->isSectionHidden(logical);
        c.width = header->sectionSize(logical);
        result.append(c);
    }
    return result;
}

QString DataGrid::columnTitle(const QString &field) const
{
    // The title does not depend on rows being loaded: an entry window opened over an empty or
    // closed list gets the same captions as one opened over a full list.
    if (m_model) {
        const QString title = m_model->fieldTitle(field).trimmed();
        // A column nobody titled shows its bare field name, which is no caption.
        if (!title.isEmpty() && title.compare(field.trimmed(), Qt::CaseInsensitive) != 0)
            return title;
    }
    for (const auto &designed : m_designed) {
        if (designed.first.compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            return designed.second.trimmed();
    }
    return QString();
}

void DataGrid::applyColumns(const QList<Column> &columns)
{
    if (!m_model)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    int visual = 0;
    for (const Column &c : columns) {
        const int logical = m_model->fieldIndex(c.field);
        if (logical < 0)
            continue;
        // Columns missing from the list keep their visibility and end up behind the listed ones;
        // listed fields that the query no longer has are passed over.
        header->moveSection(header->visualIndex(logical), visual++);
        header->setSectionHidden(logical, !c.visible);
        // The header reports a size of 0 for a hidden section, so columns() holds no usable width
        // for it, and applying that width would leave the column at nothing when it is shown
        // again.
        if (c.visible)
            header->resizeSection(logical, c.width);
    }
}

void DataGrid::setColumnTitle(const QString &field, const QString &title)
{
    if (m_model)
        m_model->setFieldTitle(field, title);
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    const int logical = m_model ? m_model->fieldIndex(field) : -1;
    if (logical >= 0)
        m_view->horizontalHeader()->setSectionHidden(logical, !visible);
}

int DataGrid::columnWidth(const QString &field) const
{
    const int logical = m_model ? m_model->fieldIndex(field) : -1;
    return logical < 0 ? 0 : m_view->horizontalHeader()->sectionSize(logical);
}

int DataGrid::currentRow() const
{
    const QModelIndex index = m_view->currentIndex();
    if (index.isValid())
        return index.row();
    // Without a current cell the first row stands in, so callers get -1 only when there are no
    // rows or no model.
    return m_model && m_model->rowCount() > 0 ? 0 : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // With several rows allowed, selectRow() would change which rows are chosen. NoUpdate moves
    // only the cursor.
    if (m_multiSelect)
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        m_view->selectRow(row);
    m_view->scrollTo(index);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!m_model)
        return rows;
    // In single mode the answer is the current row, even if nothing is highlighted, so row 0 may
    // be returned. In multiple mode it is just the chosen rows, possibly none.
    if (!m_multiSelect) {
        const int row = currentRow();
        if (row >= 0)
            rows << row;
        return rows;
    }
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model returns rows in no promised order; callers get them from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DataGrid::setMultiSelect(bool on)
{
    // The flag is set first because clearing a selection triggers refreshChecks(), which reads it.
    m_multiSelect = on;
    m_view->clearSelection();
    m_view->setSelectionMode(on ? QAbstractItemView::MultiSelection
                                : QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->setVisible(on);
    // Needed even after clearSelection(), which signals nothing if no row was selected; the tick
    // boxes would then not appear or disappear.
    refreshChecks();
}

void DataGrid::selectAllRows()
{
    if (m_multiSelect)
        m_view->selectAll();
}

void DataGrid::clearSelectedRows()
{
    // The current cell stays, so in single mode selectedRows() still returns its row afterwards.
    m_view->clearSelection();
}

void DataGrid::refreshChecks()
{
    // The row header shows a tick box per row while several rows may be chosen.
    if (!m_model)
        return;
    m_model->setRowChecks(m_multiSelect, m_multiSelect ? selectedRows() : QList<int>());
}

void DataGrid::setSumFields(const QStringList &fields)
{
    m_sumFields = fields;
    m_footer->setSumFields(fields);
}

void DataGrid::setEmptyText(const QString &text)
{
    if (!m_emptyText) {
        // The label is made on first use and lies on the viewport, over the area of the rows. It
        // lets mouse events through to the table, and modelReset() shows or hides it from then on.
        m_emptyText = new QLabel(m_view->viewport());
        m_emptyText->setObjectName(QStringLiteral("lbEmpty"));
        m_emptyText->setStyleSheet(QStringLiteral("color: gray;"));
        m_emptyText->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_emptyText->move(12, 12);
    }
    m_emptyText->setText(text);
    m_emptyText->adjustSize();
    m_emptyText->setVisible(!m_model || m_model->rowCount() == 0);
}

void DataGrid::setFontSize(int points)
{
    QFont f = m_view->font();
    // Sizes are held between 6 and 30 points. The row height follows the font, so a font 16 pixels
    // high gives 16 + 8 = 24, the height set in the constructor.
    f.setPointSize(qBound(6, points, 30));
    m_view->setFont(f);
    m_footer->setFont(f);
    m_view->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 8);
}
