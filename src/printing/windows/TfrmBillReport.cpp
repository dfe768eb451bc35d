/*
 * Runs the print window: it lists the templates of one kind and previews, prints or designs the
 * chosen one with the data handed in. A caller enters through ShowReport or ShowBatchReport, which
 * first fill the master rows, the detail rows and the template list and open the window only when
 * that worked. The run buttons then go through runReport and runMode, which read the template's
 * bytes, build the ReportInput, prepare a document and pass it to m_platform. After a real print
 * afterPrinting marks delivery notes as printed. Other buttons edit the template rows through
 * m_service and then update or reload the list. Helpers throw AppError, and the slots turn it into
 * a message.
 */
#include "TfrmBillReport.h"

#include "AppError.h"
#include "ChineseCapitals.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "DeliveryBillService.h"
#include "PrintDialogPageSize.h"
#include "PrinterCalibration.h"
#include "PrinterCalibrationDialog.h"
#include "PrinterComboBox.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "ReportDataSetBuilder.h"
#include "ReportDesignerDialog.h"
#include "ReportEngine.h"
#include "ReportFieldCaptions.h"
#include "ReportPreviewDialog.h"
#include "ReportPrinter.h"
#include "ReportStoreService.h"
#include "ReportTemplate.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmImPortReport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString NoRecord = QStringLiteral("没有报表记录");
const QString ChooseReport = QStringLiteral("请选择报表");
const QString TemplateFilter = QStringLiteral("报表格式文件 (*.fr3)");

// A number handed to a template function: exact amounts are rounded to cents before they become
// a double, so the capitals agree with the amount printed beside them.
double realOf(const QVariant &value)
{
    // Decimal is no built-in QVariant type, so it is recognised by its meta type and converted
    // through its text. An exact 12.344 becomes 12.34 here. Other values take QVariant's own
    // conversion, which yields 0 for a missing argument.
    if (value.metaType().id() == qMetaTypeId<Decimal>())
        return value.value<Decimal>().rounded(2).toString().toDouble();
    return value.toDouble();
}

int integerOf(const QVariant &value)
{
    // The decimals must go before the text is converted: QString::toInt refuses a text with a
    // decimal point and returns 0.
    if (value.metaType().id() == qMetaTypeId<Decimal>())
        return value.value<Decimal>().rounded(0).toString().toInt();
    return value.toInt();
}

// Throws instead of returning empty bytes, so a file that cannot be opened is not mistaken for an
// empty template and stored.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取文件：") + QDir::toNativeSeparators(path),
                       file.errorString());
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Truncate drops the old content, so a shorter template leaves no tail of a longer one behind.
    // A write that takes fewer bytes than given counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw AppError(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(path),
                       file.errorString());
}

// Turns the optional result of fromXml into an exception, so callers can rely on having a
// template. Import calls it just for that exception and drops the result.
ReportTemplate parseTemplate(const QByteArray &xml)
{
    QString error;
    std::optional<ReportTemplate> tpl = ReportTemplate::fromXml(xml, &error);
    if (!tpl)
        throw AppError(error);
    return *tpl;
}

} // namespace

