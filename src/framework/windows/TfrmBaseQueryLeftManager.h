#pragma once

#include "TfrmBaseQueryManager.h"

#include <QDate>

class QDateEdit;
class QPushButton;
class QVBoxLayout;

// The report window with the query panel "查询信息" on the left: the period, the window's own
// filters and "生成报表". Rows of unaudited notes are drawn in red.
class TfrmBaseQueryLeftManager : public TfrmBaseQueryManager
{
    Q_OBJECT

public:
    TfrmBaseQueryLeftManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    QDate beginDate() const;
    QDate endDate() const;
    void setPeriod(const QDate &begin, const QDate &end);

protected:
    // Where a derived window adds its filters, between the period and "生成报表".
    QVBoxLayout *filterLayout() const { return m_filters; }

    QDateEdit *dDate1 = nullptr;
    QDateEdit *dDate2 = nullptr;
    QPushButton *btnCount = nullptr;

private:
    QVBoxLayout *m_filters = nullptr;
};
