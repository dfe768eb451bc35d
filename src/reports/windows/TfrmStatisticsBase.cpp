/*
 * Turns a StatisticsWindowDefinition into a working window: the constructor builds columns, filter
 * boxes and the starting period, and FormShow runs the first query. RefreshRecord collects the
 * criteria with currentFilter and reads either the first page or the whole result, as
 * pagedInDatabase decides for the kind. It then gives loadPage to openPages as the source of
 * pages. m_filter, m_firstPage and m_result carry a run over to paging and printing, so those rows
 * follow the criteria of the last successful run, whatever the panel shows by then.
 */
#include "TfrmStatisticsBase.h"

#include "AppError.h"
#include "ChoiceComboBox.h"
#include "DataGrid.h"
#include "FieldCaptions.h"
#include "GridLayoutStore.h"
#include "Permissions.h"
#include "PickerComboBox.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "StatisticsPeriods.h"
#include "Tdm.h"
#include "TfrmBillReport.h"
#include "TfrmClassSelect.h"
#include "TfrmGroup.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectEmp.h"
#include "TfrmSelectSp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {
// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
// pairs them even when an exception leaves the scope; copying is deleted because a copy would
// restore a second time.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Reads the pattern from the session at each call, so a changed setting is seen by the next query.
// Plain gives an empty string, which both callers take as "set no decimal format for this column".
QString patternOf(const Session &s, StatisticsWindowDefinition::Format format)
{
    switch (format) {
    case StatisticsWindowDefinition::Format::Count:
        return s.CountSet;
    case StatisticsWindowDefinition::Format::Price:
        return s.PriceSet;
    case StatisticsWindowDefinition::Format::Money:
        return s.MoneySet;
    case StatisticsWindowDefinition::Format::Plain:
        break;
    }
    return QString();
}

ReportDataSet toReportData(const RecordSet &rows)
{
    ReportDataSet data;
    data.fields = rows.fields;
    data.rows.reserve(rows.rows.size());
    for (const QVector<QVariant> &row : rows.rows)
        data.rows.append(row);
    return data;
}
} // namespace

// The definition parameter has been moved from once the initialisers are done, so the body must
// read m_definition only.
TfrmStatisticsBase::TfrmStatisticsBase(Tdm &dm, Prompter &prompter,
                                       StatisticsWindowDefinition definition, QWidget *parent)
    : TfrmBaseQueryLeftManager(dm, prompter, parent), m_definition(std::move(definition)),
      m_service(dm)
{
    setObjectName(m_definition.objectName);
    setWindowTitle(m_definition.caption);
    btnView->setVisible(m_definition.viewShown);
    btnView->setEnabled(m_definition.viewShown);
    // A negative printKind means the window has no printout; PrintRecord tests the same condition.
    btnPrint->setVisible(m_definition.printKind >= 0);

    QList<QPair<QString, QString>> columns;
    QStringList sums;
    for (const StatisticsWindowDefinition::Column &c : std::as_const(m_definition.columns)) {
        columns.append({c.field, c.title});
        if (c.sum)
            sums << c.field;
        const QString pattern = patternOf(dm.session(), c.format);
        if (!pattern.isEmpty())
            model()->setDecimalFormat(c.field, pattern);
    }
    grid()->setColumns(columns);
    grid()->setSumFields(sums);
    grid()->setColumnWidthHint(QStringLiteral("BILLCODE"), 150);

    buildFilters();

    const QDate today = dm.today();
    const DateRange period = m_definition.startWithYear ? StatisticsPeriods::currentYear(today)
                                                        : StatisticsPeriods::currentMonth(today);
    setPeriod(period.first, period.second);
}

TfrmStatisticsBase::~TfrmStatisticsBase() = default;