TfrmBillReport::TfrmBillReport(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter),
      m_service(std::make_unique<ReportStoreService>(dm))
{
    setObjectName(QStringLiteral("TfrmBillReport"));
    setWindowTitle(QStringLiteral("送货单报表管理"));
    resize(640, 440);

    // The rest of the class reaches the printer list, the preview, the print job and the designer
    // through these four functions of m_platform.
    m_platform.printerNames = [] { return QPrinterInfo::availablePrinterNames(); };
    // Returns whether the preview printed, which runMode needs before it marks notes. The printer
    // box is created further down, but the lambda reads it only when a preview opens. Dialog and
    // flag are locals, so runDialog has to return only after the dialog has closed.
    m_platform.preview = [this](const ReportDocument &document) {
        ReportPreviewDialog preview(document, m_prompter, this);
        preview.setSettingsFile(m_dm.settings().filePath());
        preview.setPrinterName(cbbPrinter->currentText());
        bool printed = false;
        connect(&preview, &ReportPreviewDialog::printed, this, [&printed] { printed = true; });
        m_prompter.runDialog(preview);
        return printed;
    };
    m_platform.print = [](const ReportDocument &document, QPrinter &printer, QPointF offsetMm) {
        ReportPrinter::print(document, printer, offsetMm);
    };
    m_platform.design = [this](const QString &path, const ReportInput &sample) {
        ReportDesignerDialog designer(path, sample, m_prompter, this);
        m_prompter.runDialog(designer);
    };

    m_model = new RecordSetModel(this);
    m_model->setFieldTitle(QStringLiteral("ORDERNO"), QStringLiteral("序号"));
    m_model->setFieldTitle(QStringLiteral("REPORTNAME"), QStringLiteral("报表格式"));
    m_model->setFieldTitle(QStringLiteral("ISVISIBLE"), QStringLiteral("状态"));
    m_model->setFieldFormat(QStringLiteral("ISVISIBLE"), [](const QVariant &v) {
        return v.toBool() ? QStringLiteral("显示") : QStringLiteral("隐藏");
    });
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_model);
    m_grid->setColumns({{QStringLiteral("ORDERNO"), QStringLiteral("序号")},
                        {QStringLiteral("REPORTNAME"), QStringLiteral("报表格式")},
                        {QStringLiteral("ISVISIBLE"), QStringLiteral("状态")}});
    m_grid->setEmptyText(QStringLiteral("无格式数据"));
    // A double click goes the same way as 打印预览, with the same checks in runReport.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runReport(RunMode::Preview); });

    btnYes = addButton(QStringLiteral("btnYes"), QStringLiteral("打印预览"));
    btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("直接打印"));
    btnDes = addButton(QStringLiteral("btnDes"), QStringLiteral("修改格式"));
    // One slot serves all three and tells them apart by object name, so a changed name here needs
    // the same change in runButtonClicked.
    for (QPushButton *run : {btnYes, btnPrint, btnDes})
        connect(run, &QPushButton::clicked, this, &TfrmBillReport::runButtonClicked);
    btnEditName = addButton(QStringLiteral("btnEditName"), QStringLiteral("更改名称"));
    btnEditSN = addButton(QStringLiteral("btnEditSN"), QStringLiteral("更改序号"));
    btnHi = addButton(QStringLiteral("btnHi"), QStringLiteral("隐藏该格式"));
    btnShow = addButton(QStringLiteral("btnShow"), QStringLiteral("显示该格式"));
    btnDel = addButton(QStringLiteral("btnDel"), QStringLiteral("删除格式"));
    btnOutFR = addButton(QStringLiteral("btnOutFR"), QStringLiteral("导出格式"));
    btnInFR = addButton(QStringLiteral("btnInFR"), QStringLiteral("导入格式"));
    connect(btnEditName, &QPushButton::clicked, this, &TfrmBillReport::editName);
    connect(btnEditSN, &QPushButton::clicked, this, &TfrmBillReport::editOrderNo);
    connect(btnHi, &QPushButton::clicked, this, &TfrmBillReport::hideTemplate);
    connect(btnShow, &QPushButton::clicked, this, &TfrmBillReport::showTemplate);
    connect(btnDel, &QPushButton::clicked, this, &TfrmBillReport::deleteTemplate);
    connect(btnOutFR, &QPushButton::clicked, this, &TfrmBillReport::exportTemplate);
    connect(btnInFR, &QPushButton::clicked, this, &TfrmBillReport::importTemplate);

    Settings &settings = m_dm.settings();
    cbbPrinter = new PrinterComboBox(this);
    cbbPrinter->setObjectName(QStringLiteral("cbbPrinter"));
    cbbPrinter->setMinimumWidth(220);
    // The saved name goes in silently: setShownText blocks signals and printerChanged is connected
    // only afterwards, so opening the window does not write the setting back.
    cbbPrinter->setShownText(settings.readString(Settings::Key::Printer));
    connect(cbbPrinter, &PrinterComboBox::aboutToDropDown, this, &TfrmBillReport::refillPrinters);
    connect(cbbPrinter, &QComboBox::currentTextChanged, this, &TfrmBillReport::printerChanged);
    auto *printerLabel = new QLabel(QStringLiteral("当前打印机"), this);
    printerLabel->setBuddy(cbbPrinter);
    // Pre-printed continuous forms line up only when this workstation's printer offset is set.
    auto *btnOffset = addButton(QStringLiteral("btnOffset"), QStringLiteral("打印位置校准"));
    // Printer and paper are read at each click, so the calibration opens on what is chosen at that
    // moment.
    connect(btnOffset, &QPushButton::clicked, this, [this] {
        PrinterCalibrationDialog dialog(m_dm.settings().filePath(), m_prompter,
                                        cbbPrinter->currentText().trimmed(), currentPaperMm(),
                                        this);
        m_prompter.runDialog(dialog);
    });

    // Only a stored 1 keeps the window open after a run; another number, such as 2, counts as 0.
    printfclosefrm = settings.readInteger(Settings::Key::printfClosefrm) == 1 ? 1 : 0;
    btnCloseFrm = new QCheckBox(QStringLiteral("打印不关闭本窗口"), this);
    btnCloseFrm->setObjectName(QStringLiteral("btnCloseFrm"));
    btnCloseFrm->setChecked(printfclosefrm == 1);
    // clicked, unlike toggled, is not emitted by setChecked, so restoring the saved state runs no
    // slot and writes nothing.
    connect(btnCloseFrm, &QCheckBox::clicked, this, &TfrmBillReport::closeFrmToggled);
    btnState = new QCheckBox(QStringLiteral("显示隐藏报表"), this);
    btnState->setObjectName(QStringLiteral("btnState"));
    btnState->setChecked(settings.readInteger(Settings::Key::reportsstate) == 1);
    connect(btnState, &QCheckBox::clicked, this, &TfrmBillReport::stateToggled);

    // The run buttons on top, the template commands below them, beside the list.
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnYes, btnPrint, btnDes})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    for (QPushButton *b : {btnEditName, btnEditSN, btnHi, btnShow, btnDel, btnOutFR, btnInFR})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_grid, 1);
    top->addLayout(buttons);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(printerLabel);
    bottom->addWidget(cbbPrinter, 1);
    bottom->addWidget(btnOffset);
    bottom->addSpacing(12);
    bottom->addWidget(btnCloseFrm);
    bottom->addWidget(btnState);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

