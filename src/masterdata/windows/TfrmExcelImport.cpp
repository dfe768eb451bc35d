/*
 * Builds the import window from a Config and carries one workbook from the file dialog through
 * preview and column mapping to SpreadsheetImportService. Opening a file fills the sheet list and
 * shows the first sheet; showing a sheet refills m_columns, the grid and the mapping boxes, whose
 * item data are the worksheet column indexes that startImport later collects. The open reader is
 * the shared state: selectSheet does nothing without it and startImport refuses to run. Read
 * errors are told to the user here and don't leave the window as exceptions.
 */
#include "TfrmExcelImport.h"

#include "AppError.h"
#include "ClassTree.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"
#include "TfrmClassSelect.h"
#include "WorkbookReader.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The category box opens the category window instead of a list.
class CategoryBox : public QComboBox
{
public:
    // The callback is taken by value and moved into the member, so the box keeps its own copy for
    // as long as it lives.
    CategoryBox(std::function<void()> open, QWidget *parent)
        : QComboBox(parent), m_open(std::move(open))
    {}
    // Replacing the popup covers a click on the box as well as checkChoices, which calls showPopup
    // on a box left empty: for the category that call brings up the category window. The base
    // popup is not called, so no list drops down.
    void showPopup() override { m_open(); }

private:
    std::function<void()> m_open;
};

// Turns one worksheet cell into grid text. The type of the variant decides the form, because the
// default conversion would not give dates and doubles in the layout wanted here.
QString previewText(const QVariant &cell)
{
    // A SheetNumber brings its own text, which is shown as it stands instead of being formatted
    // again from a number.
    if (cell.metaType() == QMetaType::fromType<SheetNumber>())
        return cell.value<SheetNumber>().text;
    switch (cell.typeId()) {
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding noise: a stored 0.30000000000000004 is
        // shown as 0.3. From 1e15 upwards the 'g' format changes to exponent notation.
        return QString::number(cell.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return cell.toString();
    }
}
} // namespace

