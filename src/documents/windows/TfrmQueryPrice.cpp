/*
 * Lists the prices of one product for one customer in a period and hands the chosen one back as
 * text. The caller first calls open, which fixes product and customer; search then repeats the
 * listing for the dates in the pickers. Both go through list into the same model. choosePrice
 * leaves its result in FstrPrice before it accepts the dialog.
 */
#include "TfrmQueryPrice.h"

#include "AppError.h"
#include "BillPriceService.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmQueryPrice::TfrmQueryPrice(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmQueryPrice"));
    setWindowTitle(QStringLiteral("近期价格比较"));
    const QDate today = m_dm.today();
    // The period starts on the first of the current month: for 2024-02-10 that is 2024-02-01.
    dtp1 = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp2 = new QDateEdit(LastDayOfMonth(today), this);
    dtp2->setObjectName(QStringLiteral("dtp2"));
    for (QDateEdit *d : {dtp1, dtp2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnQuery = addButton(QStringLiteral("btnQuery"), QStringLiteral("查询"));
    btnSelect = addButton(QStringLiteral("btnSelect"), QStringLiteral("选择价格"));
    connect(btnQuery, &QPushButton::clicked, this, &TfrmQueryPrice::search);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmQueryPrice::choosePrice);

    m_model = new RecordSetModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrd1"));
    m_grid->setModel(m_model);
    m_grid->setColumns({
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号")},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("SPPRICE"), QStringLiteral("单价")},
    });
    m_grid->setColumnWidthHint(QStringLiteral("BILLCODE"), 150);
    m_grid->setEmptyText(QStringLiteral("暂无数据显示"));
    const QString priceSet = dm.session().PriceSet;
    m_model->setDecimalFormat(QStringLiteral("SPPRICE"), priceSet);
    // choosePrice reads the grid's current row, so the clicked row must be made current first.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int row) {
        m_grid->setCurrentRow(row);
        choosePrice();
    });

    auto *top = new QHBoxLayout;
    auto *lbFrom = new QLabel(QStringLiteral("从"), this);
    lbFrom->setBuddy(dtp1);
    auto *lbTo = new QLabel(QStringLiteral("至"), this);
    lbTo->setBuddy(dtp2);
    top->addWidget(lbFrom);
    top->addWidget(dtp1);
    top->addWidget(lbTo);
    top->addWidget(dtp2);
    top->addWidget(btnQuery);
    top->addStretch();
    top->addWidget(btnSelect);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    resize(560, 360);
}

void TfrmQueryPrice::open(const QString &spCode, const QString &cusCode)
{
    // The codes are kept because search uses them again. An AppError from this first listing goes
    // to the caller, while search shows its own errors.
    m_spCode = spCode.trimmed();
    m_cusCode = cusCode.trimmed();
    const QDate today = m_dm.today();
    list(QDate(today.year(), today.month(), 1), LastDayOfMonth(today));
}

void TfrmQueryPrice::list(const QDate &from, const QDate &to)
{
    BillPriceService(m_dm).pricesToCustomer(*m_model, m_spCode, m_cusCode, from, to);
}

void TfrmQueryPrice::search()
{
    try {
        list(dtp1->date(), dtp2->date());
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

void TfrmQueryPrice::choosePrice()
{
    const int row = m_grid->currentRow();
    // Tests for an empty model as well as for a missing current row, so the price below is read
    // from a listed row.
    if (m_model->isEmpty() || row < 0) {
        m_prompter.ShowInfo(QStringLiteral("没有数据可选择。"));
        return;
    }
    const std::optional<Decimal> price = m_model->decimal(row, QStringLiteral("SPPRICE"));
    // A row without a readable price gives an empty string, and the dialog is still accepted.
    FstrPrice = price ? price->toString() : QString();
    // Must follow the reading of the price, which comes from this model.
    m_model->clear();
    accept();
}
