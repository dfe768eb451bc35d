#pragma once

#include "ReportInput.h"
#include "TfrmBase.h"

class BarcodeLabelModel;
class Prompter;
class QLabel;
class QPushButton;
class QTableView;
class Tdm;

// "打印条码标签": products chosen with the number of labels each, printed one label per copy
// through a barcode label template.
class TfrmPrintBarCode : public TfrmBase
{
    Q_OBJECT

public:
    TfrmPrintBarCode(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The buttons.
    void addProducts();
    void clearProducts();
    void printLabels();

    BarcodeLabelModel *labels() const { return m_labels; }
    QTableView *grid() const { return m_grid; }

private:
    void updateEmptyText();

    Tdm &m_dm;
    Prompter &m_prompter;
    BarcodeLabelModel *m_labels = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *lbEmpty = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
};
