/*
 * Gathers products into a table of barcode labels and hands that table to the report window.
 * addProducts copies the rows picked in TfrmSelectSp into m_labels, the user can edit the print
 * quantity in the grid, and printLabels passes on what the model makes of it. m_labels is the
 * state all the buttons but the closing one work on; its signals control the hint over the empty
 * grid and the warning about a refused quantity.
 */
#include "TfrmPrintBarCode.h"

#include "BarcodeLabelModel.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TfrmBillReport.h"
#include "TfrmSelectSp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmPrintBarCode::TfrmPrintBarCode(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmPrintBarCode"));
    setWindowTitle(QStringLiteral("打印条码标签"));
    resize(900, 480);

    auto *note =
        new QLabel(QStringLiteral("说明：先点击添加商品，然后再点击打印条码按钮进行打印"), this);
    note->setObjectName(QStringLiteral("lbNote"));
    btnAdd = addButton(QStringLiteral("btnAdd"), QStringLiteral("添加商品(&A)"));
    btnClear = addButton(QStringLiteral("btnClear"), QStringLiteral("清空商品(&C)"));
    btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("打印条码(&P)"));
    btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&E)"));
    connect(btnAdd, &QPushButton::clicked, this, &TfrmPrintBarCode::addProducts);
    connect(btnClear, &QPushButton::clicked, this, &TfrmPrintBarCode::clearProducts);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmPrintBarCode::printLabels);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    m_labels = new BarcodeLabelModel(dm.session().PriceSet, this);
    // Queued so that the warning opens after the model has finished refusing the edit. A modal box
    // opened straight from the signal would run its own event loop in the middle of the cell's
    // edit.
    connect(
        m_labels, &BarcodeLabelModel::printQtyRefused, this,
        [this] {
            m_prompter.ShowWarning(QStringLiteral("每种商品一次最多打印%1张标签。")
                                       .arg(BarcodeLabelModel::MaxPrintQty));
        },
        Qt::QueuedConnection);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // Must precede the header calls below: the sections that moveSection shifts come from the
    // model's columns. Its first argument is a visual position, which equals the column number
    // only because nothing has been moved yet; 2 is the third place.
    m_grid->setModel(m_labels);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->setDefaultSectionSize(24);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setMinimumSectionSize(72);
    // The one column the user types in sits beside the product's name, not off to the right.
    m_grid->horizontalHeader()->moveSection(BarcodeLabelModel::ColSpPrintQty, 2);
    // A child of the viewport rather than of a layout, so it floats over the cell area, below the
    // header.
    lbEmpty =
        new QLabel(QStringLiteral("暂无商品信息，请点击\"添加商品\"按钮选择"), m_grid->viewport());
    lbEmpty->setObjectName(QStringLiteral("lbEmpty"));
    lbEmpty->setStyleSheet(QStringLiteral("color: gray;"));
    lbEmpty->move(12, 12);
    lbEmpty->adjustSize();
    // The hint follows just these two signals, so clearing must reset the model to bring it back,
    // and removing single rows would need a further connection.
    connect(m_labels, &QAbstractItemModel::rowsInserted, this, &TfrmPrintBarCode::updateEmptyText);
    connect(m_labels, &QAbstractItemModel::modelReset, this, &TfrmPrintBarCode::updateEmptyText);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnClear, btnPrint})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
}

void TfrmPrintBarCode::updateEmptyText()
{
    // Runs after each appended label too, so the columns are fitted again as rows arrive; an empty
    // table keeps its widths.
    lbEmpty->setVisible(m_labels->rowCount() == 0);
    if (m_labels->rowCount() > 0)
        m_grid->resizeColumnsToContents();
}

void TfrmPrintBarCode::addProducts()
{
    TfrmSelectSp dialog(m_dm, m_prompter, this);
    dialog.prepare(QStringLiteral("XS"));
    m_prompter.runDialog(dialog);
    // FIsSelect decides, not the dialog's result code; when it is false the table stays untouched.
    if (!dialog.FIsSelect)
        return;
    // Refers to the model inside the dialog, so the labels have to be filled while the dialog
    // still exists.
    const RecordSetModel &rows = *dialog.model();
    const auto raw = [&rows](int row, const char *field) {
        return rows.value(row, QLatin1String(field)).toString();
    };
    // Rows with a blank barcode are passed over without a message: of five picked rows with two
    // blank, three labels are added.
    for (int row : dialog.selectedRows()) {
        // A product without a barcode cannot make a label.
        if (raw(row, "SPSN").trimmed().isEmpty())
            continue;
        BarcodeLabel label;
        label.SpCode = raw(row, "SPCODE");
        label.SpName = raw(row, "SPNAME");
        label.SpKg = raw(row, "SPKG");
        label.SpPinPai = raw(row, "SPPINPAI");
        label.SpColor = raw(row, "SPCOLOR");
        label.SpDW = raw(row, "SPDW");
        label.SpSn = raw(row, "SPSN");
        label.SpOutPrice = rows.decimal(row, QStringLiteral("SPOUTPRICE"));
        label.SpNote = raw(row, "SPNOTE");
        // Each product starts with one label; the user raises the number in the grid, up to
        // MaxPrintQty.
        label.SpPrintQty = 1;
        m_labels->append(label);
    }
}

void TfrmPrintBarCode::clearProducts()
{
    m_labels->clear();
}

void TfrmPrintBarCode::printLabels()
{
    if (m_labels->rowCount() == 0) {
        m_prompter.ShowWarning(
            QStringLiteral("没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"));
        return;
    }
    // The print table is built afresh each time, so printing twice prints the same labels.
    TfrmBillReport report(m_dm, m_prompter, this);
    // report is destroyed when this method ends, so its work has to be done before ShowReport
    // returns.
    report.ShowReport(btBarCodeBySn, QString(), m_labels->printTable(), 0);
}
