#pragma once

#include "TfrmStatisticsBase.h"

// "年终销售报表": delivered quantity and amount per year and product.
class TfrmYearSale : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmYearSale(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();
};
