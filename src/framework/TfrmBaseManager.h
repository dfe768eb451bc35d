#pragma once

#include "TfrmBase.h"

class DataGrid;
class Prompter;
class Tdm;

// Root of every list window: lives in a tab of the main window and exports its grid to a
// spreadsheet file.
class TfrmBaseManager : public TfrmBase
{
    Q_OBJECT

public:
    TfrmBaseManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // "导出": the rows of the grid (the current page of a paged list) with the visible columns'
    // titles into a new .xls or .xlsx file chosen by the user.
    virtual void ToExcel(DataGrid *grid, const QString &sheetName);
    // Writes the grid to the file; false (after an error message) when it could not be written.
    bool ExportGridToXlsFile(DataGrid *grid, const QString &fileName, const QString &sheetName);

    // The name the window's layout file is stored under (the window's name without the "T").
    QString layoutName() const;

    Tdm &dm() { return m_dm; }
    Prompter &prompter() { return m_prompter; }

protected:
    // Runs once, when the window is first shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent *event) override;
    // Esc closes a list window like "退出" (a hidden window would leave its tab behind).
    void reject() override;

    Tdm &m_dm;
    Prompter &m_prompter;

private:
    bool m_shown = false;
};
