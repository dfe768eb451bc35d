#pragma once

#include "TfrmBase.h"

class DataGrid;
class Prompter;
class RecordSetModel;
class Tdm;

// "单据选择（双击选择）": the audited delivery notes of one customer that still await money, for
// the receipt a user is writing. A double click picks the current note.
class TfrmSelectBill : public TfrmBase
{
    Q_OBJECT

public:
    TfrmSelectBill(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The customer's name as the caller passes it; notes of every customer of that name count.
    QString FstrCusName;
    // True once the user picked a note.
    bool FisSelect = false;

    // Lists the notes; runs by itself when the window is shown.
    void load();
    // Picks the row and closes the window.
    void choose(int row);
    // The code of the picked (current) note.
    QString billCode() const;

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
