#pragma once

#include "TfrmStatisticsBase.h"

// "按经手人统计报表": the note totals per handler.
class TfrmEmpSum : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmEmpSum(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
