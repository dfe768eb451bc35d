#pragma once

#include "TfrmStatisticsBase.h"

// "商品利润明细": the gross profit of each line of the audited notes.
class TfrmSpLR : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmSpLR(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
