/*
 * Runs the entry window of a bill: header fields, a grid of lines and the save, audit and print
 * buttons. The lines live in a BillDraft shown through the model; pickers and barcode scans fill
 * its rows, and edits in the grid lead to RecalcGrid. What the user may do depends on FOpt and on
 * which buttons and grid are enabled, and newClicked, saveClicked and auditClicked switch these as
 * the bill moves on. A snapshot taken by markClean is compared at closing to tell whether changes
 * would be lost.
 */
#include "TfrmBaseBillForm.h"

#include "AppError.h"
#include "BillDraft.h"
#include "BillKeypadWidget.h"
#include "BillLinesGrid.h"
#include "BillLinesModel.h"
#include "BillPriceService.h"
#include "ButtonEdit.h"
#include "CommandShortcut.h"
#include "IniFile.h"
#include "InputMethodPolicy.h"
#include "InputMethods.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TfrmstrGridColSet.h"
#include "WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString SectionXY = QStringLiteral("FormXY");
const QString SectionGrid = QStringLiteral("FormGrid");
// Fits a 1280×800 screen with its task bar and title bar; a smaller screen shrinks it.
constexpr int DefaultWidth = 1240;
constexpr int DefaultHeight = 720;
constexpr int DefaultColumnWidth = 80;

// Both stamps get the same fixed size because they share one grid cell: swapping them does not
// move the header. The colour goes into both %1 places, text and border.
QLabel *stamp(const QString &name, const QString &text, const QString &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(96, 40);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 2px solid %1; "
                                        "border-radius: 6px; font-size: 16px; font-weight: bold; }")
                             .arg(colour));
    return label;
}
} // namespace

