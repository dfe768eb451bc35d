#pragma once

#include "TfrmBase.h"

class Prompter;
class QTableView;
class QTreeWidget;

// "表格列设置" of a bill grid: which columns show. The bill window keeps the widths.
class TfrmstrGridColSet : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmstrGridColSet(Prompter &prompter, QWidget *parent = nullptr);

    // Fills the list from the grid's captioned columns (the line-number column excepted).
    void load(QTableView *grid);
    void ShowME(QTableView *grid);
    void save();

    QTreeWidget *list() const { return m_list; }

    static constexpr int ShownWidth = 70; // width of a column shown again

private:
    Prompter &m_prompter;
    QTableView *m_grid = nullptr;
    QTreeWidget *m_list = nullptr;
};