// The destructor stands here because deleting the owned ReportStoreService needs its complete
// type, which this file includes.
TfrmBillReport::~TfrmBillReport() = default;

// Prepares a report whose master is a list of rows, with currentRow as the current record. Only
// for btSXCH are the detail lines queried, by sBillCode; for the other kinds the list is its own
// detail. False means that the user has already seen the error.
bool TfrmBillReport::prepareReport(TBillType BillType, const QString &sBillCode,
                                   const ReportDataSet &listRows, int currentRow)
{
    // The kind has to be set before the list is loaded, because LoadReportList selects the
    // templates by it.
    MyBillType = BillType;
    if (!loadListShowingError(QStringLiteral("载入报表数据出错：")))
        return false;
    m_master = listRows;
    m_masterRow = currentRow;
    if (BillType == btSXCH) {
        // Lines print in the order they were stored.
        try {
            QSqlQuery lines = DeliveryBillService(m_dm).linesQuery(sBillCode.trimmed());
            m_detail = ReportDataSetBuilder::fromQuery(lines);
        } catch (const AppError &e) {
            m_prompter.ShowError(QStringLiteral("载入报表数据出错：") + e.fullText());
            return false;
        }
    } else {
        m_detail = listRows;
    }
    return true;
}

// For callers that have both data sets ready: nothing but the template list is read from the
// database.
bool TfrmBillReport::prepareReport(TBillType BillType, const ReportDataSet &fdMaster, int masterRow,
                                   const ReportDataSet &fdDetail)
{
    MyBillType = BillType;
    if (!loadListShowingError(QStringLiteral("载入报表数据出错：")))
        return false;
    m_master = fdMaster;
    m_masterRow = masterRow;
    m_detail = fdDetail;
    return true;
}

// Collects one detail set for each note to print. m_batchRows and m_batchDetails run in parallel:
// entry i of both belongs to the same note, and prepareDocument relies on it.
bool TfrmBillReport::prepareBatch(const ReportDataSet &listRows, const QList<int> &rows)
{
    MyBillType = btSXCH;
    if (!loadListShowingError(QStringLiteral("载入报表数据出错：")))
        return false;
    m_master = listRows;
    m_batchRows.clear();
    m_batchDetails.clear();
    const int column = listRows.fieldIndex(QStringLiteral("BILLCODE"));
    try {
        DeliveryBillService bills(m_dm);
        for (const int row : rows) {
            // Rows outside the list are skipped: with 3 rows, the request 0, 3, 2 leaves the batch
            // 0, 2. Without a BILLCODE column nothing is collected and the warning below appears.
            // afterPrinting can therefore index the master by these rows without checking again.
            if (column < 0 || row < 0 || row >= listRows.rowCount())
                continue;
            const QString code = listRows.rows.at(row).value(column).toString().trimmed();
            QSqlQuery lines = bills.linesQuery(code);
            m_batchDetails.append(ReportDataSetBuilder::fromQuery(lines));
            // The row is added only after its lines were read, so a failing query cannot leave a
            // row without its detail.
            m_batchRows.append(row);
        }
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("载入报表数据出错：") + e.fullText());
        return false;
    }
    if (m_batchRows.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("没有数据可打印。"));
        return false;
    }
    // The first note becomes the current record, so that reportInput gives the designer a sample
    // in batch mode too.
    m_masterRow = m_batchRows.first();
    m_detail = m_batchDetails.first();
    setWindowTitle(QStringLiteral("送货单报表管理 - 批量打印 %1 张送货单").arg(m_batchRows.size()));
    return true;
}

