#pragma once

#include "TOpType.h"
#include "TfrmBaseDataLeftManager.h"

#include <functional>

class QAction;
class QRadioButton;

// The list of delivery notes ("送货单据管理"): the notes of a date range page by page, the lines
// of the current note below, and the life cycle of a note (delete, audit, unaudit, settle)
// through DeliveryBillService. Entry, receipt, receipt history and print windows are opened
// through hooks; a command whose window is not hooked stays disabled.
class TfrmSXCH : public TfrmBaseDataLeftManager
{
    Q_OBJECT

public:
    // Opens the entry window for a note: empty code with otAdd.
    using EntryWindow = std::function<void(const QString &code, TOpType op)>;
    // Opens a new receipt prefilled with the note, its customer ("code)name") and the amount
    // still outstanding, written with the money format.
    using ReceiptWindow = std::function<void(const QString &billCode, const QString &customer,
                                             const QString &amount)>;
    // Opens a window for one note code (the receipts of a note, the print window).
    using CodeWindow = std::function<void(const QString &code)>;

    TfrmSXCH(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    void setEntryWindow(EntryWindow entry);
    void setReceiptWindow(ReceiptWindow receipt);
    void setReceiptHistoryWindow(CodeWindow history);
    void setPrintWindow(CodeWindow print);
    // 批量打印: prints the ticked notes (rows of the list, in list order) as one job.
    void setBatchPrintWindow(std::function<void(const QList<int> &rows)> print);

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
    QString captionTable() const override { return QStringLiteral("BUSBILL"); }

    // "为当前送货单收款" and "查看当前送货单收款明细".
    void receiptForBill();
    void viewReceipts();
    // Settling: the current note, or every audited unsettled note of the page.
    void settleCurrent();
    void settlePage();
    // Audit every unaudited note of the page, or unaudit every audited one; each note in its own
    // transaction with the rules of the single command. The first failure stops the run.
    void auditPage();
    void batchPrint();
    void unauditPage();

    // The colour of a row's text: red pending, orange audited but unsettled, default settled.
    static QColor rowColour(bool isSh, bool isOver);

protected:
    void FormShow() override;
    void CurrentBillChanged(int row) override;

private:
    int currentRow() const;
    QString currentCode() const;
    bool rowFlag(int row, const QString &field) const;
    void openEntry(const QString &code, TOpType op);
    void showLines();
    void updateHooks();

    EntryWindow m_entry;
    ReceiptWindow m_receipt;
    CodeWindow m_history;
    CodeWindow m_print;
    std::function<void(const QList<int> &rows)> m_batchPrint;
    QRadioButton *rbOver = nullptr;
    QRadioButton *rbNotOver = nullptr;
    QList<QAction *> m_receiptActions;
    QList<QAction *> m_historyActions;
};
