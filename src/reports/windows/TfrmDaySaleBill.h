#pragma once

#include "TfrmStatisticsBase.h"

// "每日商品送货统计" by whole notes: the note totals per day.
class TfrmDaySaleBill : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmDaySaleBill(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
