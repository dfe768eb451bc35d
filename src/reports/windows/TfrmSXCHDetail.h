#pragma once

#include "TfrmStatisticsBase.h"

// "送货明细对账单": every line of the period's notes with its note, the statement sent to a
// customer to reconcile deliveries; "查看" opens the note.
class TfrmSXCHDetail : public TfrmStatisticsBase
{
    Q_OBJECT

public:
    TfrmSXCHDetail(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    static StatisticsWindowDefinition windowSpec();

    void ViewRecord() override;
};
