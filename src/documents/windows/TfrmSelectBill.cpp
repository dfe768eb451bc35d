/*
 * Lists the delivery notes that one customer still owes money on and hands the picked one back to
 * the caller. The caller sets FstrCusName before showing the window, because the first show runs
 * the query with it. A double click marks the row as current, raises FisSelect and accepts the
 * dialog; the caller then reads billCode, which looks the code up from the grid's current row.
 */
#include "TfrmSelectBill.h"

#include "AppError.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "DocumentListService.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QTableView>
#include <QVBoxLayout>

TfrmSelectBill::TfrmSelectBill(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmSelectBill"));
    setWindowTitle(QStringLiteral("单据选择（双击选择）"));
    m_model = new RecordSetModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrd1"));
    m_grid->setModel(m_model);
    m_grid->setColumns({
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号")},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额")},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠金额")},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收金额")},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("已收金额")},
        {QStringLiteral("NOGET"), QStringLiteral("未收金额")},
    });
    m_grid->setColumnWidthHint(QStringLiteral("BILLCODE"), 150);
    const QString moneySet = dm.session().MoneySet;
    // These names must match the column fields above, so that the amounts are shown in the
    // session's money format.
    for (const char *field : {"BILLMONEY", "YHMONEY", "YSMONEY", "GETEDMONEY", "NOGET"})
        m_model->setDecimalFormat(QString::fromLatin1(field), moneySet);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, &TfrmSelectBill::choose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    resize(860, 420);
}

void TfrmSelectBill::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // A list already loaded, for instance by a direct call to load, is not queried again.
    if (!m_model->isOpen())
        load();
}

void TfrmSelectBill::load()
{
    // A reload drops an earlier pick, so FisSelect stays false until choose runs again.
    FisSelect = false;
    try {
        const ListStatement notes = DocumentListService::notesToSettle(FstrCusName);
        QSqlQuery q = m_dm.exec(notes.sql, notes.values);
        m_model->load(q);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

void TfrmSelectBill::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // billCode reads the current row, so it has to be set before the dialog closes.
    m_grid->setCurrentRow(row);
    FisSelect = true;
    accept();
}

QString TfrmSelectBill::billCode() const
{
    // This follows the current row whether or not a pick was made; FisSelect tells the two cases
    // apart.
    const int row = m_grid->currentRow();
    return row < 0 ? QString() : m_model->text(row, QStringLiteral("BILLCODE"));
}
