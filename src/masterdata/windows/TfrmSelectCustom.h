#pragma once

#include "TfrmSelectBase.h"

// "往来单位选择": picks one customer in use. Once shown, when FIsSelect is true, the choice is
// the current row (value("CUSCODE"), value("CUSNAME"), ...).
class TfrmSelectCustom : public TfrmSelectBase
{
    Q_OBJECT

public:
    TfrmSelectCustom(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
};
