#pragma once

#include "TfrmBase.h"

class DataGrid;
class Prompter;
class QPushButton;
class QTreeWidget;
class Tdm;

// "表格列设置": which columns of a grid show, and (for lists) the captions of the table's
// columns, stored in SYSFIELDINFO for every list of that table.
class TfrmSetCol : public TfrmBase
{
    Q_OBJECT

public:
    TfrmSetCol(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Fills the list from the grid; the window is then shown modally by ShowMe.
    void load(DataGrid *grid, const QString &tableName, bool allowRename);
    void ShowMe(DataGrid *grid, const QString &tableName, bool allowRename);

    void renameCurrent();
    void checkAll(bool checked);
    void save();

    QTreeWidget *list() const { return m_list; }

private:
    Tdm &m_dm;
    Prompter &m_prompter;
    DataGrid *m_grid = nullptr;
    QString m_tableName;
    bool m_allowRename = false;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_btnRename = nullptr;
};