// The whole list is converted, not just the chosen rows, because the numbers in `rows` are
// positions in it.
void TfrmBillReport::ShowBatchReport(const RecordSetModel &list, const QList<int> &rows)
{
    if (prepareBatch(ReportDataSetBuilder::fromModel(list), rows))
        m_prompter.runDialog(*this);
}

// A failed preparation has shown its own message, so the window then does not open at all.
void TfrmBillReport::ShowReport(TBillType BillType, const QString &sBillCode,
                                const ReportDataSet &listRows, int currentRow)
{
    if (prepareReport(BillType, sBillCode, listRows, currentRow))
        m_prompter.runDialog(*this);
}

void TfrmBillReport::ShowReport(TBillType BillType, const QString &sBillCode,
                                const RecordSetModel &list, int currentRow)
{
    ShowReport(BillType, sBillCode, ReportDataSetBuilder::fromModel(list), currentRow);
}

void TfrmBillReport::ShowReport(TBillType BillType, const ReportDataSet &fdMaster, int masterRow,
                                const ReportDataSet &fdDetail)
{
    if (prepareReport(BillType, fdMaster, masterRow, fdDetail))
        m_prompter.runDialog(*this);
}

// Lets AppError pass to the caller, which words the message. MyBillType and the state of btnState
// decide what is listed, so both must be set before the call.
void TfrmBillReport::LoadReportList()
{
    {
        // The inner block ends the WaitScope as soon as the list is read, and also when loadList
        // throws.
        WaitScope wait(m_prompter);
        m_service->loadList(*m_model, btnState->isChecked(), MyBillType);
    }
    // Long template names get the room; number and state stay narrow.
    QHeaderView *header = m_grid->view()->horizontalHeader();
    // With a stretched last section the state column would compete with the name column for the
    // free width.
    header->setStretchLastSection(false);
    const int name = m_model->fieldIndex(QStringLiteral("REPORTNAME"));
    for (int column = 0; column < m_model->columnCount(); ++column) {
        header->setSectionResizeMode(column, column == name ? QHeaderView::Stretch
                                                            : QHeaderView::Interactive);
        if (column != name)
            header->resizeSection(column, 64);
    }
}

// For callers outside a try block: it shows the error itself and reports it as false. The prefix
// tells the user which action failed.
bool TfrmBillReport::loadListShowingError(const QString &prefix)
{
    try {
        LoadReportList();
        return true;
    } catch (const AppError &e) {
        m_prompter.ShowError(prefix + e.fullText());
        return false;
    }
}

// Rows can move or vanish with a reload, so the row is found again by name, not by its old
// position. When the name is not in the list, no row is selected here.
void TfrmBillReport::reloadKeepingRow(const QString &name)
{
    LoadReportList();
    const int row = m_model->findRow(QStringLiteral("REPORTNAME"), name);
    if (row >= 0)
        m_grid->setCurrentRow(row);
}

ReportInput TfrmBillReport::reportInput() const
{
    return reportInputFor(m_masterRow, m_detail);
}

