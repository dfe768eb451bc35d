#pragma once

#include "TfrmStatisticsBase.h"

// "每月商品送货统计" by whole notes: the note totals per month.
class TfrmMonthSaleBill : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmMonthSaleBill(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
