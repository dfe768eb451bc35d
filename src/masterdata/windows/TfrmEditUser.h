#pragma once

#include "OperatorService.h"
#include "TfrmBase.h"

class Prompter;
class QComboBox;
class QLineEdit;
class QPushButton;
class Tdm;

// "新增操作员" / "修改操作员": an operator is an employee with a password, a state, a hint
// question and answer and a description. Stored passwords are never shown: both password fields
// start empty, and empty password and hint fields keep what is stored.
class TfrmEditUser : public TfrmBase
{
    Q_OBJECT

public:
    TfrmEditUser(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Prepare the window and show it modally.
    void AddRecord();
    void EditRecord(const QString &userCode);
    // The same without showing; false when the operator could not be read.
    void prepareAdd();
    bool prepareEdit(const QString &userCode);

    // The button beside "选择操作员": shows the employee selection dialog.
    void chooseEmployee();
    // A new operator takes the employee's code and name; a change takes only the name.
    void setEmployee(const QString &code, const QString &name);

    // "保存(&S)": true when the operator was stored (the window then closes).
    bool save();

    bool isNew() const { return m_new; }
    QString code() const { return m_code; }

Q_SIGNALS:
    void saved(const QString &userCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool checkInput();

    Tdm &m_dm;
    Prompter &m_prompter;
    OperatorService m_service;
    bool m_new = true;
    QString m_code;
    QLineEdit *edtUserName = nullptr;
    QPushButton *btnSelectEmp = nullptr;
    QLineEdit *edtPassWord = nullptr;
    QLineEdit *edtPassWord2 = nullptr;
    QComboBox *cbbState = nullptr;
    QComboBox *cbbWenTi = nullptr;
    QLineEdit *edtDaan = nullptr;
    QLineEdit *edtNote = nullptr;
};