// Builds everything a template can refer to for one record: both data sets with captions, the
// variables and the functions. Row and detail are parameters because a batch calls this once for
// each note, while the master rows are shared.
ReportInput TfrmBillReport::reportInputFor(int masterRow, const ReportDataSet &detail) const
{
    ReportInput input;
    input.master = m_master;
    input.masterCurrentRow = masterRow;
    input.detail = detail;
    // The designer shows each column with the caption the user knows it by.
    QStringList masterTables;
    QStringList detailTables;
    // Kinds other than these two leave both table lists empty, so their columns get the system's
    // captions only.
    if (MyBillType == btSXCH) {
        masterTables = {QStringLiteral("BUSBILL")};
        detailTables = {QStringLiteral("BUSBILL_2")};
    } else if (MyBillType == btSXSK) {
        masterTables = detailTables = {QStringLiteral("SKFKBILL")};
    }
    const QList<FieldCaption> &userCaptions = m_dm.session().fieldCaptions;
    input.master.captions =
        ReportFieldCaptions::forFields(input.master.fields, masterTables, userCaptions);
    input.detail.captions =
        ReportFieldCaptions::forFields(input.detail.fields, detailTables, userCaptions);

    const QString user = QStringLiteral(" 用户变量");
    // SumRow is 10 whatever the data. RecordCount counts the detail rows passed in, so in a batch
    // a note of 7 lines gets 7, not the total of all notes.
    input.variables << ReportVariable{user, QStringLiteral("SumRow"), 10}
                    << ReportVariable{user, QStringLiteral("RecordCount"), detail.rowCount()}
                    << ReportVariable{user, QStringLiteral("dBeginDate"), QVariant(FBeginDate)}
                    << ReportVariable{user, QStringLiteral("dEndDate"), QVariant(FEndDate)};
    // The engine takes typed values: company texts go in as they are, quotes included.
    const Session &s = m_dm.session();
    const QString company = QStringLiteral(" 公司信息");
    const QList<QPair<QString, QString>> companyValues = {
        {QStringLiteral("CompanyName"), s.CompanyName},
        {QStringLiteral("CompanyPhone"), s.CompanyPhone},
        {QStringLiteral("CompanyFax"), s.CompanyFax},
        {QStringLiteral("CompanyMan"), s.CompanyMan},
        {QStringLiteral("CompanyEmail"), s.CompanyEmail},
        {QStringLiteral("CompanyAddress"), s.CompanyAddr},
        {QStringLiteral("CompanyURL"), s.CompanyURL},
        {QStringLiteral("ComPanyYB"), s.CompanyYB},
        {QStringLiteral("CompanyNote"), s.CompanyNote}};
    for (const auto &[name, value] : companyValues)
        input.variables << ReportVariable{company, name, value};

    // args.value(0) yields an invalid QVariant when the template passes no argument, and realOf
    // makes 0 of it; at() would require the argument to exist. The functions capture nothing, so
    // they do not depend on this window.
    input.functions.insert(QStringLiteral("SmallToBig"), [](const QVariantList &args) {
        return QVariant(SmallToBig(realOf(args.value(0))));
    });
    input.functions.insert(QStringLiteral("SmallToBig2"), [](const QVariantList &args) {
        return QVariant(SmallToBig2(realOf(args.value(0)), integerOf(args.value(1))));
    });
    return input;
}

// Gives -1 while the list is closed, the same sign as for no selected row, so one test in
// hasCurrentRow covers both.
int TfrmBillReport::currentRow() const
{
    if (!m_model->isOpen())
        return -1;
    return m_grid->currentRow();
}

// The text is not trimmed here: runMode looks the template up by it as listed and trims it only
// for the document's title.
QString TfrmBillReport::currentName() const
{
    return m_model->text(currentRow(), QStringLiteral("REPORTNAME"));
}

QSizeF TfrmBillReport::currentPaperMm() const
{
    // The calibration window starts on the paper of the chosen template; a template that no
    // longer loads leaves the choice to the user.
    const QString name = currentName().trimmed();
    // A default QSizeF is invalid (-1 by -1) and stands for "paper unknown" in all the returns of
    // this function, a failed read included. Opening the calibration therefore shows no error
    // about the template.
    if (name.isEmpty())
        return {};
    try {
        const std::optional<QByteArray> xml = m_service->templateData(name);
        if (!xml)
            return {};
        const std::optional<ReportTemplate> tpl = ReportTemplate::fromXml(*xml, nullptr);
        return tpl ? QSizeF(tpl->page.width, tpl->page.height) : QSizeF();
    } catch (const AppError &) {
        return {};
    }
}

// Tells the user itself when there is no row, so callers simply return on false.
bool TfrmBillReport::hasCurrentRow()
{
    if (currentRow() >= 0)
        return true;
    m_prompter.ShowInfo(NoRecord);
    return false;
}

