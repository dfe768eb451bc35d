#pragma once

#include "TfrmMasterDataEntry.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
struct EmployeeRecord;

// "新增记录" / "修改记录" of an employee (ZLEMPLOYEE), opened modally by the employee list.
class TfrmEditEmployee : public TfrmMasterDataEntry
{
    Q_OBJECT

public:
    TfrmEditEmployee(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

protected:
    bool loadRecord(const QString &code) override;
    void presetNewRecord() override;
    void recordLoaded(const QString &code) override;

private:
    void fill(const EmployeeRecord &record);
    EmployeeRecord record() const;
    qint64 m_version = 0; // of the record as it was loaded
    // "设为单据的默认经手人": new delivery notes propose this employee from now on.
    void storeDefaultHandler();

    QComboBox *cbbSex = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtAddr = nullptr;
    QDateEdit *dDate = nullptr;
    QComboBox *cbbState = nullptr;
    QPlainTextEdit *mmNote = nullptr;
    QLineEdit *edtClass = nullptr;
    QLineEdit *edtIMCode = nullptr;
    QCheckBox *btnDefault = nullptr;
    QString m_oldCode;
};
