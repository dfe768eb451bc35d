#pragma once

#include "TfrmStatisticsBase.h"

// "送货单利润统计": the gross profit of each audited note, its receivable less the cost of its
// lines.
class TfrmBillLRSum : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmBillLRSum(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
