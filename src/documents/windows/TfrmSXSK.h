#pragma once

#include "TOpType.h"
#include "TfrmBaseDataLeftManager.h"

#include <functional>

// The list of receipts ("收款单管理"): receipts of a date range page by page with their life
// cycle (delete, audit, unaudit) through ReceiptService. Auditing a receipt adds its amount to
// its delivery note, unauditing subtracts it. The entry and print windows are hooks; a command
// whose window is not hooked stays disabled.
class TfrmSXSK : public TfrmBaseDataLeftManager
{
    Q_OBJECT

public:
    using EntryWindow = std::function<void(const QString &code, TOpType op)>;
    using CodeWindow = std::function<void(const QString &code)>;

    TfrmSXSK(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    void setEntryWindow(EntryWindow entry);
    void setPrintWindow(CodeWindow print);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;
    void ConfirRecord() override;
    void CancelRecord() override;
    QList<TFieldObj> FillComboBoxField() const override;
    void SearchRecord(const QString &beginDate, const QString &endDate, const QString &fieldName,
                      const QString &fieldValue, bool like, TBillState bs) override;
    QString captionTable() const override { return QStringLiteral("SKFKBILL"); }

protected:
    void FormShow() override;

private:
    int currentRow() const;
    QString currentCode() const;
    void openEntry(const QString &code, TOpType op);
    void updateHooks();

    EntryWindow m_entry;
    CodeWindow m_print;
};
