#pragma once

#include "TfrmStatisticsBase.h"

// "年终销售报表" by whole notes: the note totals per year.
class TfrmYearSaleBill : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmYearSaleBill(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
