#pragma once

#include "TfrmBaseBaseInfoInput.h"

class QLineEdit;

// Adds entries to a lookup list, or renames one; the list window reloads on saved().
class TfrmEditType : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    TfrmEditType(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Shows the window modally for new entries of list FType.
    void AddRecord() override;
    // Shows the window modally for the entry whose ID is given; nothing when it is gone.
    void EditRecord(const QString &code) override;

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // The list number of new entries.
    int FType = 0;

    QLineEdit *nameEdit() const { return edtName; }

Q_SIGNALS:
    // An entry was added or renamed; the list shows it as its current row.
    void saved(int id);

private:
    QLineEdit *edtName = nullptr;
    int m_id = 0;
};
