#pragma once

#include "TfrmStatisticsBase.h"

// "每日商品送货统计": delivered quantity and amount per day and product.
class TfrmDaySale : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmDaySale(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
