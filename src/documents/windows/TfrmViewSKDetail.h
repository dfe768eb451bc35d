#pragma once

#include "TfrmBase.h"

class DataGrid;
class Prompter;
class RecordSetModel;
class Tdm;

// "查看送货单收款明细": every receipt of one delivery note, audited or not, with the sum of the
// amounts below.
class TfrmViewSKDetail : public TfrmBase
{
    Q_OBJECT

public:
    TfrmViewSKDetail(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    QString FBusBillCode;

    // Lists the receipts; runs by itself when the window is shown.
    void load();

    DataGrid *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Tdm &m_dm;
    Prompter &m_prompter;
    DataGrid *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
};
