#pragma once

#include "DeliveryBill.h"
#include "TfrmBaseBillForm.h"

#include <functional>

class ButtonEdit;
class DataGrid;
class QDialog;
class QLineEdit;

// "销售送货单": writes, changes, audits and shows one delivery note. Storing and auditing go
// through DeliveryBillService; the pickers of customers, employees, products and lookup lists are
// opened through the Prompter, which a test scripts.
class TfrmSXCHBill final : public TfrmBaseBillForm
{
    Q_OBJECT

public:
    // productAddAllowed: the operator may add products from within the product picker.
    TfrmSXCHBill(Tdm &dm, Prompter &prompter, bool productAddAllowed, QWidget *parent = nullptr);

    void InitGrid() override;
    bool NewBill() override;
    bool CheckBill() override;
    bool SaveAddBill() override;
    bool SaveEditBill() override;
    bool AuditBill() override;
    void PrintBill() override;
    // Opens the print window for the stored note with this code; without it the print button
    // stays off.
    using PrintWindow = std::function<void(const QString &billCode)>;
    void setPrintWindow(PrintWindow print);
    void RecalcGrid() override;

    // Prepare the window and show it modally.
    void AddRecord() override;
    void EditRecord(const QString &billCode) override;
    void ViewRecord(const QString &billCode) override;
    // The same without showing: false when the window is not to be shown (the note is missing,
    // or audited when a change was asked for).
    bool prepareAdd();
    bool prepareEdit(const QString &billCode);
    bool prepareView(const QString &billCode);

    // The header labels and the line columns take the titles the user gave the note list's
    // columns (when the list is open and has them).
    void setCaptionGrids(const DataGrid *bills, const DataGrid *lines);

    // The note as the window shows it (lines with a product code and an amount, in grid order).
    DeliveryBill billFromWindow() const;

    // The customer picker ("客户名称": Enter or its button), the lookup pickers of the settlement
    // method (7), delivery method (8) and car number (9).
    void pickCustomer();
    void pickLookup(int tableType, QLineEdit *field);
    // Enter in the barcode field.
    void scanBarcode();
    // A key released in the whole-bill discount field.
    void applyWholeDiscount();

    QLineEdit *field(const char *name) const;
    QString billCode() const;

protected:
    QString pickEmployee() override;
    int pickScannedProduct(RecordSetModel &products, const QString &billType) override;
    void productButtonClicked() override;
    void priceButtonClicked() override;
    void deleteLineClicked() override;
    void GridEnter(int row, int column) override;

private:
    QLineEdit *addEdit(int row, int column, const QString &caption, const char *name,
                       bool numeric = false);
    ButtonEdit *addButtonEdit(int row, int column, const QString &caption, const char *name,
                              const char *buttonName);
    bool hasCustomer();
    QString cusCode() const;
    void searchKeyword(int row, const QString &keyword);
    void showBill(const DeliveryBill &bill);
    bool saveBill(bool isNew);
    void updateReceivable();
    // Recalculates lines and totals; false (the error shown) when a number overflows.
    bool recalculate();
    // After another workstation changed the note: offers to show its stored state.
    void offerReload();

    bool m_productAddAllowed = false;
    bool m_printPermitted = false;
    PrintWindow m_print;
    QString m_scannedBarcode;
    // The stored note's record version when it was opened for editing.
    qint64 m_loadedVersion = 0;
    ButtonEdit *edtCusName = nullptr;
    QLineEdit *edtBillCodeField = nullptr;
    QLineEdit *edtMyBillCodeField = nullptr;
    QLineEdit *edtBillNoteField = nullptr;
    QLineEdit *edtCusAddr = nullptr;
    QLineEdit *edtCusPhone = nullptr;
    QLineEdit *edtCusMan = nullptr;
    QLineEdit *edtDBillCode = nullptr;
    QLineEdit *edtFPCode = nullptr;
    ButtonEdit *edtMoneyType = nullptr;
    ButtonEdit *edtShType = nullptr;
    ButtonEdit *edtCarNo = nullptr;
    QLineEdit *edtWLMoney = nullptr;
    QLineEdit *edtBillMoney = nullptr;
    QLineEdit *edtBillQty = nullptr;
    QLineEdit *edtYHMoney = nullptr;
    QLineEdit *edtYSMoney = nullptr;
    QLineEdit *edtGetedMoney = nullptr;
    QLineEdit *edtJK = nullptr;
};