void TfrmBillReport::runButtonClicked()
{
    // sender() is null when the slot is called directly and not by a signal; the name is then
    // empty and nothing runs.
    const QString name = sender() ? sender()->objectName().toLower() : QString();
    if (name == QLatin1String("btnyes"))
        runReport(RunMode::Preview);
    else if (name == QLatin1String("btnprint"))
        runReport(RunMode::Print);
    else if (name == QLatin1String("btndes"))
        runReport(RunMode::Design);
}

void TfrmBillReport::runReport(RunMode mode)
{
    // Both checks return before the closing step below, so the window stays open when no template
    // is chosen.
    if (!hasCurrentRow())
        return;
    if (currentName().isEmpty()) {
        m_prompter.ShowInfo(ChooseReport);
        return;
    }
    try {
        runMode(mode);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("错误信息：") + e.fullText());
    }
    // Reached after each run that was started, design and failed runs included: the message comes
    // first, then the window closes unless the user chose to keep it open.
    if (printfclosefrm != 1)
        close();
}

void TfrmBillReport::runMode(RunMode mode)
{
    // The bytes are read again for each run, so a change stored since the list was loaded takes
    // effect. The row may also be gone by now although the list still shows it.
    const std::optional<QByteArray> xml = m_service->templateData(currentName());
    if (!xml)
        throw AppError(QStringLiteral("报表格式已不存在：") + currentName());
    ReportTemplate tpl = parseTemplate(*xml);
    // A PDF saved from the preview is titled with the name the user knows the template by.
    tpl.name = currentName().trimmed();
    const ReportInput input = reportInput();
    // The designer opens a template that does not prepare (a mistyped expression, say), or it
    // could never be repaired.
    if (mode == RunMode::Design)
        return designReport(*xml, input);
    const ReportDocument document = prepareDocument(tpl);
    // Both branches say whether something was printed. Closing the preview without printing, or
    // cancelling the print dialog, leaves the notes unmarked.
    if (mode == RunMode::Preview ? m_platform.preview(document) : printReport(document))
        afterPrinting();
}

ReportDocument TfrmBillReport::prepareDocument(const ReportTemplate &tpl) const
{
    // An empty m_batchRows is the sign of a single report; afterPrinting makes the same
    // distinction.
    if (m_batchRows.isEmpty())
        return ReportEngine::prepare(tpl, reportInput());
    // Each note is laid out on its own (its page numbers, totals and padding), then all go
    // to the printer as one job in list order.
    QVector<ReportDocument> notes;
    for (int i = 0; i < m_batchRows.size(); ++i)
        notes.append(
            ReportEngine::prepare(tpl, reportInputFor(m_batchRows.at(i), m_batchDetails.at(i))));
    return ReportEngine::join(notes);
}

// Returns false when the user has to choose or cancels, true once the job was handed over. A
// printing failure leaves as AppError and is shown by runReport, so the notes are not marked.
bool TfrmBillReport::printReport(const ReportDocument &document)
{
    const QString printerName = cbbPrinter->currentText().trimmed();
    if (printerName.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择打印机。"));
        // Dropping the list also refills it, through aboutToDropDown and refillPrinters.
        cbbPrinter->showPopup();
        return false;
    }
    // The queues are read anew for each print, since they can change while the window is open.
    // Refilling the box keeps the shown name, even if it is not among them.
    const QStringList installed = m_platform.printerNames();
    cbbPrinter->setPrinterNames(installed);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    // A printer that is no longer installed is chosen again in the print dialog.
    if (!installed.contains(printerName)) {
        // The page layout goes in before the dialog is built, so the dialog starts from the
        // template's paper and not from the printer's default.
        printer.setFullPage(true);
        ReportEngine::applyPageLayout(document, 0, printer);
        QPrintDialog dialog(&printer, this);
        PrintDialogPageSize::keep(dialog, document.pageSizeMm(0));
        if (m_prompter.runDialog(dialog) != QDialog::Accepted)
            return false;
    }
    // The offset is looked up by the name now set in the printer, because the dialog may have
    // replaced the one from the box. Asked any earlier, it would be the offset of the wrong
    // device. Page 0 gives the paper size for the whole job.
    const QPointF offset = PrinterCalibration(m_dm.settings().filePath())
                               .offsetMm(printer.printerName(), document.pageSizeMm(0));
    m_platform.print(document, printer, offset);
    return true;
}

