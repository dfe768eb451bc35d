#pragma once

#include "TfrmBaseBaseInfoInput.h"

#include <optional>

class ButtonEdit;
class DataGrid;
class Decimal;
class QDateEdit;
class QLineEdit;
class QPushButton;
struct Receipt;

// "销售收款单": one receipt written, changed, viewed or audited. Auditing adds the amount to the
// delivery note's received money and settles the note when the receivable is reached. Opened by
// the receipt list, and by the delivery-note list prefilled with a note (FisClear off: clearing
// keeps what the note gave, and the window closes after its save). Pickers are opened through
// the Prompter, which a test scripts.
class TfrmSXSKBill : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    TfrmSXSKBill(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    bool FIfsave = false;
    // Whether this operator may audit here (the audit button's permission).
    bool FisSh = false;
    // False while the window serves one delivery note from the note list.
    bool FisClear = true;

    // Fills the note, its customer ("code)name") and the proposed amount before AddRecord, for a
    // window opened with FisClear off.
    void prefill(const QString &busBillCode, const QString &customer, const QString &amount);

    // Each prepares the window; the record forms then show it modally. An edit or view of a
    // receipt that is gone shows nothing.
    bool prepareAdd();
    bool prepareEdit(const QString &code);
    bool prepareView(const QString &code);
    void AddRecord() override;
    void EditRecord(const QString &code) override;
    void ViewRecord(const QString &code) override;

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    // Audits the stored receipt; false after the reason was shown.
    bool AuditBill();

    // "新增(&A)", "保存(&S)", "审核".
    void newClicked();
    void saveClicked();
    void auditClicked();

    // The labels take the titles the user gave the receipt list's columns.
    void setCaptionGrid(DataGrid *grid);

    QLineEdit *field(const char *name) const;
    QPushButton *auditButton() const { return btnSh; }
    QPushButton *saveButton() const { return btnSave; }
    QPushButton *newButton() const { return btnAdd; }
    ButtonEdit *customerEdit() const { return edtCusName; }
    ButtonEdit *billEdit() const { return edtBusBillCode; }
    ButtonEdit *handlerEdit() const { return edtSKMan; }
    QDateEdit *dateEdit() const { return dtpDate; }

    // Whether the fields differ from what was loaded or saved last.
    bool hasUnsavedChanges() const;

protected:
    // Closing with unsaved changes asks first.
    void done(int result) override;

private:
    void clearFields();
    QString contentSnapshot() const;
    void markClean();
    // An amount above what the note still owes is allowed, but only after a question: it is
    // more often a typing slip than a real over-payment.
    bool confirmOverPayment(const Decimal &money);
    // The stored receipt; nothing when it is gone or could not be read (the reason was shown).
    std::optional<Receipt> loadReceipt(const QString &code);
    void showReceipt(const Receipt &receipt);
    Receipt receipt() const;
    void pickCustomer();
    void pickBill();
    void pickHandler();
    // Audits after a save and says how it went.
    void auditAfterSave(const QString &success);

    QDateEdit *dtpDate = nullptr;
    ButtonEdit *edtSKMan = nullptr;
    ButtonEdit *edtCusName = nullptr;
    ButtonEdit *edtBusBillCode = nullptr;
    QLineEdit *edtMoney = nullptr;
    QLineEdit *edtNote = nullptr;
    QPushButton *btnSh = nullptr;
    QString m_cleanSnapshot;
};
