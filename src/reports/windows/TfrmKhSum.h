#pragma once

#include "TfrmStatisticsBase.h"

// "按客户统计送货": the note totals per customer.
class TfrmKhSum : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmKhSum(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