// Config supplies the texts, object names and import kind, so the derived windows differ in data
// and not in layout code. The mapping boxes are made from the service's field list, and m_mapping
// finds them again by column name.
TfrmExcelImport::TfrmExcelImport(Tdm &dm, Prompter &prompter, const Config &config, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter), m_config(config)
{
    setWindowTitle(config.caption);
    resize(960, 680);

    QPushButton *btnExcel =
        addButton(QStringLiteral("btnExcel"), QStringLiteral("打开要导入的EXCEL文件"));
    cbbSheet = new QComboBox(this);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setMinimumWidth(160);
    QPushButton *btnMoudle = addButton(QStringLiteral("btnMoudle"), QStringLiteral("打开导入模板"));
    QPushButton *btnHelp = addButton(QStringLiteral("btnHelp"), QStringLiteral("导入帮助"));
    QPushButton *btnYes = addButton(QStringLiteral("btnYes"), QStringLiteral("开始导入"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("退出"));
    connect(btnExcel, &QPushButton::clicked, this, &TfrmExcelImport::chooseWorkbook);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // openWorkbook has to call selectSheet itself for the first sheet.
    connect(cbbSheet, qOverload<int>(&QComboBox::activated), this, &TfrmExcelImport::selectSheet);
    connect(btnMoudle, &QPushButton::clicked, this, &TfrmExcelImport::openTemplate);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmExcelImport::showHelp);
    connect(btnYes, &QPushButton::clicked, this, [this] { startImport(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(btnExcel);
    auto *sheetLabel = new QLabel(QStringLiteral("工作表："), this);
    sheetLabel->setBuddy(cbbSheet);
    top->addWidget(sheetLabel);
    top->addWidget(cbbSheet);
    top->addWidget(btnMoudle);
    top->addWidget(btnHelp);
    top->addStretch();

    lbFile = new QLabel(this);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    auto *note = new QLabel(
        QStringLiteral("可直接读取Excel工作簿（.xls和.xlsx），无需安装Office或WPS。"), this);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setStyleSheet(QStringLiteral("color: #1f5fa8;"));

    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("gridExcel"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->verticalHeader()->setDefaultSectionSize(22);
    lbRows = new QLabel(this);
    lbRows->setObjectName(QStringLiteral("lbRows"));

    auto *group = new QGroupBox(QStringLiteral("请选择与系统商品表对应的字段"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(group);
    int cell = 0;
    // Lays out label and box pairs, four to a row, each pair taking two grid columns. The sixth
    // pair has cell 5: row 5 / 4 = 1, label in column (5 % 4) * 2 = 2, box in column 3.
    const auto place = [&](const QString &caption, QWidget *box) {
        auto *label = new QLabel(caption, group);
        label->setBuddy(box);
        box->setMinimumWidth(140);
        grid->addWidget(label, cell / 4, (cell % 4) * 2, Qt::AlignRight);
        grid->addWidget(box, cell / 4, (cell % 4) * 2 + 1);
        ++cell;
    };
    for (const ImportField &field : SpreadsheetImportService::fields(config.kind)) {
        auto *box = new QComboBox(group);
        // A column without an entry in fieldBoxes gets an empty object name; the box still works,
        // since the code here finds it through m_mapping.
        box->setObjectName(config.fieldBoxes.value(field.column));
        // The blank first item with data -1 means "not imported". It stays at index 0 whatever
        // sheet is loaded, and the other methods rely on that.
        box->addItem(QString(), -1);
        m_mapping.insert(field.column, box);
        place(field.caption, box);
    }
    m_class = new CategoryBox([this] { chooseCategory(); }, group);
    m_class->setObjectName(config.classBox);
    place(config.classLabel, m_class);
    m_state = new QComboBox(group);
    m_state->setObjectName(config.stateBox);
    m_state->addItems(config.states);
    place(config.stateLabel, m_state);
    // cbbSex stays null for products and customers; checkChoices and startImport test the pointer
    // to learn whether a sex is wanted.
    if (config.kind == ImportKind::Employees) {
        cbbSex = new QComboBox(group);
        cbbSex->setObjectName(QStringLiteral("cbbSex"));
        cbbSex->addItems({QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")});
        place(QStringLiteral("姓别"), cbbSex);
    }

    auto *body = new QVBoxLayout;
    body->addLayout(top);
    body->addWidget(lbFile);
    body->addWidget(note);
    body->addWidget(m_preview, 1);
    body->addWidget(lbRows);
    body->addWidget(group);
    setBodyAndButtons(body, {btnYes, btnClose});
}

// Defaulted here and not in the header because the unique_ptr needs the complete WorkbookReader
// type to delete it, and the header only declares that class.
TfrmExcelImport::~TfrmExcelImport() = default;

QString TfrmExcelImport::templatePath() const
{
    // The folder name is appended without a separator, so AppPath has to end with one: D:/app/
    // gives D:/app/Excel/ followed by the template name.
    return m_dm.session().AppPath + QStringLiteral("Excel/") + m_config.templateName;
}

void TfrmExcelImport::chooseWorkbook()
{
    const QString path = m_prompter.openFileName(QStringLiteral("打开要导入的EXCEL文件"),
                                                 QStringLiteral("EXCEL文件 (*.xls *.xlsx)"));
    // An empty path, as from a cancelled dialog, leaves the workbook that is already open
    // untouched.
    if (!path.trimmed().isEmpty())
        openWorkbook(path.trimmed());
}

// Returns the window to the state without a workbook. It is used before a new file is opened and
// again when opening fails, so no sheet names or columns of another file remain to be chosen.
void TfrmExcelImport::closeWorkbook()
{
    m_reader.reset();
    m_columns.clear();
    cbbSheet->clear();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    lbRows->clear();
    for (QComboBox *box : std::as_const(m_mapping)) {
        // Removes from index 1 until one item is left, which keeps the blank entry and makes it
        // the selection.
        while (box->count() > 1)
            box->removeItem(1);
    }
}

// The old workbook is dropped before the new one is tried, so a failure ends with no workbook open
// and not with the previous one. An error while reading the rows of the first sheet is handled
// inside selectSheet and leaves the workbook open.
void TfrmExcelImport::openWorkbook(const QString &path)
{
    closeWorkbook();
    m_path = path;
    lbFile->setText(QStringLiteral("文件：") + path);
    try {
        m_reader = WorkbookReader::open(path);
        cbbSheet->addItems(m_reader->sheetNames());
        cbbSheet->setCurrentIndex(0);
        selectSheet(0);
    } catch (const AppError &e) {
        closeWorkbook();
        m_prompter.ShowError(QStringLiteral("错误，") + e.fullText());
    }
}

// Reads the start of one sheet into the grid and rebuilds the mapping boxes from its header row. A
// choice made by hand in the boxes is lost when another sheet is selected, since the column
// indexes belong to one sheet.
void TfrmExcelImport::selectSheet(int index)
{
    if (!m_reader || index < 0)
        return;
    m_preview->clear();
    m_preview->setRowCount(0);
    m_columns.clear();
    // Only what the grid shows is kept of the rows: the first ones, each cell's beginning, and
    // no more cells than a screen of rows can usefully show.
    struct PreviewRow
    {
        int number;
        QStringList texts;
    };
    QList<PreviewRow> rows;
    bool header = true;
    bool more = false;
    int cells = 0;
    try {
        m_reader->readRows(index, [&](const SheetRow &row) {
            // The first row delivered is taken as the titles and never appears among the data rows
            // or counts against the limits.
            if (header) {
                header = false;
                m_columns = SpreadsheetImportService::columnNames(row);
                return true;
            }
            // The limits are tested before a row is added, so the last row is kept whole and may
            // pass the cell limit: at 49,990 cells a row of 100 is still taken, and the row after
            // it is refused. Setting more here also proves that a further row exists, so a sheet
            // of exactly 500 rows is not reported as cut short.
            if (rows.size() >= PreviewRows || cells >= PreviewCells) {
                more = true;
                return false;
            }
            PreviewRow shown{row.number, {}};
            for (const QVariant &cell : row.cells)
                shown.texts << previewText(cell).left(200);
            // Counts the cells in the row, empty ones included, because each takes up a text in
            // the preview list.
            cells += int(row.cells.size());
            rows.append(std::move(shown));
            return true;
        });
    } catch (const AppError &e) {
        // Rows gathered before the error are still displayed, as the code below runs either way.
        m_prompter.ShowError(QStringLiteral("错误，") + e.fullText());
    }
    int width = m_columns.size();
    for (const PreviewRow &row : std::as_const(rows))
        width = qMax(width, int(row.texts.size()));
    // Data rows may be wider than the header. With 3 titles and a row of 5 cells, the columns at
    // indexes 3 and 4 are named by columnLetter, so they too can be mapped.
    while (m_columns.size() < width)
        m_columns << SpreadsheetImportService::columnLetter(int(m_columns.size()));
    m_preview->setColumnCount(width);
    m_preview->setHorizontalHeaderLabels(m_columns);
    m_preview->setRowCount(int(rows.size()));
    QStringList numbers;
    for (int r = 0; r < rows.size(); ++r) {
        // The row header carries the number the reader gave, not the grid position; showRefusal
        // compares against this text to find a refused row.
        numbers << QString::number(rows.at(r).number);
        for (int c = 0; c < rows.at(r).texts.size(); ++c) {
            // Empty cells get no item, which keeps a sparse sheet cheap to show.
            if (!rows.at(r).texts.at(c).isEmpty())
                m_preview->setItem(r, c, new QTableWidgetItem(rows.at(r).texts.at(c)));
        }
    }
    m_preview->setVerticalHeaderLabels(numbers);
    m_preview->resizeColumnsToContents();
    // Adds some room to the fitted width but stops at 320 pixels, so one long text can't push the
    // other columns out of sight.
    for (int c = 0; c < width; ++c)
        m_preview->setColumnWidth(c, qMin(m_preview->columnWidth(c) + 20, 320));
    lbRows->setText(
        more ? QStringLiteral("这里只显示前%1行，导入时读取工作表的全部行。").arg(rows.size())
             : QStringLiteral("工作表共%1行数据。").arg(rows.size()));

    // The mapping boxes list the sheet's columns; a column whose title is the box's caption is
    // chosen at once, as in the shipped templates.
    const QList<ImportField> &fields = SpreadsheetImportService::fields(m_config.kind);
    for (const ImportField &field : fields) {
        QComboBox *box = m_mapping.value(field.column);
        while (box->count() > 1)
            box->removeItem(1);
        // The index is stored as item data because titles can repeat or be empty, and the import
        // needs the position.
        for (int c = 0; c < m_columns.size(); ++c)
            box->addItem(m_columns.at(c), c);
        // The caption is tried first, then the export title, so a sheet written with export titles
        // is matched too. With equal titles the leftmost column wins.
        int found = box->findText(field.caption);
        if (found < 0 && !field.exportTitle.isEmpty())
            found = box->findText(field.exportTitle);
        // findText gives -1 when nothing matches; raised to 0 this selects the blank entry,
        // leaving the field unmapped.
        box->setCurrentIndex(qMax(0, found));
    }
}

// An unknown column name is ignored, and an unknown title sets the box back to blank.
void TfrmExcelImport::mapColumn(const QString &column, const QString &title)
{
    if (QComboBox *box = m_mapping.value(column))
        box->setCurrentIndex(qMax(0, box->findText(title)));
}

void TfrmExcelImport::setCategory(const QString &categoryText)
{
    // The box holds one item at most. Adding to an empty combo box makes the new item current, so
    // currentText returns it without an explicit selection; an empty text leaves the box empty,
    // which checkChoices refuses.
    m_class->clear();
    if (!categoryText.isEmpty())
        m_class->addItem(categoryText);
}

QString TfrmExcelImport::categoryText() const
{
    return m_class->currentText();
}

void TfrmExcelImport::chooseCategory()
{
    TfrmClassSelect classes(m_dm, m_prompter, this);
    classes.load(m_config.classTable);
    m_prompter.runDialog(classes);
    setCategory(classes.GetClass());
}

void TfrmExcelImport::openTemplate()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(templatePath()));
}

void TfrmExcelImport::showHelp()
{
    m_prompter.ShowNotice(m_config.helpText);
}

// Stops at the first choice that is missing, so the user sees one warning at a time. The order of
// the tests is therefore the order of the messages.
bool TfrmExcelImport::checkChoices()
{
    const auto missing = [this](QComboBox *box, const QString &warning) {
        if (box && !box->currentText().trimmed().isEmpty())
            return false;
        m_prompter.ShowWarning(warning);
        // The list is opened only when the box can be seen, so a window prepared without being
        // shown gets the warning alone.
        if (box && box->isVisible())
            box->showPopup();
        return true;
    };
    const QList<ImportField> &fields = SpreadsheetImportService::fields(m_config.kind);
    // Relies on the service listing the code field first and the name field second, for each
    // import kind.
    if (missing(m_mapping.value(fields.at(0).column), m_config.noCode) ||
        missing(m_mapping.value(fields.at(1).column), m_config.noName))
        return false;
    if (cbbSex && missing(cbbSex, m_config.noSex))
        return false;
    if (m_config.stateBeforeClass)
        return !missing(m_state, m_config.noState) && !missing(m_class, m_config.noClass);
    return !missing(m_class, m_config.noClass) && !missing(m_state, m_config.noState);
}

// Called after the progress dialog has closed and before startImport closes the window, so the
// highlighted row and field are visible behind the message.
void TfrmExcelImport::showRefusal(const ImportRefusal &refusal)
{
    // The mapping box of the field and the row, where the preview shows it, are pointed at while
    // the message is read.
    if (QComboBox *box = m_mapping.value(refusal.field))
        box->setFocus();
    const QString number = QString::number(refusal.row);
    // A row number of 0 or less names no row and skips the search. A row beyond the preview is not
    // found, and the message then stands alone.
    for (int r = 0; r < m_preview->rowCount() && refusal.row > 0; ++r) {
        const QTableWidgetItem *header = m_preview->verticalHeaderItem(r);
        if (header && header->text() == number) {
            m_preview->selectRow(r);
            m_preview->scrollTo(m_preview->model()->index(r, 0));
            break;
        }
    }
    // An empty code is a notice and an empty name a warning, as the import has always told them;
    // every other refusal is a failure of the import.
    switch (refusal.reason) {
    case ImportRefusal::Reason::EmptyCode:
        m_prompter.ShowNotice(refusal.text);
        break;
    case ImportRefusal::Reason::EmptyName:
        m_prompter.ShowWarning(refusal.text);
        break;
    default:
        m_prompter.ShowError(m_config.failurePrefix + refusal.text);
        break;
    }
}

// Collects the choices into Options, runs the service with a progress callback and reports the
// outcome. The two early returns keep the window open so the user can complete the choices; the
// outcomes handled after that point end in accept.
bool TfrmExcelImport::startImport()
{
    if (!checkChoices())
        return false;
    bool stored = false;
    if (!m_reader) {
        m_prompter.ShowWarning(QStringLiteral("请先打开要导入的EXCEL文件。"));
        return false;
    }
    SpreadsheetImportService::Options options;
    options.kind = m_config.kind;
    for (auto it = m_mapping.cbegin(); it != m_mapping.cend(); ++it) {
        const int column = it.value()->currentData().toInt();
        // Blank boxes carry -1 and are left out, so the service receives just the fields the user
        // mapped.
        if (column >= 0)
            options.columns.insert(it.key(), column);
    }
    options.classId = ClassTree::idOfCategoryText(m_class->currentText());
    // Only the first entry of states yields true, so the order of the list in Config carries
    // meaning: with 启用 and 停用, choosing 停用 gives false.
    options.state = m_state->currentText() == m_config.states.value(0);
    if (cbbSex)
        options.sex = cbbSex->currentText();

    // Progress with a cancel button; the window keeps painting between batches of rows.
    QProgressDialog progress(QStringLiteral("正在检查工作表……"), QStringLiteral("取消"), 0, 0,
                             this);
    progress.setObjectName(QStringLiteral("pbImport"));
    progress.setWindowTitle(m_config.caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // Without these two settings the dialog would reset and hide itself whenever the value reached
    // the maximum, for example between the checking and the importing phase.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const auto report = [&progress](SpreadsheetImportService::Phase phase, int done, int total) {
        progress.setLabelText(phase == SpreadsheetImportService::Phase::Checking
                                  ? QStringLiteral("正在检查第%1行……").arg(done)
                                  : QStringLiteral("正在导入：%1 / %2").arg(done).arg(total));
        // The maximum is set before the value, since QProgressDialog compares the value with the
        // current range; qMin keeps done from passing total.
        progress.setMaximum(total);
        progress.setValue(qMin(done, total));
        // Lets a click on the cancel button arrive before wasCanceled is read. The false returned
        // after it is what tells the service to stop.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    try {
        SpreadsheetImportService service(m_dm);
        const SpreadsheetImportService::Result result =
            service.import(*m_reader, qMax(0, cbbSheet->currentIndex()), options, report);
        progress.close();
        if (result.cancelled) {
            m_prompter.ShowInfo(QStringLiteral("导入已取消，没有保存任何数据。"));
        } else {
            // A run that stored no rows still shows the finished notice, but the caller gets
            // false.
            stored = result.rows > 0;
            m_prompter.ShowNotice(QStringLiteral("本次导入操作已完成。"));
        }
    } catch (const ImportRefusal &refusal) {
        progress.close();
        showRefusal(refusal);
    } catch (const AppError &e) {
        progress.close();
        m_prompter.ShowError(m_config.failurePrefix + e.fullText());
    }
    accept();
    return stored;
}
