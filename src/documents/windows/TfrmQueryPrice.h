#pragma once

#include "TfrmBase.h"

class DataGrid;
class Prompter;
class QDateEdit;
class QPushButton;
class RecordSetModel;
class Tdm;

// "近期价格比较": the prices at which one product went to one customer in a period, any bill
// state; the user takes one of them over into the note being written.
class TfrmQueryPrice : public TfrmBase
{
    Q_OBJECT

public:
    TfrmQueryPrice(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Limits the rows to the product and the customer and lists the current month. Throws
    // AppError when the database refuses.
    void open(const QString &spCode, const QString &cusCode);
    // "查询": the same product and customer in the period of the two date pickers.
    void search();
    // "选择价格" or a double click.
    void choosePrice();

    // The chosen price in plain decimal form; empty when nothing was chosen.
    QString FstrPrice;

    QDateEdit *fromEdit() const { return dtp1; }
    QDateEdit *toEdit() const { return dtp2; }
    DataGrid *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }

private:
    void list(const QDate &from, const QDate &to);

    Tdm &m_dm;
    Prompter &m_prompter;
    QString m_spCode;
    QString m_cusCode;
    QDateEdit *dtp1 = nullptr;
    QDateEdit *dtp2 = nullptr;
    QPushButton *btnQuery = nullptr;
    QPushButton *btnSelect = nullptr;
    DataGrid *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
};