void TfrmStatisticsBase::buildFilters()
{
    // dDate1 must already exist here, made by the base class; the new controls share its parent
    // and so sit on the same panel.
    QWidget *sheet = dDate1->parentWidget();
    if (m_definition.presets != StatisticsWindowDefinition::Presets::None) {
        const bool months = m_definition.presets == StatisticsWindowDefinition::Presets::Months;
        auto *row = new QHBoxLayout;
        auto *label =
            new QLabel(months ? QStringLiteral("月份选择") : QStringLiteral("年份选择"), sheet);
        m_presets = new ChoiceComboBox(sheet);
        m_presets->setObjectName(months ? QStringLiteral("cbbMonth") : QStringLiteral("cbbYear"));
        m_presets->addItems(months ? StatisticsPeriods::monthEntries()
                                   : StatisticsPeriods::yearEntries());
        m_presets->setCurrentIndex(0);
        label->setBuddy(m_presets);
        // activated fires only when the user picks an entry, not on setCurrentIndex, so
        // choosePreset can bring the box into line without calling itself again.
        connect(m_presets, &QComboBox::activated, this,
                [this](int index) { choosePreset(m_presets->itemText(index)); });
        row->addWidget(label);
        row->addWidget(m_presets, 1);
        filterLayout()->addLayout(row);
    }

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    int line = 0;
    // Each field may occur only once in the definition: the maps are keyed by it, and a second
    // entry would replace the first one's check and box, which currentFilter could then no longer
    // read.
    for (const StatisticsWindowDefinition::Filter &f : std::as_const(m_definition.filters)) {
        auto *check = new QCheckBox(f.caption, sheet);
        check->setObjectName(f.checkName);
        auto *box = new PickerComboBox(f.typingAllowed, sheet);
        box->setObjectName(f.boxName);
        // Matches the unticked check box. Unticking later greys the box but keeps its text, and
        // currentFilter then ignores that text.
        box->setEnabled(false);
        // The filter is captured by value, so the picker keeps its own copy after the loop has
        // ended.
        box->setPicker([this, f] { return pick(f); });
        connect(check, &QCheckBox::toggled, box, &QWidget::setEnabled);
        grid->addWidget(check, line, 0);
        grid->addWidget(box, line, 1);
        m_checks.insert(int(f.field), check);
        m_boxes.insert(int(f.field), box);
        ++line;
    }
    if (m_definition.audit == StatisticsWindowDefinition::AuditChoice::List) {
        btnSh = new QCheckBox(QStringLiteral("审核状态"), sheet);
        btnSh->setObjectName(QStringLiteral("btnSh"));
        cbbSh = new ChoiceComboBox(sheet);
        cbbSh->setObjectName(QStringLiteral("cbbSh"));
        // The order matters: currentFilter reads index 0 as unaudited and the other entry as
        // audited.
        cbbSh->addItems({QStringLiteral("未审核"), QStringLiteral("已审核")});
        cbbSh->setCurrentIndex(-1);
        cbbSh->setEnabled(false);
        connect(btnSh, &QCheckBox::toggled, cbbSh, &QWidget::setEnabled);
        // line still points one past the last filter, so the audit row goes directly below them.
        grid->addWidget(btnSh, line, 0);
        grid->addWidget(cbbSh, line, 1);
    }
    grid->setColumnStretch(1, 1);
    filterLayout()->addLayout(grid);

    if (m_definition.audit == StatisticsWindowDefinition::AuditChoice::Buttons) {
        auto *group = new QGroupBox(QStringLiteral("状态选项"), sheet);
        group->setObjectName(QStringLiteral("gbState"));
        auto *layout = new QVBoxLayout(group);
        auto radio = [this, group, layout](const QString &name, const QString &caption) {
            auto *b = new QRadioButton(caption, group);
            b->setObjectName(name);
            layout->addWidget(b);
            // Choosing another audit state reruns the statistics at once.
            connect(b, &QRadioButton::clicked, this, [this] { RefreshRecord(); });
            return b;
        };
        RadioButton1 = radio(QStringLiteral("RadioButton1"), QStringLiteral("统计已审核单据"));
        RadioButton2 = radio(QStringLiteral("RadioButton2"), QStringLiteral("统计未审核单据"));
        RadioButton3 = radio(QStringLiteral("RadioButton3"), QStringLiteral("统计全部单据"));
        // setChecked emits toggled but not clicked, so this default does not start a query while
        // the window is still being built.
        RadioButton1->setChecked(true);
        filterLayout()->addWidget(group);
    }
    if (!m_definition.note.isEmpty()) {
        auto *note = new QLabel(m_definition.note, sheet);
        note->setObjectName(QStringLiteral("lbNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #b03030;"));
        filterLayout()->addWidget(note);
    }
}

// Null when the definition has no filter for the field, so callers must check; the same holds for
// filterBox.
QCheckBox *TfrmStatisticsBase::filterCheck(StatisticsField field) const
{
    return m_checks.value(int(field));
}

PickerComboBox *TfrmStatisticsBase::filterBox(StatisticsField field) const
{
    return m_boxes.value(int(field));
}

