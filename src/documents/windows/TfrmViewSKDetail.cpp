/*
 * Shows the receipts booked against one delivery note in a grid that totals their amounts. The
 * caller sets FBusBillCode before the window is shown; the first show then loads the rows through
 * ReceiptService into the model behind the grid. After a successful load the columns are fitted to
 * their contents.
 */
#include "TfrmViewSKDetail.h"

#include "AppError.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "Prompter.h"
#include "ReceiptService.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"

#include <QTableView>
#include <QVBoxLayout>

TfrmViewSKDetail::TfrmViewSKDetail(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmViewSKDetail"));
    setWindowTitle(QStringLiteral("查看送货单收款明细"));
    m_model = new RecordSetModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrd1"));
    m_grid->setModel(m_model);
    m_grid->setColumns({
        {QStringLiteral("BILLCODE"), QStringLiteral("收款单号")},
        {QStringLiteral("BUSBILLCODE"), QStringLiteral("送货单号")},
        {QStringLiteral("DDATE"), QStringLiteral("收款日期")},
        {QStringLiteral("SKMAN"), QStringLiteral("收款人")},
        {QStringLiteral("UNITCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("UNITNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("BILLMONEY"), QStringLiteral("本次收款金额")},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
        {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
    });
    m_grid->setColumnWidthHint(QStringLiteral("BILLCODE"), 150);
    m_grid->setColumnWidthHint(QStringLiteral("BUSBILLCODE"), 150);
    // BILLMONEY is the only column that is summed; the total covers audited and unaudited receipts
    // alike, since load does not filter by state.
    m_grid->setSumFields({QStringLiteral("BILLMONEY")});
    m_grid->setEmptyText(QStringLiteral("暂无收款单记录"));
    const QString moneySet = dm.session().MoneySet;
    m_model->setDecimalFormat(QStringLiteral("BILLMONEY"), moneySet);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    resize(900, 400);
}

void TfrmViewSKDetail::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Showing the window again keeps the rows it has; a caller that changes FBusBillCode on an
    // open list must call load itself.
    if (!m_model->isOpen())
        load();
}

void TfrmViewSKDetail::load()
{
    // The wait notice lasts until this method returns, so it covers the query as well as the
    // column sizing.
    WaitScope wait(m_prompter, QStringLiteral("正在载入数据......"));
    try {
        ReceiptService(m_dm).receiptsOfNote(*m_model, FBusBillCode);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("获取收款明细出错：") + e.fullText());
        // After a failed query the column widths are left as they were.
        return;
    }
    QTableView *view = m_grid->view();
    view->resizeColumnsToContents();
    // Each column gets 20 pixels beyond its content, so one fitted at 80 becomes 100. Fitting
    // first makes the result the same on every reload; without it the padding would add up.
    for (int c = 0; c < m_model->columnCount(); ++c)
        view->setColumnWidth(c, view->columnWidth(c) + 20);
}
