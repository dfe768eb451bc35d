/*
 * Shows customer statements: the panel's criteria become a filter, the service turns it into a
 * statement held in memory, and the grid displays that statement page by page. Printing and export
 * work from the held statement and do not query the movements anew through a refresh. The filter
 * of the last successful run is kept beside it, because the panel may have changed since. The
 * constructor builds the controls and sets the period; the first run waits for FormShow.
 */
#include "TfrmCustomerStatement.h"

#include "AppError.h"
#include "ChoiceComboBox.h"
#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "Permissions.h"
#include "PickerComboBox.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "TBillType.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmBillReport.h"
#include "TfrmSelectCustom.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {
const QString ErrorPrefix = QStringLiteral("生成对账单时发生错误：");

// Shared by the window's grid and the temporary grid of the export, so both start from the same
// columns.
const QList<QPair<QString, QString>> &columns()
{
    // The movement and its money first, so the balance is in sight without scrolling.
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("DDATE"), QStringLiteral("日期")},
        {QStringLiteral("BILLKIND"), QStringLiteral("单据类型")},
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号")},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收金额")},
        {QStringLiteral("SKMONEY"), QStringLiteral("收款金额")},
        {QStringLiteral("BALANCE"), QStringLiteral("余额")},
        {QStringLiteral("BUSBILLCODE"), QStringLiteral("对应送货单")},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额")},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠金额")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要")},
    };
    return list;
}

// Copies field names and rows in their order. Values are matched to fields by position, so neither
// may be reordered alone.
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