// The designer works on a file, so the stored bytes go out to temp.fr3, are edited there and are
// read back. The original XML is written, not a template rebuilt from the parsed form, so nothing
// is altered before the user edits.
void TfrmBillReport::designReport(const QByteArray &xml, const ReportInput &input)
{
    const QString folder = m_dm.session().AppPath + QStringLiteral("Reports/");
    // mkpath also succeeds when the folder already exists; a folder that cannot be made shows up
    // as an error of writeFile.
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("temp.fr3");
    writeFile(path, xml);
    m_platform.design(path, input);
    const QString name = currentName();
    // Whatever the file holds when the designer closes is stored, saved changes or not.
    m_service->saveDesign(name, readFile(path));
    // The reload comes after the save and uses the name taken before it, since reloading replaces
    // the rows currentName reads from.
    reloadKeepingRow(name);
}

// Called only after a real print. It marks delivery notes in the database and emits billPrinted
// for them; other kinds have nothing to mark.
void TfrmBillReport::afterPrinting()
{
    if (!m_batchRows.isEmpty()) {
        const int column = m_master.fieldIndex(QStringLiteral("BILLCODE"));
        QStringList codes;
        for (const int row : std::as_const(m_batchRows))
            codes << m_master.rows.at(row).value(column).toString().trimmed();
        try {
            // One job printed them all: all are marked, in one transaction.
            DeliveryBillService(m_dm).markPrinted(codes);
            for (const QString &code : std::as_const(codes))
                Q_EMIT billPrinted(code);
        } catch (const AppError &) {
            // Marking a bill printed never bothers the user.
        }
        return;
    }
    // A single report may come without a valid current row, so here the row, the column and the
    // code are checked one by one.
    if (MyBillType != btSXCH || m_masterRow < 0 || m_masterRow >= m_master.rowCount())
        return;
    const int column = m_master.fieldIndex(QStringLiteral("BILLCODE"));
    if (column < 0)
        return;
    const QString code = m_master.rows[m_masterRow].value(column).toString().trimmed();
    if (code.isEmpty())
        return;
    try {
        // The signal depends on the result of markPrinted: on false nothing is announced.
        if (DeliveryBillService(m_dm).markPrinted(code))
            Q_EMIT billPrinted(code);
    } catch (const AppError &) {
        // Marking a bill printed never bothers the user.
    }
}

// Copies a change already stored in the database into the loaded row. This spares a reload, which
// could move the selection. Call it after the service: if that throws, the list keeps showing the
// stored value.
void TfrmBillReport::setPosted(const QString &field, const QVariant &value)
{
    m_model->setValue(currentRow(), field, value);
}

void TfrmBillReport::editName()
{
    if (!hasCurrentRow())
        return;
    const QString name = currentName();
    if (name.isEmpty()) {
        m_prompter.ShowInfo(ChooseReport);
        return;
    }
    const QString answer =
        m_prompter
            .inputText(QStringLiteral("更改名称"), QStringLiteral("请输入报表名称："), false, name)
            .trimmed();
    // An empty or unchanged answer ends here without touching the database.
    if (answer.isEmpty() || answer == name)
        return;
    try {
        m_service->rename(name, answer);
        setPosted(QStringLiteral("REPORTNAME"), answer);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("更改失败：") + e.fullText());
    }
}

void TfrmBillReport::editOrderNo()
{
    if (!hasCurrentRow())
        return;
    const QString answer =
        m_prompter.inputText(QStringLiteral("更改序号"), QStringLiteral("请输入序号数字："), false)
            .trimmed();
    if (answer.isEmpty())
        return;
    bool ok = false;
    // toInt takes whole numbers only: 12 and -3 pass, 1.5 and 12a are refused.
    const int orderNo = answer.toInt(&ok);
    if (!ok) {
        m_prompter.ShowInfo(QStringLiteral("不是合法的数字，请输入数字。"));
        return;
    }
    const QVariant current = m_model->value(currentRow(), QStringLiteral("ORDERNO"));
    // The null test matters for 0: a missing number also converts to 0, and without the test an
    // entered 0 would look unchanged and not be stored.
    if (!current.isNull() && current.toInt() == orderNo)
        return;
    try {
        m_service->setOrderNo(currentName(), orderNo);
        // The list is sorted again only when it is next loaded.
        setPosted(QStringLiteral("ORDERNO"), orderNo);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("修改失败：") + e.fullText());
    }
}

void TfrmBillReport::hideTemplate()
{
    setTemplateVisible(false);
}

void TfrmBillReport::showTemplate()
{
    setTemplateVisible(true);
}

