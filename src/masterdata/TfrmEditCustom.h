#pragma once

#include "DataGrid.h"
#include "TfrmBaseBaseInfoInput.h"

#include <QHash>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct CustomerRecord;

// "新增记录" / "修改记录" of a customer (ZLCUSTOM), opened modally by the customer list.
class TfrmEditCustom : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    TfrmEditCustom(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Each prepares the window and shows it modally; an edit or view of a customer that is gone
    // shows nothing.
    void AddRecord() override;
    void EditRecord(const QString &code) override;
    void ViewRecord(const QString &code) override;

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // The labels take the titles the user gave the list's columns.
    void setCaptionGrid(DataGrid *grid) { m_captionGrid = grid; }

    // "自动编码": stores the choice as the setting and fills or empties the code.
    void setAutoCode(bool on);
    // "修改编码": moves the customer and everything that names it to a new code.
    void editCode();
    // The category picker; closing it without a choice empties the field.
    void chooseClass();

Q_SIGNALS:
    // A customer was stored under this code (added, changed or given a new code).
    void saved(const QString &code);

protected:
    QString automaticCode() override;

private:
    QLineEdit *addEdit(const QString &name, const QString &caption, int maxLength,
                       const QString &field);
    void applyGridCaptions();
    void fill(const CustomerRecord &record);
    CustomerRecord record() const;

    QLineEdit *edtName = nullptr;
    QLineEdit *edtMan = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtAddr = nullptr;
    QLineEdit *edtFax = nullptr;
    QComboBox *cbbPrice = nullptr;
    QLineEdit *edtEmail = nullptr;
    QLineEdit *edtClass = nullptr;
    QLineEdit *edtUrl = nullptr;
    QLineEdit *edtBank = nullptr;
    QLineEdit *edtAcc = nullptr;
    QLineEdit *edtTax = nullptr;
    QLineEdit *edtRemark = nullptr;
    QComboBox *cbbState = nullptr;
    QLineEdit *edtIMCode = nullptr;
    QCheckBox *btnAutoCode = nullptr;
    QPushButton *btnEditCode = nullptr;
    QHash<QString, QLabel *> m_labels; // upper-case column -> caption label
    QPointer<DataGrid> m_captionGrid;
    QString m_keptClass;
};