TfrmCustomerStatement::TfrmCustomerStatement(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseQueryLeftManager(dm, prompter, parent), m_service(dm)
{
    setObjectName(QStringLiteral("TfrmCustomerStatement"));
    setWindowTitle(QStringLiteral("客户对账单"));
    btnView->setVisible(false);
    btnView->setEnabled(false);

    grid()->setColumns(columns());
    grid()->setColumnWidthHint(QStringLiteral("BILLCODE"), 150);
    grid()->setColumnWidthHint(QStringLiteral("BUSBILLCODE"), 150);
    applyFormats(*model());
    // The opening and closing rows stand out from the movements.
    model()->setRowColour([](const RecordSetModel &rows, int row) {
        // ROWKIND is not a displayed column but is read here, so the statement's rows must keep
        // carrying it.
        const QVariant kind = rows.value(row, QStringLiteral("ROWKIND"));
        if (kind.toInt() == CustomerStatement::Opening ||
            kind.toInt() == CustomerStatement::Closing)
            return QColor(0x1f, 0x4e, 0x9a);
        return QColor();
    });

    buildFilters();
    // Needs cbbPeriod and its entries, so it has to follow buildFilters().
    choosePeriod(QStringLiteral("本月"));
}

TfrmCustomerStatement::~TfrmCustomerStatement() = default;

// Used for the grid's model and again for the export's model, so exported amounts are formatted
// like those on screen.
void TfrmCustomerStatement::applyFormats(RecordSetModel &rows) const
{
    for (const char *field : {"BILLMONEY", "YHMONEY", "YSMONEY", "SKMONEY", "BALANCE"})
        rows.setDecimalFormat(QString::fromLatin1(field), m_dm.session().MoneySet);
}

void TfrmCustomerStatement::buildFilters()
{
    QWidget *sheet = dDate1->parentWidget();

    auto *periodRow = new QHBoxLayout;
    auto *periodLabel = new QLabel(QStringLiteral("期间选择"), sheet);
    cbbPeriod = new ChoiceComboBox(sheet);
    cbbPeriod->setObjectName(QStringLiteral("cbbPeriod"));
    cbbPeriod->addItems(CustomerStatementService::periodEntries());
    periodLabel->setBuddy(cbbPeriod);
    // activated is emitted for a choice by the user, not for an index set from code, so
    // choosePeriod() can select an entry without calling itself again.
    connect(cbbPeriod, &QComboBox::activated, this,
            [this](int index) { choosePeriod(cbbPeriod->itemText(index)); });
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(cbbPeriod, 1);
    filterLayout()->addLayout(periodRow);
    // Dates typed by hand make the period a custom one.
    const auto custom = [this] {
        // The flag tells a date set by choosePeriod() from one the user edits. Without it, picking
        // "本月" would change the dates and the box would jump to "自定义".
        if (!m_settingPeriod)
            cbbPeriod->setCurrentText(QStringLiteral("自定义"));
    };
    connect(dDate1, &QDateEdit::dateChanged, this, custom);
    connect(dDate2, &QDateEdit::dateChanged, this, custom);

    auto *filters = new QGridLayout;
    btnUnit = new QCheckBox(QStringLiteral("客户名称"), sheet);
    btnUnit->setObjectName(QStringLiteral("btnUnit"));
    cbbUnit = new PickerComboBox(false, sheet);
    cbbUnit->setObjectName(QStringLiteral("cbbUnit"));
    cbbUnit->setEnabled(false);
    cbbUnit->setToolTip(QStringLiteral("不选客户时，列出本期有往来的全部客户"));
    cbbUnit->setPicker([this] { return pickCustomer(); });
    // Unticking disables the box but leaves its text, so ticking it again restores the earlier
    // customer. currentFilter() ignores the text meanwhile.
    connect(btnUnit, &QCheckBox::toggled, cbbUnit, &QWidget::setEnabled);
    filters->addWidget(btnUnit, 0, 0);
    filters->addWidget(cbbUnit, 0, 1);
    filters->setColumnStretch(1, 1);
    filterLayout()->addLayout(filters);

    btnSettled = new QCheckBox(QStringLiteral("包含已结清单据"), sheet);
    btnSettled->setObjectName(QStringLiteral("btnSettled"));
    // Ticked before the signal is connected below; the other way round, the statement would
    // already run during construction.
    btnSettled->setChecked(true);
    btnSettled->setToolTip(
        QStringLiteral("不包含时，已结清的送货单及其收款不列入对账单，也不计入余额"));
    connect(btnSettled, &QCheckBox::toggled, this, [this] { RefreshRecord(); });
    filterLayout()->addWidget(btnSettled);

    auto *note = new QLabel(QStringLiteral("提醒：只统计已审核的送货单和收款单；"
                                           "期初余额为期间之前的应收款减去已收款"),
                            sheet);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #b03030;"));
    filterLayout()->addWidget(note);
}

// Returns the customer as code, ")" and name, for example "K01)North Shop", the form
// currentFilter() takes apart again. A cancelled dialog or a database error yields nothing, and
// the box keeps its text.
std::optional<QString> TfrmCustomerStatement::pickCustomer()
{
    try {
        TfrmSelectCustom dialog(m_dm, m_prompter, this);
        m_prompter.runDialog(dialog);
        if (dialog.FIsSelect)
            return dialog.text(QStringLiteral("CUSCODE")).trimmed() + QStringLiteral(")") +
                   dialog.text(QStringLiteral("CUSNAME"));
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
    return std::nullopt;
}

// An entry for which periodOf() gives no range leaves the dates alone. The statement is not rerun,
// so the caller or the user has to refresh.
void TfrmCustomerStatement::choosePeriod(const QString &entry)
{
    if (const auto range = CustomerStatementService::periodOf(entry, m_dm.today())) {
        // setPeriod() can change both dates and so raise dateChanged twice; the flag has to cover
        // the whole call.
        m_settingPeriod = true;
        setPeriod(range->first, range->second);
        m_settingPeriod = false;
    }
    // Differs when the period is chosen from code, as in the constructor; after a choice by the
    // user the box already shows the entry.
    if (cbbPeriod->currentText() != entry)
        cbbPeriod->setCurrentIndex(cbbPeriod->findText(entry));
}

void TfrmCustomerStatement::showCustomer(const QString &cusCode, const QString &cusName)
{
    // Built in the same form as a picked customer, because currentFilter() reads the code back out
    // of this text.
    cbbUnit->setText(cusCode.trimmed() + QStringLiteral(")") + cusName);
    btnUnit->setChecked(true);
    // Before the window is first shown its opening runs the statement.
    if (isVisible())
        RefreshRecord();
}

CustomerStatementFilter TfrmCustomerStatement::currentFilter() const
{
    CustomerStatementFilter f;
    f.begin = beginDate();
    f.end = endDate();
    // From "K01)North Shop" the part before ")" gives the code K01. If the box is ticked but
    // blank, cusCode stays unset, just as when it is unticked, and the statement is not limited to
    // one customer.
    if (btnUnit->isChecked() && !cbbUnit->text().trimmed().isEmpty())
        f.cusCode = TextBefore(cbbUnit->text().trimmed(), QStringLiteral(")")).trimmed();
    f.includeSettled = btnSettled->isChecked();
    return f;
}

void TfrmCustomerStatement::RefreshRecord()
{
    WaitScope wait(m_prompter);
    try {
        // The filter is stored after the run has succeeded. If the run throws, m_statement and
        // m_filter both keep their old values and still belong together.
        const CustomerStatementFilter filter = currentFilter();
        m_statement = m_service.run(filter);
        m_filter = filter;
        // Pages are cut from m_statement, so turning a page does not run the service again. The
        // callback captures this and reads the member when called.
        openPages([this](RecordSetModel &rows, int pageIndex, int pageSize) {
            rows.load(m_statement.rows.page(pageIndex, pageSize));
            // Selecting the first row gives PrintRecord() a customer at once; an empty page has no
            // row to select.
            if (rows.rowCount() > 0)
                grid()->setCurrentRow(0);
        });
    } catch (const AppError &e) {
        m_prompter.ShowError(ErrorPrefix + e.fullText(), QStringLiteral("错误提示"));
    } catch (const std::exception &e) {
        m_prompter.ShowError(ErrorPrefix + QString::fromLocal8Bit(e.what()),
                             QStringLiteral("错误提示"));
    }
}

void TfrmCustomerStatement::FormShow()
{
    TfrmBaseQueryLeftManager::FormShow();
    try {
        // RefreshRecord() reports its own errors and returns normally, so the grid layout and the
        // permissions are still applied after a failed run.
        RefreshRecord();
        GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), grid());
        Permissions::ModuleIfTrue(m_dm, QStringLiteral("mmCusStatement"), this);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("初始化失败。") + e.fullText(),
                             QStringLiteral("错误提示"));
    }
}

