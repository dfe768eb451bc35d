#pragma once

#include "DataGrid.h"
#include "TfrmBaseBaseInfoInput.h"

#include <QHash>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
struct EmployeeRecord;

// "新增记录" / "修改记录" of an employee (ZLEMPLOYEE), opened modally by the employee list.
class TfrmEditEmployee : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    TfrmEditEmployee(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Each prepares the window and shows it modally; an edit or view of an employee that is gone
    // shows nothing.
    void AddRecord() override;
    void EditRecord(const QString &code) override;
    void ViewRecord(const QString &code) override;

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // The labels take the titles the user gave the list's columns.
    void setCaptionGrid(DataGrid *grid) { m_captionGrid = grid; }

    // "工号自动编码": stores the choice as the setting and fills or empties the code.
    void setAutoCode(bool on);
    // The department picker; closing it without a choice empties the field.
    void chooseClass();

Q_SIGNALS:
    // An employee was stored under this code.
    void saved(const QString &code);

protected:
    QString automaticCode() override;

private:
    QLineEdit *addEdit(const QString &name, const QString &caption, int maxLength,
                       const QString &field);
    void applyGridCaptions();
    void fill(const EmployeeRecord &record);
    EmployeeRecord record() const;
    // "设为单据的默认经手人": new delivery notes propose this employee from now on.
    void storeDefaultHandler();

    QLineEdit *edtName = nullptr;
    QComboBox *cbbSex = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtAddr = nullptr;
    QDateEdit *dDate = nullptr;
    QComboBox *cbbState = nullptr;
    QPlainTextEdit *mmNote = nullptr;
    QLineEdit *edtClass = nullptr;
    QLineEdit *edtIMCode = nullptr;
    QCheckBox *btnAutoCode = nullptr;
    QCheckBox *btnDefault = nullptr;
    QHash<QString, QLabel *> m_labels; // upper-case column -> caption label
    QPointer<DataGrid> m_captionGrid;
    QString m_oldCode;
    QString m_keptClass;
};
