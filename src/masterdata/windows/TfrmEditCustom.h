#pragma once

#include "TfrmMasterDataEntry.h"

class QComboBox;
class QLineEdit;
class QPushButton;
struct CustomerRecord;

// "新增记录" / "修改记录" of a customer (ZLCUSTOM), opened modally by the customer list.
class TfrmEditCustom : public TfrmMasterDataEntry
{
    Q_OBJECT

public:
    TfrmEditCustom(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // "修改编码": moves the customer and everything that names it to a new code.
    void editCode();

protected:
    bool loadRecord(const QString &code) override;
    void presetNewRecord() override;
    void recordLoaded(const QString &code) override;

private:
    void fill(const CustomerRecord &record);
    CustomerRecord record() const;
    qint64 m_version = 0; // of the record as it was loaded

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
    QPushButton *btnEditCode = nullptr;
};
