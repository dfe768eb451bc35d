#pragma once

#include "Decimal.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The month at a glance: delivered and received money of the last twelve months and the
// customers who owe the most. Only audited notes and receipts count: a draft is not in force.
struct DashboardFigures
{
    struct Month
    {
        QDate first;       // first day of the month
        Decimal delivered; // receivables of the audited notes dated in the month
        Decimal received;  // audited receipts dated in the month
    };
    struct Debtor
    {
        QString cusCode;
        QString cusName;
        Decimal owed;
    };

    // Twelve months, the oldest first; the last one is the month of "today".
    QList<Month> months;
    // At most ten, the largest debt first; only customers who owe something.
    QList<Debtor> debtors;

    const Month &thisMonth() const { return months.last(); }
    const Month &lastMonth() const { return months.at(months.size() - 2); }
};

// Reads the dashboard figures on the connection it is given: one statement for the deliveries,
// one for the receipts, one for the debts (and one for the debtors' names). Throws
// AppError carrying the database's message; shows nothing.
class DashboardService
{
public:
    static constexpr int MonthCount = 12;
    static constexpr int DebtorCount = 10;

    explicit DashboardService(const QSqlDatabase &db);

    DashboardFigures load(const QDate &today);

    // For a worker thread: opens a connection of its own to the database of the named connection
    // (a connection must not be used from two threads), loads the figures and closes it again.
    static DashboardFigures loadOnOwnConnection(const QString &sourceConnection,
                                                const QDate &today);

private:
    // The largest debts from the notes' debts kept by triggers.
    QList<DashboardFigures::Debtor> keptDebtors();

    QSqlDatabase m_db;
};
