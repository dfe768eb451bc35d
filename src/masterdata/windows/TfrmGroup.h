#pragma once

#include "TfrmBase.h"

class DataGrid;
class QLabel;
class Prompter;
class RecordSetModel;
class Tdm;

// The lookup lists (colours, brands, specifications, units, settlement and delivery methods,
// car numbers) kept in ZLTYPE: management and picking of one list.
class TfrmGroup : public TfrmBase
{
    Q_OBJECT

public:
    TfrmGroup(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Loads the list of that number, sets the caption and shows the window modally.
    void ShowME(int tableType);
    // Loads without showing.
    void load(int tableType);
    // The caption of a list number ("" for a number without one).
    static QString captionOf(int tableType);

    void addEntry();
    void modifyEntry();
    void deleteEntry();
    void choose();

    int FTableType = 0;
    // The chosen name; "" until a choice.
    QString FClassName;

    DataGrid *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }

    // Closing the window, by any means, closes the list.
    void done(int result) override;

private:
    // Reads the list again; the entry with that ID (or else the row that was current) stays
    // current.
    void reload(int currentId);
    int currentId() const;

    Tdm &m_dm;
    Prompter &m_prompter;
    DataGrid *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
};
