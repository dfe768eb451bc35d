#pragma once

#include "TfrmBase.h"

class Prompter;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdm;

// The fixed-size entry dialog: a code field and the buttons "新增(&A)", "保存(&S)", "关闭(&C)".
// Concrete windows add their fields to fieldsLayout().
class TfrmBaseInput : public TfrmBase
{
    Q_OBJECT

public:
    TfrmBaseInput(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return edtCode; }

protected:
    // The form of the window's fields; the code field is its first row.
    QFormLayout *fieldsLayout() const { return m_fields; }
    // Adds a row with a caption that is the field's buddy; returns the caption label.
    QLabel *addField(const QString &caption, QWidget *field);
    // Buttons of the concrete window, placed before "新增(&A)".
    void addExtraButton(QPushButton *button);
    // Buttons of the concrete window, placed just before "关闭(&C)".
    void addButtonBeforeClose(QPushButton *button);

    Tdm &m_dm;
    Prompter &m_prompter;
    QLineEdit *edtCode = nullptr;
    QLabel *lbCode = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

private:
    QFormLayout *m_fields = nullptr;
    class QHBoxLayout *m_buttons = nullptr;
};
