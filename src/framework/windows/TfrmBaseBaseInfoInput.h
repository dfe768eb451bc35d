#pragma once

#include "TOpType.h"
#include "TfrmBaseInput.h"

// The entry window of a master record: add, edit or view, the save flow and the automatic code.
class TfrmBaseBaseInfoInput : public TfrmBaseInput
{
    Q_OBJECT

public:
    TfrmBaseBaseInfoInput(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Insert and update of the record; false keeps the window open (the reason was shown).
    virtual bool SaveAddRecord() { return true; }
    virtual bool SaveEditRecord() { return true; }
    // Validation; false after a warning stops the save.
    virtual bool CheckInput() { return true; }
    virtual void AddRecord();
    virtual void EditRecord(const QString &code);
    virtual void ViewRecord(const QString &code);

    // "新增(&A)" after a saved addition: an empty record with a fresh automatic code.
    void newRecord();
    // "保存(&S)".
    void save();

    TOpType FOpt = otAdd;

protected:
    // The automatic code of this kind of record, when the setting is on ("" otherwise).
    virtual QString automaticCode() { return QString(); }
};