// Runs the dialog that belongs to the filter and returns the text for its box. No value means
// "keep the box as it is", which differs from an empty text. A database error is shown here and
// also ends without a value.
std::optional<QString> TfrmStatisticsBase::pick(const StatisticsWindowDefinition::Filter &filter)
{
    using Picker = StatisticsWindowDefinition::Picker;
    try {
        switch (filter.picker) {
        case Picker::Customer: {
            TfrmSelectCustom dialog(m_dm, m_prompter, this);
            m_prompter.runDialog(dialog);
            if (dialog.FIsSelect)
                return dialog.text(QStringLiteral("CUSNAME"));
            return std::nullopt;
        }
        case Picker::Employee: {
            TfrmSelectEmp dialog(m_dm, m_prompter, this);
            m_prompter.runDialog(dialog);
            if (dialog.FIsSelect)
                return dialog.text(QStringLiteral("EMPNAME"));
            return std::nullopt;
        }
        case Picker::MoneyType:
        case Picker::ShType: {
            // Both kinds share one dialog; this number decides what it loads and which caption it
            // shows.
            const int type = filter.picker == Picker::MoneyType ? 7 : 8;
            TfrmGroup dialog(m_dm, m_prompter, this);
            dialog.load(type);
            dialog.setWindowTitle(TfrmGroup::captionOf(type));
            m_prompter.runDialog(dialog);
            // This dialog has no FIsSelect test: a name that is empty or only blanks counts as no
            // choice.
            if (dialog.FClassName.trimmed().isEmpty())
                return std::nullopt;
            return dialog.FClassName.trimmed();
        }
        case Picker::Product: {
            TfrmSelectSp dialog(m_dm, m_prompter, this);
            dialog.prepare(QStringLiteral("XS"));
            m_prompter.runDialog(dialog);
            if (dialog.FIsSelect)
                return dialog.text(filter.productField);
            return std::nullopt;
        }
        case Picker::Category: {
            TfrmClassSelect dialog(m_dm, m_prompter, this);
            dialog.ShowMe(QStringLiteral("ZlSpClass"));
            // Closing the tree without a choice empties the box.
            return dialog.GetClass();
        }
        }
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
    return std::nullopt;
}

StatisticsFilter TfrmStatisticsBase::currentFilter() const
{
    StatisticsFilter f;
    f.begin = beginDate();
    f.end = endDate();
    for (const StatisticsWindowDefinition::Filter &definition : m_definition.filters) {
        const QCheckBox *check = m_checks.value(int(definition.field));
        const PickerComboBox *box = m_boxes.value(int(definition.field));
        // A filter counts only when it is ticked and its text is more than blanks. The test trims
        // but the value does not: a ticked box holding two blanks is skipped, while " A1" is
        // passed on with its leading blank.
        if (check && box && check->isChecked() && !box->text().trimmed().isEmpty())
            f.fields.insert(definition.field, box->text());
    }
    // The audit controls exist only for their own AuditChoice, so that test must come before they
    // are touched. Without either choice, or with List unticked or nothing selected, f.audit keeps
    // its default.
    if (m_definition.audit == StatisticsWindowDefinition::AuditChoice::Buttons) {
        f.audit = RadioButton1->isChecked()   ? AuditFilter::Audited
                  : RadioButton2->isChecked() ? AuditFilter::Unaudited
                                              : AuditFilter::All;
    } else if (m_definition.audit == StatisticsWindowDefinition::AuditChoice::List &&
               btnSh->isChecked() && cbbSh->currentIndex() >= 0) {
        f.audit = cbbSh->currentIndex() == 0 ? AuditFilter::Unaudited : AuditFilter::Audited;
    }
    return f;
}

void TfrmStatisticsBase::choosePreset(const QString &entry)
{
    const QDate today = m_dm.today();
    // Months also depend on the end date now in the panel, years only on today. An entry that
    // gives no range leaves the period unchanged.
    const std::optional<DateRange> range =
        m_definition.presets == StatisticsWindowDefinition::Presets::Months
            ? StatisticsPeriods::monthPreset(entry, today, endDate())
            : StatisticsPeriods::yearPreset(entry, today);
    if (range)
        setPeriod(range->first, range->second);
    // Needed when the entry comes from code and not from the box. A text missing from the list
    // gives index -1, which clears the selection.
    if (m_presets && m_presets->currentText() != entry)
        m_presets->setCurrentIndex(m_presets->findText(entry));
}

void TfrmStatisticsBase::RefreshRecord()
{
    WaitScope wait(m_prompter);
    WaitCursor cursor;
    // Decimals changed in 系统设置 apply from this query on.
    for (const StatisticsWindowDefinition::Column &c : std::as_const(m_definition.columns)) {
        const QString pattern = patternOf(m_dm.session(), c.format);
        if (!pattern.isEmpty())
            model()->setDecimalFormat(c.field, pattern);
    }
    try {
        const StatisticsFilter filter = currentFilter();
        // A page size of zero or less in the settings becomes 1.
        const int size = qMax(1, m_dm.session().iPageSize);
        if (pagedInDatabase(m_definition.kind)) {
            // The first page is read here and not in loadPage, so a failing query is reported with
            // the window's errorPrefix before the old pages are replaced. loadPage uses these rows
            // whatever pageSize it is given, so size must agree with the one openPages passes.
            m_firstPage = m_service.page(m_definition.kind, filter, 0, size);
            m_result = RecordSet();
        } else {
            m_result = m_service.run(m_definition.kind, filter);
            m_firstPage.reset();
        }
        // Stored only after the query succeeded, so a failed run leaves paging and printing on the
        // previous criteria. It must be set before openPages, since loadPage reads it.
        m_filter = filter;
        openPages([this](RecordSetModel &rows, int pageIndex, int pageSize) {
            loadPage(rows, pageIndex, pageSize);
        });
    } catch (const AppError &e) {
        m_prompter.ShowError(m_definition.errorPrefix + e.fullText(), QStringLiteral("错误提示"));
    } catch (const std::exception &e) {
        m_prompter.ShowError(m_definition.errorPrefix + QString::fromLocal8Bit(e.what()),
                             QStringLiteral("错误提示"));
    }
}

// Page source for openPages. Kinds not paged in the database are cut from m_result without a
// query; the others take the page RefreshRecord has read, or query with m_filter.
void TfrmStatisticsBase::loadPage(RecordSetModel &rows, int pageIndex, int pageSize)
{
    if (!pagedInDatabase(m_definition.kind)) {
        rows.load(m_result.page(pageIndex, pageSize));
    } else if (pageIndex == 0 && m_firstPage) {
        rows.load(*m_firstPage);
        // The stored page serves once; coming back to page 0 later reads it from the database
        // again.
        m_firstPage.reset();
    } else {
        WaitScope wait(m_prompter);
        try {
            rows.load(m_service.page(m_definition.kind, m_filter, pageIndex, pageSize));
        } catch (const AppError &e) {
            // Without this, the rows of the page shown before would stay on screen under the new
            // page number.
            rows.clear();
            m_prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
        }
    }
    // The first row of a page is current, so "查看" and "打印" work without a click.
    if (rows.rowCount() > 0)
        grid()->setCurrentRow(0);
}

void TfrmStatisticsBase::FormShow()
{
    TfrmBaseQueryLeftManager::FormShow();
    // The operator's rights hold even when the first reading fails.
    if (!m_definition.moduleName.isEmpty())
        Permissions::ModuleIfTrue(m_dm, m_definition.moduleName, this);
    try {
        // RefreshRecord handles its own AppError, so the saved layout and the field captions are
        // still applied after a failed first query. The catch below serves those later steps.
        RefreshRecord();
        GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), grid());
        for (const QString &table : std::as_const(m_definition.captionTables))
            FieldCaptions::GetFieldInfo(m_dm.session().fieldCaptions, grid(), table);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("初始化失败。") + e.fullText(),
                             QStringLiteral("错误提示"));
    }
}

// Kinds paged in the database are queried again in full with m_filter, as only single pages were
// read; the others reuse m_result. An AppError from that query is left to PrintRecord.
ReportDataSet TfrmStatisticsBase::printRows()
{
    // The whole statistics go to the printer, not only the page on screen.
    return toReportData(
        pagedInDatabase(m_definition.kind) ? m_service.run(m_definition.kind, m_filter) : m_result);
}

void TfrmStatisticsBase::PrintRecord()
{
    if (m_definition.printKind < 0)
        return;
    try {
        const ReportDataSet rows = printRows();
        TfrmBillReport report(m_dm, m_prompter, this);
        report.FBeginDate = beginDate();
        report.FEndDate = endDate();
        // The last argument is the current row counted over the whole statistics: page index 2
        // with 50 rows a page and row 3 gives 2 * 50 + 3 = 103. With no current row (-1) on page
        // 0, qMax raises the result to 0.
        report.ShowReport(
            TBillType(m_definition.printKind), QString(), rows,
            qMax(0, pageIndex() * qMax(1, m_dm.session().iPageSize) + grid()->currentRow()));
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
    }
}
