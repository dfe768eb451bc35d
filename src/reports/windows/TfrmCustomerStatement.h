#pragma once

#include "CustomerStatementService.h"
#include "TfrmBaseQueryLeftManager.h"

class ChoiceComboBox;
class PickerComboBox;
class QCheckBox;

// "客户对账单": for one customer or every customer with movements in the period, the opening
// balance, the audited notes and receipts of the period in date order with the running balance,
// and the closing balance. Printing hands one customer's statement (the customer of the current
// row) to the print window.
class TfrmCustomerStatement : public TfrmBaseQueryLeftManager
{
    Q_OBJECT

public:
    TfrmCustomerStatement(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmCustomerStatement() override;

    // Filters the window to one customer and runs the statement (again, when it is already
    // open). The name is only shown; the code decides.
    void showCustomer(const QString &cusCode, const QString &cusName);

    void RefreshRecord() override;
    void PrintRecord() override;
    // "导出" writes the whole statement, not only the page on screen.
    void ToExcel(DataGrid *grid, const QString &sheetName) override;

    // A period shortcut ("本月", "上月", "本季度", "本年"); "自定义" keeps the dates. Does not
    // rerun.
    void choosePeriod(const QString &entry);
    // The criteria as the panel shows them.
    CustomerStatementFilter currentFilter() const;
    // The statement of the last run.
    const CustomerStatement &statement() const { return m_statement; }

protected:
    void FormShow() override;

private:
    void buildFilters();
    void applyFormats(RecordSetModel &model) const;
    std::optional<QString> pickCustomer();

    CustomerStatementService m_service;
    CustomerStatement m_statement;
    CustomerStatementFilter m_filter;
    QCheckBox *btnUnit = nullptr;
    PickerComboBox *cbbUnit = nullptr;
    QCheckBox *btnSettled = nullptr;
    ChoiceComboBox *cbbPeriod = nullptr;
    bool m_settingPeriod = false;
};
