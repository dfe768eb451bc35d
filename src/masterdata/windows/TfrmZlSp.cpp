/*
 * Runs the product list: display, filter for disabled products, batch changes, deletion, pinyin
 * initials, and the import and label windows. CheckBox1 decides the scope of a command: when
 * checked, batch changes and deletion take the selected rows; otherwise a batch change takes the
 * whole loaded page and deletion the current row. Rows are turned into product codes first, and
 * one ProductService, kept for the life of the window, does the database work. Batch commands
 * share runBatch, which asks, calls the given function, reloads the page and reports. The filter
 * for disabled products lives in btnState and is mirrored in the session and the settings.
 */
#include "TfrmZlSp.h"

#include "AppError.h"
#include "ClassTree.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "ProductService.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmClassSelect.h"
#include "TfrmEditSp.h"
#include "TfrmExcelToSp.h"
#include "TfrmPrintBarCode.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// Used both for the list's own tree and for the category picker in batchCategory, so the two work
// on the same category table.
const QString ClassTable = QStringLiteral("ZlSpClass");
const QString NoProducts = QStringLiteral("当前没有商品记录。");
} // namespace

// The strings in braces are bound by position. NoProducts fills both message places at the end and
// is also what listEmpty shows.
TfrmZlSp::TfrmZlSp(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmMasterDataList(dm, prompter,
                         {ClassTable, QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"),
                          QStringLiteral("mmSpInfo"), QStringLiteral("刷新商品类别"), QString(),
                          QStringLiteral("pmClass"), NoProducts, NoProducts},
                         parent),
      m_service(std::make_unique<ProductService>(dm))
{
    setObjectName(QStringLiteral("TfrmZlSp"));
    setWindowTitle(QStringLiteral("商品资料管理"));

    btnPrint->setText(QStringLiteral("导入"));

    btnPrintBarCode = new QPushButton(QStringLiteral("打印标签条码"), this);
    btnPrintBarCode->setObjectName(QStringLiteral("btnPrintBarCode"));
    // Keeps Enter from pressing this button when the list stands inside a dialog.
    btnPrintBarCode->setAutoDefault(false);
    connect(btnPrintBarCode, &QPushButton::clicked, this, &TfrmZlSp::printBarCodes);
    CheckBox1 = new QCheckBox(QStringLiteral("批量选择"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmZlSp::batchSelectionToggled);
    btnState = new QCheckBox(QStringLiteral("不显示已停用商品"), this);
    btnState->setObjectName(QStringLiteral("btnState"));
    connect(btnState, &QCheckBox::toggled, this, &TfrmZlSp::hideDisabledToggled);
    RadioButton1 = new QRadioButton(QStringLiteral("全选"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    // Hidden explicitly, so that showing the window does not show it too; batchSelectionToggled
    // makes the pair visible.
    RadioButton1->hide();
    // Uses clicked rather than toggled: pressing a radio button that is already checked still
    // emits clicked, so "全选" can be applied again after rows were deselected by hand.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { grid()->selectAllRows(); });
    RadioButton2 = new QRadioButton(QStringLiteral("全清"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->hide();
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { grid()->clearSelectedRows(); });
    // Right of "生成拼音简码", before the strip's closing stretch.
    int at = searchStrip()->count() - 1;
    // Inserting at the index of the last item pushes that item right. With 6 items the start is 5,
    // the five widgets take 5 to 9 in this order, and the stretch ends up at 10.
    for (QWidget *w : std::initializer_list<QWidget *>{btnPrintBarCode, CheckBox1, btnState,
                                                       RadioButton1, RadioButton2})
        searchStrip()->insertWidget(at++, w);
    // Runs in this constructor because FillSearchFields is virtual and would not resolve to this
    // class while the base is being built.
    fillSearchFieldList();

    QMenu *batch = moreMenu()->addMenu(QStringLiteral("批量操作"));
    batch->setObjectName(QStringLiteral("mmBatch"));
    QAction *disable = batch->addAction(QStringLiteral("批量停用当前表格中的商品"));
    disable->setObjectName(QStringLiteral("mmBatchDisable"));
    connect(disable, &QAction::triggered, this, [this] { batchState(false); });
    QAction *enable = batch->addAction(QStringLiteral("批量启用当前表格中的商品"));
    enable->setObjectName(QStringLiteral("mmBatchEnable"));
    connect(enable, &QAction::triggered, this, [this] { batchState(true); });
    QAction *category = batch->addAction(QStringLiteral("批量设置当前表格的商品分类"));
    category->setObjectName(QStringLiteral("mmBatchClass"));
    connect(category, &QAction::triggered, this, &TfrmZlSp::batchCategory);

    grid()->setColumns({{QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
                        {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
                        {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
                        {QStringLiteral("SPDW"), QStringLiteral("计量单位")},
                        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")},
                        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
                        {QStringLiteral("SPSN"), QStringLiteral("条形码")},
                        {QStringLiteral("SPINPRICE"), QStringLiteral("成本单价")},
                        {QStringLiteral("SPOUTPRICE"), QStringLiteral("送货单价")},
                        {QStringLiteral("SPFIELD1"), QStringLiteral("送货单价二")},
                        {QStringLiteral("SPFIELD2"), QStringLiteral("送货单价三")},
                        {QStringLiteral("SPSTATE"), QStringLiteral("使用状态")},
                        {QStringLiteral("IMCODE"), QStringLiteral("拼音简码")},
                        {QStringLiteral("SPNOTE"), QStringLiteral("备注说明")},
                        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
                        {QStringLiteral("LASTDATE"), QStringLiteral("修改时间")},
                        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")}});
    // Held by reference, so each formatting reads the PriceSet of that moment. The session must
    // therefore outlive the model that keeps the lambda.
    Session &session = dm.session();
    auto price = [&session](const QVariant &v) {
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        // A value that yields no Decimal gives an empty cell rather than a zero price.
        return d ? d->format(session.PriceSet) : QString();
    };
    model()->setFieldFormat(QStringLiteral("SPINPRICE"), price);
    model()->setFieldFormat(QStringLiteral("SPOUTPRICE"), price);
    model()->setFieldFormat(QStringLiteral("SPSTATE"), [](const QVariant &v) {
        if (v.isNull())
            return QString();
        return v.toBool() ? QStringLiteral("启用") : QStringLiteral("停用");
    });
    // Disabled products show grey.
    model()->setRowColour([](const RecordSetModel &m, int row) {
        // A null state counts as false here, so the row is grey although its state cell is empty.
        return m.value(row, QStringLiteral("SPSTATE")).toBool() ? QColor(Qt::black)
                                                                : QColor(128, 128, 128);
    });
}

// Defined here, where ProductService is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TfrmZlSp::~TfrmZlSp() = default;

void TfrmZlSp::printBarCodes()
{
    TfrmPrintBarCode labels(m_dm, m_prompter, this);
    m_prompter.runDialog(labels);
}

QList<TFieldObj> TfrmZlSp::FillSearchFields() const
{
    return {{QStringLiteral("SpCode"), QStringLiteral("商品编码")},
            {QStringLiteral("SpName"), QStringLiteral("商品名称")},
            {QStringLiteral("SpKg"), QStringLiteral("规格型号")},
            {QStringLiteral("SpDW"), QStringLiteral("计量单位")},
            {QStringLiteral("SpPinPai"), QStringLiteral("品牌名称")},
            {QStringLiteral("SpColor"), QStringLiteral("颜色")},
            {QStringLiteral("SpSn"), QStringLiteral("条形码")},
            {QStringLiteral("SpNote"), QStringLiteral("备注说明")},
            {QStringLiteral("IMCode"), QStringLiteral("拼音简码")}};
}

void TfrmZlSp::FormShow()
{
    // The stored choice is applied before the base class shows the list. If this changes the box,
    // toggled fires at once and hideDisabledToggled already runs RefreshRecord from here.
    btnState->setChecked(m_dm.session().SpState == 1);
    TfrmMasterDataList::FormShow();
}

void TfrmZlSp::RefreshRecord(const QString &condition)
{
    WaitScope wait(m_prompter);
    // Combines the current SQL, the new condition and the state of the box, so a search also
    // passes on whether disabled products are to be hidden.
    openList(ProductService::listSql(listSql(), condition, btnState->isChecked()));
}

// A failed write to the settings is reported but does not stop the switch: the session value and
// the list still follow the box. Switching off passes an empty condition.
void TfrmZlSp::hideDisabledToggled(bool on)
{
    try {
        m_dm.settings().writeInteger(Settings::Key::SpState, on ? 1 : 0);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
    m_dm.session().SpState = on ? 1 : 0;
    RefreshRecord(on ? QStringLiteral(" where SpState=true ") : QString());
}

void TfrmZlSp::batchSelectionToggled(bool on)
{
    RadioButton1->setVisible(on);
    RadioButton2->setVisible(on);
    // Multi-selection follows the same box that runBatch and DelRecord check before they read
    // selectedRows().
    grid()->setMultiSelect(on);
    if (on)
        m_prompter.ShowInfo(
            QStringLiteral("多项选择后可以点击工具条的【更多】按钮执行批量操作菜单或批量删除"));
}

// Not a plain query: it shows the warning itself, so callers simply return when it gives true.
bool TfrmZlSp::listEmpty()
{
    if (hasRows())
        return false;
    m_prompter.ShowWarning(NoProducts);
    return true;
}

// Keeps the order of the given rows. Row numbers are valid for the loaded page only, so the codes
// have to be taken before a reload.
QStringList TfrmZlSp::codesOf(const QList<int> &rows) const
{
    QStringList codes;
    for (int row : rows)
        codes << model()->text(row, QStringLiteral("SPCODE"));
    return codes;
}

// Takes the rows in model order; with three rows loaded it asks codesOf for 0, 1 and 2.
// generateInitials relies on this order.
QStringList TfrmZlSp::pageCodes() const
{
    QList<int> rows;
    for (int row = 0; row < model()->rowCount(); ++row)
        rows << row;
    return codesOf(rows);
}

QString TfrmZlSp::currentCode() const
{
    const int row = grid()->currentRow();
    // A negative row means that there is no current row, and the result is then an empty string
    // instead of a lookup in the model.
    return row < 0 ? QString() : model()->text(row, QStringLiteral("SPCODE"));
}

// The caller must have ruled out an empty list. Both branches ask first, then change, reload and
// report; an AppError turns the report into an error message. A refused question or an empty
// selection leaves the current row alone, while success and failure both move it to the first row.
void TfrmZlSp::runBatch(const QString &selectionQuestion, const QString &pageQuestion,
                        const std::function<void(const QStringList &)> &onSelection,
                        const std::function<void(const QStringList &)> &onPage)
{
    if (CheckBox1->isChecked()) {
        const QList<int> rows = grid()->selectedRows();
        if (rows.isEmpty()) {
            m_prompter.ShowInfo(QStringLiteral("请选择需要操作的商品。"));
            return;
        }
        if (!m_prompter.AskYesNo(selectionQuestion))
            return;
        try {
            // The rows become codes before the reload, after which the same row numbers could
            // stand for other products.
            onSelection(codesOf(rows));
            reloadPage();
            m_prompter.ShowInfo(QStringLiteral("修改成功"));
        } catch (const AppError &e) {
            m_prompter.ShowError(QStringLiteral("修改失败。错误信息：") + e.fullText());
        }
    } else {
        if (!m_prompter.AskYesNo(pageQuestion))
            return;
        try {
            // Only the rows of the page on screen: the user sees what is changed.
            onPage(pageCodes());
            reloadPage();
            m_prompter.ShowInfo(QStringLiteral("已设置成功"));
        } catch (const AppError &e) {
            m_prompter.ShowError(QStringLiteral("错误:") + e.fullText(),
                                 QStringLiteral("友情提示"));
        }
    }
    grid()->setCurrentRow(0);
}

// The same state goes into both functions, and runBatch calls one of them at most, depending on
// CheckBox1.
void TfrmZlSp::batchState(bool state)
{
    if (listEmpty())
        return;
    runBatch(
        QStringLiteral("是否真的要操作当前选中的商品资料。"),
        QStringLiteral("是否执行批量操作，执行后将对当前表格中的数据进行设置。"),
        [this, state](const QStringList &codes) { m_service->setStateOfSelection(codes, state); },
        [this, state](const QStringList &codes) { m_service->setStateOfRows(codes, state); });
}

void TfrmZlSp::batchCategory()
{
    if (listEmpty())
        return;
    // Declared outside the block so that the choice survives the picker, which is destroyed before
    // runBatch asks its question.
    QString chosen;
    {
        TfrmClassSelect classes(m_dm, m_prompter, this);
        classes.ShowMe(ClassTable);
        chosen = classes.GetClass();
    }
    // No category chosen ends the command without a message and without touching a product.
    if (chosen.isEmpty())
        return;
    // Converted once, so the lambdas carry the number and not the text from the picker.
    const int classId = ClassTree::idOfCategoryText(chosen);
    runBatch(
        QStringLiteral("是否真的要操作当前选中的商品资料。"),
        QStringLiteral("是否对当前表格中的商品批量设置分类？"),
        [this, classId](const QStringList &codes) {
            m_service->setClassOfSelection(codes, classId);
        },
        [this, classId](const QStringList &codes) { m_service->setClassOfRows(codes, classId); });
}

void TfrmZlSp::generateInitials()
{
    if (listEmpty())
        return;
    // Names and codes are matched by position: both lists run from row 0 to the last row, so entry
    // 2 of each belongs to row 2. Skipping a row in one list alone would give products the
    // initials of others.
    QStringList names;
    for (int row = 0; row < model()->rowCount(); ++row)
        names << model()->text(row, QStringLiteral("SPNAME"));
    try {
        // The page is not reloaded here; the message asks the user to refresh.
        m_service->fillPinyin(pageCodes(), names);
        m_prompter.ShowInfo(QStringLiteral("生成拼音简码成功, 请刷新数据"));
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("错误:") + e.fullText(), QStringLiteral("友情提示"));
    }
}

void TfrmZlSp::DelRecord()
{
    if (listEmpty())
        return;
    const QString question = QStringLiteral("是否真的要删除当前选中的商品资料。");
    try {
        if (CheckBox1->isChecked()) {
            // Read once and used for both the check and the removal, so exactly the products that
            // were checked are removed.
            const QStringList codes = codesOf(grid()->selectedRows());
            if (codes.isEmpty()) {
                m_prompter.ShowInfo(QStringLiteral("请选择需要删除的商品。"));
                return;
            }
            if (!m_prompter.AskYesNo(question))
                return;
            // One used product keeps the whole batch.
            if (m_service->usedInBills(codes)) {
                m_prompter.ShowInfo(QStringLiteral("所选商品已经在单据中录入使用，不能删除"));
                return;
            }
            m_service->remove(codes);
        } else {
            const QString code = currentCode();
            // For a single product the usage check comes before the question, so the user is not
            // asked about a deletion that would be refused. The batch branch asks first.
            if (m_service->usedInBills({code})) {
                m_prompter.ShowWarning(
                    QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。"));
                return;
            }
            if (!m_prompter.AskYesNo(question))
                return;
            m_service->remove({code});
        }
        // Reached only after a removal, since the refusals above return early. Both branches share
        // this reload and the error message below.
        reloadPage();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("删除失败。错误信息：") + e.fullText());
    }
}

TfrmMasterDataEntry *TfrmZlSp::newEntryWindow()
{
    return new TfrmEditSp(m_dm, m_prompter, this);
}

void TfrmZlSp::PrintRecord()
{
    {
        // The block closes the import window's lifetime before loadTree, which runs whether or not
        // products were imported.
        TfrmExcelToSp window(m_dm, m_prompter, this);
        m_prompter.runDialog(window);
    }
    loadTree();
}
