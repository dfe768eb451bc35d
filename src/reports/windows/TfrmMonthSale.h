#pragma once

#include "TfrmStatisticsBase.h"

// "每月商品送货统计": delivered quantity and amount per month and product.
class TfrmMonthSale : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmMonthSale(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