void TfrmCustomerStatement::PrintRecord()
{
    const int row = grid()->currentRow();
    const QString cusCode = model()->text(row, QStringLiteral("CUSCODE"));
    // The current row decides whose statement is printed. Without an account for its code in the
    // statement there is only a warning, and no report is opened.
    if (!m_statement.account(cusCode)) {
        m_prompter.ShowWarning(QStringLiteral("没有数据可打印。"));
        return;
    }
    try {
        m_service.ensureTemplates();
        // Takes the dates of the last run, not those in the panel, so the printed period matches
        // the figures even if the user has since changed the dates.
        const ReportDataSet header = toReportData(CustomerStatementService::printHeader(
            m_statement, cusCode, m_filter.begin, m_filter.end));
        const ReportDataSet rows =
            toReportData(CustomerStatementService::printRows(m_statement, cusCode));
        TfrmBillReport report(m_dm, m_prompter, this);
        report.FBeginDate = m_filter.begin;
        report.FEndDate = m_filter.end;
        report.ShowReport(btCustomerStatement, header, 0, rows);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
    }
}

void TfrmCustomerStatement::ToExcel(DataGrid *shown, const QString &sheetName)
{
    // If the loaded page already holds every row, the visible grid is exported directly. With 1200
    // rows and 500 of them loaded, the test fails and the whole statement goes through a temporary
    // grid.
    if (m_statement.rows.rows.size() <= model()->rowCount()) {
        TfrmBaseQueryLeftManager::ToExcel(shown, sheetName);
        return;
    }
    // The statement is exported whole, with the columns as the user arranged them.
    RecordSetModel all;
    applyFormats(all);
    all.load(m_statement.rows);
    // Declared after its model and therefore destroyed before it, so the grid does not outlive the
    // rows it points to.
    DataGrid whole;
    whole.setModel(&all);
    whole.setColumns(columns());
    // Applied on top of the standard columns, to carry over the user's arrangement from the
    // visible grid.
    whole.applyColumns(shown->columns());
    TfrmBaseQueryLeftManager::ToExcel(&whole, sheetName);
}
