#pragma once

#include "DashboardService.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

class QChartView;
class QLabel;
class QTableWidget;
class QThread;
class Tdm;

// The month at a glance on the home page: this month's deliveries and receipts against last
// month, the twelve-month trend as bars, and the ten customers who owe the most. The figures
// are read on a worker thread with a connection of its own, so the page never waits for them;
// they are read again whenever the page is shown after a while.
class HomeDashboardWidget : public QWidget
{
    Q_OBJECT

public:
    // Which parts the operator may see: the monthly figures and trend, the debtors.
    HomeDashboardWidget(Tdm &dm, bool showMonths, bool showDebtors, QWidget *parent = nullptr);
    ~HomeDashboardWidget() override;

    // Called with the code and name of a debtor the user clicked.
    void setDebtorOpener(std::function<void(const QString &, const QString &)> open)
    {
        m_openDebtor = std::move(open);
    }

    // Starts reading unless a read is running; `loaded` follows when it is done.
    void reload();
    bool isLoading() const { return m_thread != nullptr; }
    const DashboardFigures &figures() const { return m_figures; }
    QString errorText() const { return m_error; }

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Outcome
    {
        DashboardFigures figures;
        QString error;
    };
    void finishLoad();
    void showFigures();
    QString money(const Decimal &value) const;
    QString comparison(const Decimal &now, const Decimal &before) const;

    Tdm &m_dm;
    bool m_showMonths;
    bool m_showDebtors;
    QThread *m_thread = nullptr;
    std::shared_ptr<Outcome> m_outcome;
    DashboardFigures m_figures;
    QString m_error;
    QDateTime m_loadedAt;
    std::function<void(const QString &, const QString &)> m_openDebtor;

    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_delivered = nullptr;
    QLabel *m_deliveredCompare = nullptr;
    QLabel *m_received = nullptr;
    QLabel *m_receivedCompare = nullptr;
    QChartView *m_chart = nullptr;
    QTableWidget *m_debtors = nullptr;
};