TfrmBaseBillForm::TfrmBaseBillForm(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    // Enter belongs to the grid and the fields here, not to moving between controls.
    setEnterMovesFocus(false);
    InputMethods::applyTo(this, dm.session().IME);
    resize(DefaultWidth, DefaultHeight);

    m_header = new QGridLayout;
    edtBillCode = new QLineEdit(this);
    edtBillCode->setObjectName(QStringLiteral("edtBillCode"));
    edtBillCode->setReadOnly(true);
    dtpDate = new QDateEdit(QDate::currentDate(), this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtMyBillCode = new QLineEdit(this);
    edtMyBillCode->setObjectName(QStringLiteral("edtMyBillCode"));
    auto *btnEmp = new QToolButton(this);
    btnEmp->setObjectName(QStringLiteral("btnBillMan"));
    btnEmp->setText(QStringLiteral("..."));
    edtBillMan = new ButtonEdit(QStringLiteral("edtBillMan"), btnEmp, this);
    // The picking keys click the same button as the mouse, so both ways end in the handler
    // connected to btnEmp below.
    InputMethodPolicy::pickOnly(edtBillMan->lineEdit(), [btnEmp] { btnEmp->click(); });
    edtBillNote = new QLineEdit(this);
    edtBillNote->setObjectName(QStringLiteral("edtBillNote"));
    imgSh =
        stamp(QStringLiteral("imgSh"), QStringLiteral("已审核"), QStringLiteral("#c0392b"), this);
    imgNoSh =
        stamp(QStringLiteral("imgNoSh"), QStringLiteral("未审核"), QStringLiteral("#7f8c8d"), this);
    imgSh->hide();
    imgNoSh->hide();
    // Each field takes two layout columns, the label and then the field: column 2 gives 4 and 5,
    // which leaves 6 for the stamps.
    auto addField = [this](int row, int column, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        m_header->addWidget(label, row, column * 2);
        m_header->addWidget(field, row, column * 2 + 1);
    };
    addField(0, 0, QStringLiteral("单据编号"), edtBillCode);
    addField(0, 1, QStringLiteral("业务日期"), dtpDate);
    addField(0, 2, QStringLiteral("自定义单号"), edtMyBillCode);
    addField(1, 0, QStringLiteral("经手人"), edtBillMan);
    addField(1, 1, QStringLiteral("摘要说明"), edtBillNote);
    m_header->addWidget(imgSh, 0, 6, 2, 1, Qt::AlignRight);
    m_header->addWidget(imgNoSh, 0, 6, 2, 1, Qt::AlignRight);
    connect(btnEmp, &QToolButton::clicked, this, [this] {
        const QString name = pickEmployee();
        // A blank name, as from a pick that was given up, leaves the earlier name standing.
        if (!name.trimmed().isEmpty())
            edtBillMan->lineEdit()->setText(name.trimmed());
    });

    edtSn = new QLineEdit(this);
    edtSn->setObjectName(QStringLiteral("edtSn"));
    setOwnEnterAction(edtSn);
    chkKeyboard = new QCheckBox(QStringLiteral("启用数字键盘"), this);
    chkKeyboard->setObjectName(QStringLiteral("chkKeyboard"));
    auto *scanRow = new QHBoxLayout;
    auto *snLabel = new QLabel(QStringLiteral("条码扫描"), this);
    snLabel->setBuddy(edtSn);
    scanRow->addWidget(snLabel);
    scanRow->addWidget(edtSn, 1);
    scanRow->addStretch(2);
    scanRow->addWidget(chkKeyboard);

    // Built in order of dependence: the model works on the draft and the grid on the model, so
    // there is one set of lines and no copy to keep in step.
    m_draft = new BillDraft(this);
    m_linesModel = new BillLinesModel(*m_draft, this);
    strGrid = new BillLinesGrid(*m_linesModel, this);
    strGrid->setFormats(dm.session().PriceSet, dm.session().CountSet, dm.session().MoneySet);
    strGrid->setCurrentCell(0, BillLinesGrid::ColSpCode);
    // As children of the viewport, the cell buttons can be placed with the rectangles visualRect
    // returns, without converting coordinates. Without a focus policy, a click on them leaves the
    // focus where it was.
    btnSp = new QToolButton(strGrid->viewport());
    btnSp->setObjectName(QStringLiteral("btnSp"));
    btnSp->setText(QStringLiteral("选"));
    btnSp->setFixedSize(22, 22);
    btnSp->setFocusPolicy(Qt::NoFocus);
    btnPrice = new QToolButton(strGrid->viewport());
    btnPrice->setObjectName(QStringLiteral("btnPrice"));
    btnPrice->setText(QStringLiteral("..."));
    btnPrice->setFixedSize(22, 22);
    btnPrice->setFocusPolicy(Qt::NoFocus);
    btnPrice->hide();
    connect(btnSp, &QToolButton::clicked, this, [this] { productButtonClicked(); });
    connect(btnPrice, &QToolButton::clicked, this, [this] { priceButtonClicked(); });
    connect(strGrid, &BillLinesGrid::currentCellChanged, this, [this] { placeCellButtons(); });
    // Goes through the button, so a disabled btnSp also stops the double click.
    connect(strGrid, &BillLinesGrid::cellDoubleClicked, this, [this](int, int column) {
        if (FOpt != otView &&
            (column == BillLinesGrid::ColSpCode || column == BillLinesGrid::ColSpName))
            btnSp->click();
    });
    connect(strGrid, &BillLinesGrid::linesTouched, this, [this] {
        // A bill being viewed, or one just saved with its grid disabled, keeps its amounts as they
        // are.
        if (FOpt == otView || !strGrid->isEnabled())
            return;
        // Caught here because an exception must not travel out through Qt's signal delivery.
        try {
            RecalcGrid();
        } catch (const AppError &e) {
            m_prompter.ShowWarning(e.fullText());
        }
    });
    connect(strGrid, &BillLinesGrid::valueRefused, this,
            [this](int, int, const QString &message) { m_prompter.ShowWarning(message); });
    connect(strGrid, &BillLinesGrid::enterPressed, this, &TfrmBaseBillForm::GridEnter);

    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("pmGrid"));
    m_actDelete = m_gridMenu->addAction(QStringLiteral("删除选中行"));
    m_actCopy = m_gridMenu->addAction(QStringLiteral("复制表格信息"));
    m_actClear = m_gridMenu->addAction(QStringLiteral("清除表格数据"));
    connect(m_actDelete, &QAction::triggered, this, [this] { deleteLineClicked(); });
    connect(m_actCopy, &QAction::triggered, this, &TfrmBaseBillForm::copyGrid);
    connect(m_actClear, &QAction::triggered, this, &TfrmBaseBillForm::clearGrid);
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // For a scroll area such as this grid the position is in viewport coordinates, so it is
        // the viewport that maps it.
        m_gridMenu->popup(strGrid->viewport()->mapToGlobal(pos));
    });

    btnNew = addButton(QStringLiteral("btnNew"), QStringLiteral("      新建      "));
    btnSave = addButton(QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnSh = addButton(QStringLiteral("btnSh"), QStringLiteral("审核"));
    btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnMore = addButton(QStringLiteral("btnMore"), QStringLiteral("更多"));
    btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭"));
    auto *moreMenu = new QMenu(btnMore);
    connect(moreMenu->addAction(QStringLiteral("表格列设置")), &QAction::triggered, this,
            &TfrmBaseBillForm::showColumnSettings);
    btnMore->setMenu(moreMenu);
    connect(btnNew, &QPushButton::clicked, this, &TfrmBaseBillForm::newClicked);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBillForm::saveClicked);
    connect(btnSh, &QPushButton::clicked, this, &TfrmBaseBillForm::auditClicked);
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintBill(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    m_keypad = new BillKeypadWidget(this);
    m_keypad->hide();
    connect(chkKeyboard, &QCheckBox::toggled, this, &TfrmBaseBillForm::setKeypadShown);
    // The check box holds the state: closing the keypad unticks it, and its toggled signal then
    // runs setKeypadShown.
    connect(m_keypad, &BillKeypadWidget::closed, this, [this] { chkKeyboard->setChecked(false); });

    auto *body = new QVBoxLayout;
    body->addLayout(m_header);
    body->addLayout(scanRow);
    body->addWidget(strGrid, 1);
    setBodyAndButtons(body, {btnNew, btnSave, btnSh, btnPrint, btnMore, btnClose});

    // The code is given at the first save; the totals are worked out. Neither takes typing.
    edtBillCode->setFocusPolicy(Qt::ClickFocus);
    InputMethodPolicy::latinOnly(edtBillCode);
    InputMethodPolicy::latinOnly(dtpDate);
    InputMethodPolicy::latinOnly(edtSn);
    btnEmp->setFocusPolicy(Qt::NoFocus);
    // Has to come after the grid and the buttons are built, since the tab chain ends with them.
    setFieldOrder(baseHeaderFields());

    CommandShortcut::bind(this, btnNew, QKeySequence(Qt::CTRL | Qt::Key_N));
    CommandShortcut::bind(this, btnSave, QKeySequence(Qt::CTRL | Qt::Key_S));
    CommandShortcut::bind(this, btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    // Esc is the dialog's own: it closes the window, asking first about unsaved changes.
    btnClose->setToolTip(QStringLiteral("关闭 (Esc)"));
    CommandShortcut::bindHelp(this);
    // Delete removes the current line while the grid has the focus and no cell is being edited.
    CommandShortcut::bindCommand(
        strGrid, QKeySequence(Qt::Key_Delete),
        [this] {
            // The key calls deleteLineClicked directly and not through the menu action, so the
            // action's enabled state has to be asked here.
            if (m_actDelete->isEnabled() && FOpt != otView && strGrid->isEnabled())
                deleteLineClicked();
        },
        true);
    // Shows the key in the menu. The widget context keeps the action from answering while the grid
    // has the focus, so it does not compete with the command bound above.
    m_actDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    m_actDelete->setShortcutContext(Qt::WidgetShortcut);

    FIfsave = false;
    // Starting another bill is opened by a successful save or audit of a new one.
    btnNew->setEnabled(false);
    // InitGrid of a derived window runs from its own constructor, once this base is complete.
}

QList<QWidget *> TfrmBaseBillForm::baseHeaderFields() const
{
    return {edtBillCode, dtpDate, edtMyBillCode, edtBillMan, edtBillNote};
}

// Chains the given header fields, then the scan row, grid and buttons, in Tab order. A picker
// field is split into its line edit and its button, and the button is left out when it takes no
// focus, as btnEmp does. The order is set pair by pair: A, B, C becomes A to B, then B to C.
void TfrmBaseBillForm::setFieldOrder(const QList<QWidget *> &headerFields)
{
    QList<QWidget *> chain;
    for (QWidget *field : headerFields) {
        if (auto *picker = qobject_cast<ButtonEdit *>(field)) {
            chain << picker->lineEdit();
            if (picker->button()->focusPolicy() != Qt::NoFocus)
                chain << picker->button();
        } else {
            chain << field;
        }
    }
    chain << edtSn << chkKeyboard << strGrid << btnNew << btnSave << btnSh << btnPrint << btnMore
          << btnClose;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

QLineEdit *TfrmBaseBillForm::billManEdit() const
{
    return edtBillMan->lineEdit();
}

// From the first call on, one of the two stamps shows; until then the constructor keeps both
// hidden.
void TfrmBaseBillForm::showAuditedStamp(bool audited)
{
    imgSh->setVisible(audited);
    imgNoSh->setVisible(!audited);
}

bool TfrmBaseBillForm::auditedStampShown() const
{
    // isHidden() and not isVisible(), which would be false for either stamp as long as the window
    // itself is not on the screen.
    return !imgSh->isHidden();
}

// Swaps the stamp and reports success, nothing more; the callers here take false as a failed
// audit.
bool TfrmBaseBillForm::AuditBill()
{
    showAuditedStamp(true);
    return true;
}

bool TfrmBaseBillForm::NewBill()
{
    showAuditedStamp(false);
    FOpt = otAdd;
    return true;
}

void TfrmBaseBillForm::AddRecord()
{
    FOpt = otAdd;
}

// Sets the state for editing only; the bill's content is not loaded here, and the code goes
// unused.
void TfrmBaseBillForm::EditRecord(const QString &billCode)
{
    Q_UNUSED(billCode);
    showAuditedStamp(false);
    FOpt = otEdit;
    btnSave->setEnabled(true);
}

// Closes the ways to change the bill. FOpt counts as much as the disabled buttons: the
// recalculation, the cell buttons, the Delete key and GridEnter all test it.
void TfrmBaseBillForm::ViewRecord(const QString &billCode)
{
    Q_UNUSED(billCode);
    FOpt = otView;
    btnSp->setEnabled(false);
    btnSp->hide();
    btnPrice->hide();
    btnSave->setEnabled(false);
    btnSh->setEnabled(false);
    btnNew->setEnabled(false);
    strGrid->setViewMode(true);
}

// Goes by the object name, in any letter case, so renaming the window turns off its price button
// and its Enter route through the grid.
bool TfrmBaseBillForm::isDeliveryBill() const
{
    return objectName().toLower() == QStringLiteral("frmsxchbill");
}

void TfrmBaseBillForm::placeCellButtons()
{
    // Hidden first, so that no button stays behind in the cell just left.
    btnSp->hide();
    btnPrice->hide();
    if (FOpt == otView)
        return;
    const int row = strGrid->currentRow();
    const int column = strGrid->currentColumn();
    if (row >= 0) {
        const QRect cell = strGrid->visualRect(strGrid->model()->index(row, column));
        if (column == BillLinesGrid::ColSpCode || column == BillLinesGrid::ColSpName) {
            // QRect::right() is the last pixel inside the cell, hence the + 1. A cell from 100 to
            // 179 puts the 22 wide button at 179 - 22 + 1 = 158, flush with the edge.
            btnSp->move(cell.right() - btnSp->width() + 1, cell.bottom() - btnSp->height() + 1);
            btnSp->show();
        } else if (column == BillLinesGrid::ColSpPrice && isDeliveryBill()) {
            // At the left edge: the price itself stands at the right.
            btnPrice->move(cell.left() + 1, cell.bottom() - btnPrice->height() + 3);
            btnPrice->show();
        }
    }
    strGrid->viewport()->update();
}

// Copies the product's data into the draft and has BillPriceService work out the price from the
// product, the customer's level and code, and the session's settings. It catches nothing itself;
// both callers run it inside their try block.
void TfrmBaseBillForm::fillRow(int row, const RecordSetModel &products, int productRow,
                               const std::optional<QString> &level, const QString &cusCode)
{
    auto text = [&](const char *field) {
        return products.text(productRow, QString::fromLatin1(field));
    };
    BillDraft::Product product;
    product.spCode = text("SPCODE");
    product.spName = text("SPNAME");
    product.spKg = text("SPKG");
    product.spDw = text("SPDW");
    product.spSn = text("SPSN");
    product.spPinpai = text("SPPINPAI");
    product.spColor = text("SPCOLOR");
    product.spNote = text("SPNOTE");
    product.spOutPrice = products.decimal(productRow, QStringLiteral("SPOUTPRICE"));
    product.spField1 = products.value(productRow, QStringLiteral("SPFIELD1")).toString();
    product.spField2 = products.value(productRow, QStringLiteral("SPFIELD2")).toString();
    product.spInPrice = products.decimal(productRow, QStringLiteral("SPINPRICE"));
    const Session &s = m_dm.session();
    const Decimal price =
        BillPriceService(m_dm).linePrice(product, level, s.SXPrice, cusCode, s.PriceSet);
    m_draft->fillProduct(row, product, price);
}

void TfrmBaseBillForm::FillSpToGrid(const QString &cusCode, const QString &billType,
                                    const RecordSetModel *products, const QList<int> &selectedRows)
{
    if (!products || selectedRows.isEmpty())
        return;
    // " xs " passes as "XS"; any kind other than these two returns without a message.
    const QString kind = billType.trimmed().toUpper();
    if (kind != QStringLiteral("XS") && kind != QStringLiteral("XT"))
        return;
    try {
        // Looked up once, as the customer is the same for all selected rows.
        const std::optional<QString> level = BillPriceService(m_dm).customerLevel(cusCode);
        for (int productRow : selectedRows) {
            // A single product goes into the current row, or into the first empty one when no row
            // is current. Several products each ask for the first empty row anew, because the one
            // before may have taken it.
            int row = selectedRows.size() == 1 ? strGrid->currentRow() : m_draft->firstEmptyRow();
            if (selectedRows.size() == 1 && row < 0)
                row = m_draft->firstEmptyRow();
            // Rows filled before the grid ran out stay. With three products and two empty rows,
            // two are entered and the third is left out after the warning.
            if (row < 0) {
                m_prompter.ShowWarning(QStringLiteral("当前表格行不足填充您所选择的商品，部份选择的"
                                                      "商品行被载断，请在下一张单中录入。"));
                return;
            }
            fillRow(row, *products, productRow, level, cusCode);
        }
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

void TfrmBaseBillForm::FillSpToGrid_SN(const QString &cusCode, const QString &barcode,
                                       const QString &billType)
{
    const QString sn = barcode.trimmed();
    if (sn.isEmpty())
        return;
    try {
        // Found early but tested only after addOneOf: in a full grid, a product that already has a
        // line can still be counted up by scanning it.
        const int target = m_draft->firstEmptyRow();
        RecordSetModel products;
        BillPriceService prices(m_dm);
        prices.productsByBarcode(products, sn);
        if (products.isEmpty()) {
            m_prompter.ShowWarning(
                QStringLiteral("系统找不到该商品条码，请确认商品资料中是否已录入该条码。"));
            // With the unknown code selected, the next scan replaces it instead of being appended.
            edtSn->selectAll();
            edtSn->setFocus();
            return;
        }
        int productRow = 0;
        // Several products can carry one barcode, and then the choice is asked for. An index
        // outside the result counts as no choice and changes nothing.
        if (products.rowCount() > 1) {
            productRow = pickScannedProduct(products, billType);
            if (productRow < 0 || productRow >= products.rowCount())
                return;
        }
        // The same product scanned again adds to its line instead of taking a new one.
        if (m_draft->addOneOf(products.text(productRow, QStringLiteral("SPCODE"))) >= 0)
            return;
        // A full grid has no row for a new product, as with the picker.
        if (target < 0) {
            m_prompter.ShowWarning(QStringLiteral(
                "当前表格行不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。"));
            return;
        }
        fillRow(target, products, productRow, prices.customerLevel(cusCode), cusCode);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

void TfrmBaseBillForm::DeleteDetailInfo()
{
    try {
        m_draft->removeLine(strGrid->currentRow());
    } catch (const std::exception &e) {
        m_prompter.ShowError(QStringLiteral("删除失败：") + QString::fromUtf8(e.what()));
    }
}

void TfrmBaseBillForm::deleteLineClicked()
{
    // The amounts are worked out again after the removal, while the line is no longer among them.
    DeleteDetailInfo();
    RecalcGrid();
}

int TfrmBaseBillForm::GetGridRowCount() const
{
    return m_draft->productRowCount();
}

void TfrmBaseBillForm::clearGrid()
{
    if (m_prompter.AskYesNo(QStringLiteral("确定要清除表格中的数据吗？"))) {
        m_draft->clearLines();
        RecalcGrid();
    }
}

void TfrmBaseBillForm::copyGrid()
{
    QApplication::clipboard()->setText(m_draft->copyText());
}

void TfrmBaseBillForm::RecalcGrid()
{
    // The cell being typed in keeps what is typed; working backwards from the amounts while the
    // cursor stands in the amount column.
    m_draft->recalculate(strGrid->currentColumn() == BillLinesGrid::ColSpMoney,
                         strGrid->editingCell());
}

void TfrmBaseBillForm::editCell(int row, int column)
{
    strGrid->editCell(row, column);
}

// On a delivery bill, Enter goes from quantity through price, ColJk and ColJkPrice to the note,
// then to the product code of the next row. Other columns do nothing here.
void TfrmBaseBillForm::GridEnter(int row, int column)
{
    if (!isDeliveryBill() || FOpt == otView || row < 0)
        return;
    switch (column) {
    case BillLinesGrid::ColSpQty:
        editCell(row, BillLinesGrid::ColSpPrice);
        break;
    case BillLinesGrid::ColSpPrice:
        editCell(row, BillLinesGrid::ColJk);
        break;
    case BillLinesGrid::ColJk:
        editCell(row, BillLinesGrid::ColJkPrice);
        break;
    case BillLinesGrid::ColJkPrice:
        editCell(row, BillLinesGrid::ColSpNote);
        break;
    case BillLinesGrid::ColSpNote:
        // In a grid of 10 rows, Enter in the note of row 8 opens row 9; in row 9, the last one, it
        // clicks btnSave, which does nothing while disabled.
        if (row + 1 < strGrid->rowCount())
            editCell(row + 1, BillLinesGrid::ColSpCode);
        else
            btnSave->click();
        break;
    default:
        break;
    }
}

// AppPath is joined without a separator and so has to end in one: "C:/app/" and a window named
// frmA give "C:/app/GridDB/frmA.ini". The object name must be set before the window is first
// shown, or the layout is looked for under another name.
QString TfrmBaseBillForm::formInfoPath() const
{
    return m_dm.session().AppPath + QStringLiteral("GridDB/") + objectName() +
           QStringLiteral(".ini");
}

void TfrmBaseBillForm::SaveFormInfo()
{
    try {
        QDir().mkpath(m_dm.session().AppPath + QStringLiteral("GridDB"));
        IniFile file(formInfoPath());
        // The two values of this section are the window's width and height, not its position.
        file.writeInteger(SectionXY, QStringLiteral("x"), width());
        file.writeInteger(SectionXY, QStringLiteral("Y"), height());
        // Column 0 is not written. A hidden column is stored as -1, which GetFormInfo takes as
        // hidden, so its width is not kept.
        for (int c = 1; c < BillLinesGrid::ColumnCount; ++c)
            file.writeInteger(SectionGrid, QString::number(c),
                              strGrid->isColumnHidden(c) ? -1 : strGrid->columnWidth(c));
    } catch (const AppError &) {
        // A layout that cannot be written costs only the next opening's layout.
    }
}

void TfrmBaseBillForm::GetFormInfo()
{
    const IniFile file(formInfoPath());
    // Without a stored layout, the sizes set by the constructor stay.
    if (!file.exists())
        return;
    resize(file.readInteger(SectionXY, QStringLiteral("X"), DefaultWidth),
           file.readInteger(SectionXY, QStringLiteral("Y"), DefaultHeight));
    for (const QString &key : file.readSectionKeys(SectionGrid)) {
        bool ok = false;
        const int column = key.trimmed().toInt(&ok);
        // The keys come from a file, so one that is no number or lies outside the grid's columns
        // is passed over and the others still apply.
        if (!ok || column < 0 || column >= BillLinesGrid::ColumnCount)
            continue;
        const int width = file.readInteger(SectionGrid, key, DefaultColumnWidth);
        strGrid->setColumnHidden(column, width < 0);
        if (width >= 0)
            strGrid->setColumnWidth(column, width);
    }
}

void TfrmBaseBillForm::setVisible(bool visible)
{
    // Done at the first showing only, so hiding and showing the window again keeps the size the
    // user gave it. FOpt has to be set by then, because the menu actions are enabled from it just
    // once: deleting unless viewing, clearing for a new bill alone.
    if (visible && !m_shown) {
        m_shown = true;
        // Before the dialog is placed: it is centred and kept on the screen at its final size.
        GetFormInfo();
        WindowFit::fitToScreen(this);
        m_actDelete->setEnabled(FOpt != otView);
        m_actClear->setEnabled(FOpt == otAdd);
    }
    TfrmBase::setVisible(visible);
}

void TfrmBaseBillForm::showEvent(QShowEvent *event)
{
    // The constructor sets the current cell before the signal that places the buttons is
    // connected, so they get their place here.
    placeCellButtons();
    TfrmBase::showEvent(event);
}

QString TfrmBaseBillForm::contentSnapshot() const
{
    // Every field of the header and every cell: a note written, changed or emptied differs from
    // what was loaded. The barcode field only feeds the grid and is left out.
    QStringList parts;
    parts << dtpDate->date().toString(Qt::ISODate);
    for (const QLineEdit *edit : findChildren<QLineEdit *>()) {
        // Editors open inside the grid are skipped, as the draft's snapshot below stands for the
        // lines.
        if (edit == edtSn || strGrid->isAncestorOf(edit))
            continue;
        parts << edit->objectName() + QLatin1Char('=') + edit->text();
    }
    parts << m_draft->snapshot();
    // The separator is a control character, so that text moved from one part to the next does not
    // join up to the same string.
    return parts.join(QLatin1Char('\x1f'));
}

void TfrmBaseBillForm::markClean()
{
    m_cleanSnapshot = contentSnapshot();
}

// A disabled save button counts as nothing to lose: saveClicked disables it on success, so a saved
// bill closes without a question.
bool TfrmBaseBillForm::hasUnsavedChanges() const
{
    // A window whose content was never loaded or started has nothing of the user's to lose.
    return !m_cleanSnapshot.isEmpty() && FOpt != otView && btnSave->isEnabled() &&
           contentSnapshot() != m_cleanSnapshot;
}

// The close button and Esc both arrive here by way of reject(), so the question is asked in one
// place. Returning before the base call keeps the dialog open, and the layout is written only once
// closing is settled.
void TfrmBaseBillForm::done(int result)
{
    if (result != QDialog::Accepted && hasUnsavedChanges() &&
        !m_prompter.AskYesNo(
            QStringLiteral("单据内容已修改但尚未保存，关闭后这些修改将丢失。确定要关闭吗？")))
        return;
    SaveFormInfo();
    TfrmBase::done(result);
}

void TfrmBaseBillForm::showColumnSettings()
{
    TfrmstrGridColSet settings(m_prompter, this);
    settings.ShowME(strGrid);
}

void TfrmBaseBillForm::setKeypadShown(bool shown)
{
    // setChecked emits toggled, which calls this method again; the test ends that round, as the
    // box then already has the wanted state.
    if (chkKeyboard->isChecked() != shown)
        chkKeyboard->setChecked(shown);
    m_keypad->setVisible(shown);
    if (shown) {
        // A position of 0,0 is taken as never placed. In a 1240 by 720 window, a keypad of 300 by
        // 200 goes to 920,460; one moved by the user stays where it is.
        if (m_keypad->pos().isNull())
            m_keypad->move(width() - m_keypad->width() - 20, height() - m_keypad->height() - 60);
        m_keypad->raise();
        strGrid->setFocus();
    }
}

void TfrmBaseBillForm::newClicked()
{
    FIfsave = false;
    NewBill();
    btnNew->setEnabled(false);
    btnSave->setEnabled(true);
    // FisSh carries the audit button's state over from the last save, or true after an audit from
    // the button.
    btnSh->setEnabled(FisSh);
    strGrid->setEnabled(true);
    // Comes last, so that what a new bill starts with counts as unchanged.
    markClean();
}

void TfrmBaseBillForm::autoPrint()
{
    // Prints by the button, so nothing is printed while it is disabled.
    if (m_dm.session().SavedPopPrint == 1)
        btnPrint->click();
}

// Checks, stores, then audits according to the settings. Once the bill is stored it stays so: a
// failed audit does not take the save back, it only ends the method before the success message and
// the automatic print.
void TfrmBaseBillForm::saveClicked()
{
    // A cell still being typed in is stored first, or the save stops at its refusal.
    if (!strGrid->finishEditing() || !CheckBill())
        return;
    // Each wait started here is ended before this method opens a message box.
    m_prompter.beginWait(QStringLiteral("正在处理，请稍后......"));
    bool saved = false;
    // Cleared before storing; when it is set afterwards, the reason has been shown and the general
    // message is left out.
    m_saveFailureShown = false;
    if (FOpt == otAdd)
        saved = SaveAddBill();
    else if (FOpt == otEdit)
        saved = SaveEditBill();
    // Grid and buttons have not been touched yet, so the user can correct the bill and save again.
    if (!saved) {
        m_prompter.endWait();
        if (!m_saveFailureShown)
            m_prompter.ShowError(QStringLiteral("保存失败"));
        return;
    }
    btnSave->setEnabled(false);
    strGrid->setEnabled(false);
    if (FOpt == otAdd)
        btnNew->setEnabled(true);
    FIfsave = true;
    // The enabled audit button stands for the right to audit. FisSh keeps that for the next new
    // bill.
    const bool mayAudit = btnSh->isEnabled();
    FisSh = mayAudit;
    // With the setting at 1, the audit follows without a question; otherwise the user is asked
    // below.
    if (m_dm.session().SaveAndSh == 1) {
        if (mayAudit) {
            m_prompter.endWait();
            m_prompter.beginWait(QStringLiteral("正在审核数据，请稍后..."));
            const bool audited = AuditBill();
            m_prompter.endWait();
            if (!audited) {
                m_prompter.ShowError(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"));
                return;
            }
            m_prompter.ShowInfo(QStringLiteral("单据信息已保存并审核入账成功。"));
        } else {
            m_prompter.endWait();
            m_prompter.ShowInfo(QStringLiteral("单据已成功存入草稿。"));
        }
        autoPrint();
        return;
    }
    m_prompter.endWait();
    if (mayAudit) {
        // Answering no leaves the bill stored but not audited, and the automatic print still
        // follows.
        if (m_prompter.AskYesNo(QStringLiteral("单据保存成功，审核后单据正式生效，是否审核？"))) {
            if (!AuditBill()) {
                m_prompter.ShowError(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"));
                return;
            }
            m_prompter.ShowInfo(QStringLiteral("单据信息已审核入账成功。"));
        }
    } else {
        m_prompter.ShowInfo(QStringLiteral("单据保存成功。"));
    }
    autoPrint();
}

void TfrmBaseBillForm::auditClicked()
{
    // FIfsave is set by a successful save and cleared again by newClicked, so a new bill has to be
    // stored before it can be audited.
    if (!FIfsave) {
        m_prompter.ShowWarning(QStringLiteral("单据未保存，不能执行审核过程。"));
        return;
    }
    m_prompter.beginWait(QStringLiteral("正在审核数据,请稍后..."));
    const bool audited = AuditBill();
    m_prompter.endWait();
    if (!audited) {
        m_prompter.ShowError(QStringLiteral("审核失败，请关闭窗口重试。"));
        return;
    }
    FisSh = true;
    // A window opened for editing does not get the button for a further new bill.
    if (FOpt == otAdd)
        btnNew->setEnabled(true);
    m_prompter.ShowInfo(QStringLiteral("审核成功，本单据已生效！"));
}