// Shared by both buttons. The row is updated in place, so the user can undo the choice at once
// with the other button.
void TfrmBillReport::setTemplateVisible(bool visible)
{
    if (!hasCurrentRow())
        return;
    try {
        m_service->setVisible(currentName(), visible);
        // A hidden template stays in the list until it is next loaded.
        setPosted(QStringLiteral("ISVISIBLE"), visible);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("修改失败：") + e.fullText());
    }
}

void TfrmBillReport::deleteTemplate()
{
    if (!hasCurrentRow())
        return;
    const QString name = currentName();
    if (name.isEmpty()) {
        m_prompter.ShowInfo(ChooseReport);
        return;
    }
    if (!m_prompter.AskYesNo(QStringLiteral("是否要删除？")))
        return;
    try {
        // The kind is taken from the row itself, because remove deletes only where name and kind
        // both match.
        const int kind = m_model->value(currentRow(), QStringLiteral("TYPE")).toInt();
        m_service->remove(name, TBillType(kind));
        // A plain reload: the deleted name could not be found again.
        LoadReportList();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("删除失败：") + e.fullText());
    }
}

void TfrmBillReport::exportTemplate()
{
    if (!hasCurrentRow())
        return;
    QString fileName =
        m_prompter.saveFileName(QStringLiteral("导出格式"), TemplateFilter, currentName())
            .trimmed();
    if (fileName.isEmpty())
        return;
    // The ending is compared without regard to case: A.FR3 stays, while A and A.v2 become A.fr3
    // and A.v2.fr3.
    if (QFileInfo(fileName).suffix().toLower() != QLatin1String("fr3"))
        fileName += QStringLiteral(".fr3");
    try {
        // The bytes are fetched before the file is opened, so a failing read leaves an existing
        // file as it was.
        if (const std::optional<QByteArray> stored = m_service->exportData(currentName())) {
            writeFile(fileName, *stored);
            m_prompter.ShowInfo(QStringLiteral("已成功导出到：") + fileName);
        }
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("导出失败：") + e.fullText());
    }
}

void TfrmBillReport::importTemplate()
{
    if (!m_model->isOpen()) {
        m_prompter.ShowInfo(QStringLiteral("当前数据集不可用，请重新打开软件重试"));
        return;
    }
    TfrmImPortReport dialog(*m_service, m_prompter, this);
    if (m_prompter.runDialog(dialog) != QDialog::Accepted)
        return;
    try {
        // The bytes are stored as they were read; parsing only decides whether they are accepted.
        // An exception from it skips the insert.
        const QByteArray bytes = readFile(dialog.fileName());
        // Only a template of ours can be printed later: anything else is refused now.
        parseTemplate(bytes);
        m_service->import(dialog.reportName(), MyBillType, bytes);
        // The new template is selected at once, ready for the change of its order number that the
        // message suggests.
        reloadKeepingRow(dialog.reportName());
        m_prompter.ShowInfo(QStringLiteral("导入成功，如需更改显示顺序，可点击更改序号进行排序"));
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("导入失败：") + e.fullText());
    }
}

// Runs just before the list drops down, so the user picks from the current queues. The refill is
// silent and does not reach printerChanged.
void TfrmBillReport::refillPrinters()
{
    try {
        cbbPrinter->setPrinterNames(m_platform.printerNames());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("获取打印机失败：") + e.fullText());
    }
}

void TfrmBillReport::printerChanged(const QString &text)
{
    // A blank text is not saved, so the last real printer name stays in the settings.
    if (!text.trimmed().isEmpty())
        m_dm.settings().writeString(Settings::Key::Printer, text.trimmed());
}

void TfrmBillReport::closeFrmToggled(bool on)
{
    // The member is what runReport tests, so the new choice counts from the next run; the setting
    // carries it to later windows.
    printfclosefrm = on ? 1 : 0;
    m_dm.settings().writeInteger(Settings::Key::printfClosefrm, printfclosefrm);
}

void TfrmBillReport::stateToggled(bool on)
{
    m_dm.settings().writeInteger(Settings::Key::reportsstate, on ? 1 : 0);
    // LoadReportList reads the check box itself, which has its new state by the time clicked is
    // emitted.
    loadListShowingError(QStringLiteral("载入报表数据出错："));
}

// QDialog's accept and reject both end in done, so the list is cleared on either way out. Each
// prepare function loads it again before the window is next shown.
void TfrmBillReport::done(int result)
{
    // Closing the window closes its list.
    m_model->clear();
    TfrmBase::done(result);
}
