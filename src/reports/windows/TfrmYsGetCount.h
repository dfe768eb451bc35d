#pragma once

#include "TfrmStatisticsBase.h"

// "客户应收款统计": per customer, the audited notes of the period that are not fully paid.
class TfrmYsGetCount : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmYsGetCount(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
