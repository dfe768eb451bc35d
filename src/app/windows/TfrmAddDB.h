/*
 * Dialog that takes the name and note for a new account set and checks the name before creation.
 */
#pragma once

#include "TfrmBase.h"

class AccountSetService;
class Prompter;
class QLineEdit;

// "新建账套": a new account set copied from the template.
class TfrmAddDB : public TfrmBase
{
    Q_OBJECT

public:
    TfrmAddDB(AccountSetService &sets, Prompter &prompter, const QString &defaultPassword,
              QWidget *parent = nullptr);

    void save();

private:
    // Held by reference, so both must outlive the window.
    AccountSetService &m_sets;
    Prompter &m_prompter;
    QString m_defaultPassword;
    QLineEdit *m_edtName = nullptr;
    QLineEdit *m_edtNote = nullptr;
};
