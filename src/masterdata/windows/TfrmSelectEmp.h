#pragma once

#include "TfrmSelectBase.h"

// "员工选择": picks one employee in use. Once shown, when FIsSelect is true, the choice is the
// current row (value("EMPCODE"), value("EMPNAME"), ...).
class TfrmSelectEmp : public TfrmSelectBase
{
    Q_OBJECT

public:
    TfrmSelectEmp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
};
