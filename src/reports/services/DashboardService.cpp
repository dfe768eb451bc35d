#include "DashboardService.h"

#include "AppError.h"
#include "DirectQuery.h"
#include "FirebirdConnection.h"
#include "SchemaUpgrade.h"

#include <QAtomicInteger>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
// yyyymm of a date, as the statements group it.
int monthKey(const QDate &d)
{
    return d.year() * 100 + d.month();
}

QSqlQuery prepared(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        throw AppError(QStringLiteral("读取首页统计失败。"),
                       FirebirdConnection::errorText(q.lastError()));
    return q;
}

void execute(QSqlQuery &q)
{
    if (!q.exec())
        throw AppError(QStringLiteral("读取首页统计失败。"),
                       FirebirdConnection::errorText(q.lastError()));
}

QHash<int, Decimal> monthlySums(QSqlDatabase &db, const QString &sql, const QDate &from,
                                const QDate &to)
{
    QSqlQuery q = prepared(db, sql);
    q.addBindValue(from);
    q.addBindValue(to);
    execute(q);
    QHash<int, Decimal> sums;
    while (q.next())
        sums.insert(q.value(0).toInt(), Decimal::fromVariant(q.value(1)).value_or(Decimal()));
    return sums;
}

// Whether the account set keeps the month totals and the notes' debts (its upgrade step is
// recorded only once the triggers are in place and the totals filled).
bool hasKeptTotals(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM SCHEMA_STEPS WHERE NAME = ?")))
        return false;
    q.addBindValue(SchemaUpgrade::DashboardTotalsStep);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}
} // namespace

DashboardService::DashboardService(const QSqlDatabase &db) : m_db(db) {}

DashboardFigures DashboardService::load(const QDate &today)
{
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate first = thisMonth.addMonths(-(MonthCount - 1));
    const QDate last = thisMonth.addMonths(1).addDays(-1);

    // The totals kept by triggers, when this account set has them (an account set whose upgrade
    // has not run yet is read the long way).
    const bool kept = hasKeptTotals(m_db);

    QHash<int, Decimal> delivered;
    QHash<int, Decimal> received;
    if (kept) {
        QSqlQuery q = prepared(m_db, QStringLiteral("SELECT YM, SUM(DELIVERED), SUM(RECEIVED) "
                                                    "FROM MONTH_MONEY WHERE YM BETWEEN ? AND ? "
                                                    "GROUP BY YM"));
        q.addBindValue(monthKey(first));
        q.addBindValue(monthKey(last));
        execute(q);
        while (q.next()) {
            const int key = q.value(0).toInt();
            delivered.insert(key, Decimal::fromVariant(q.value(1)).value_or(Decimal()));
            received.insert(key, Decimal::fromVariant(q.value(2)).value_or(Decimal()));
        }
    } else {
        // Grouped on the narrow month number; the date index picks the notes of the months.
        delivered = monthlySums(m_db,
                                QStringLiteral("SELECT EXTRACT(YEAR FROM DDATE) * 100 + "
                                               "EXTRACT(MONTH FROM DDATE), SUM(YSMONEY) FROM "
                                               "BUSBILL WHERE ISSH = TRUE AND DDATE BETWEEN ? "
                                               "AND ? GROUP BY 1"),
                                first, last);
        received = monthlySums(m_db,
                               QStringLiteral("SELECT EXTRACT(YEAR FROM DDATE) * 100 + "
                                              "EXTRACT(MONTH FROM DDATE), SUM(BILLMONEY) FROM "
                                              "SKFKBILL WHERE ISSH = TRUE AND DDATE BETWEEN ? "
                                              "AND ? GROUP BY 1"),
                               first, last);
    }

    DashboardFigures figures;
    for (int i = 0; i < MonthCount; ++i) {
        const QDate month = first.addMonths(i);
        const int key = monthKey(month);
        figures.months.append({month, delivered.value(key), received.value(key)});
    }

    // What each customer still owes on its audited notes: the same sums as the receivables
    // statistics, over all dates; overpaid notes lower a customer's debt, paid ones add nothing
    // and are left out.
    if (kept) {
        figures.debtors = keptDebtors();
    } else {
        // Grouped on the code alone: every further column in the grouping (the name at its full
        // declared width) makes Firebird sort a far wider record per note.
        QSqlQuery q = prepared(
            m_db, QStringLiteral("SELECT FIRST %1 CUSCODE, SUM(YSMONEY - GETEDMONEY) FROM BUSBILL "
                                 "WHERE ISSH = TRUE AND YSMONEY <> GETEDMONEY GROUP BY CUSCODE "
                                 "HAVING SUM(YSMONEY - GETEDMONEY) > 0 ORDER BY 2 DESC, 1")
                      .arg(DebtorCount));
        execute(q);
        while (q.next())
            figures.debtors.append({q.value(0).toString(), QString(),
                                    Decimal::fromVariant(q.value(1)).value_or(Decimal())});
    }
    if (figures.debtors.isEmpty())
        return figures;

    // Their names as the customer list has them (the name a user picks in the receivables
    // statistics); a customer no longer in the list keeps its code.
    QStringList marks;
    QSqlQuery names(m_db);
    names.setForwardOnly(true);
    for (int i = 0; i < figures.debtors.size(); ++i)
        marks << QStringLiteral("?");
    if (!names.prepare(QStringLiteral("SELECT CUSCODE, CUSNAME FROM ZLCUSTOM WHERE CUSCODE IN (") +
                       marks.join(QLatin1Char(',')) + QLatin1Char(')')))
        throw AppError(QStringLiteral("读取首页统计失败。"),
                       FirebirdConnection::errorText(names.lastError()));
    for (const DashboardFigures::Debtor &d : std::as_const(figures.debtors))
        names.addBindValue(d.cusCode);
    if (!names.exec())
        throw AppError(QStringLiteral("读取首页统计失败。"),
                       FirebirdConnection::errorText(names.lastError()));
    QHash<QString, QString> byCode;
    while (names.next())
        byCode.insert(names.value(0).toString(), names.value(1).toString());
    for (DashboardFigures::Debtor &d : figures.debtors)
        d.cusName = byCode.value(d.cusCode, d.cusCode);
    return figures;
}

QList<DashboardFigures::Debtor> DashboardService::keptDebtors()
{
    // The notes' debts are added up here: sorting them by the customer code in the database
    // costs several times more than reading them.
    struct Debt
    {
        bool nullCode = false;
        std::string code; // without trailing blanks, which the database does not count
        Decimal owed;
    };
    std::vector<Debt> debts;
    std::unordered_map<std::string, size_t> byCode;
    size_t withoutCode = size_t(-1);
    try {
        DirectQuery reader(m_db);
        reader.run(QStringLiteral("SELECT CUSCODE, OWED FROM BUSBILL_OWED"), {},
                   [&](const DirectQuery::Row &row) {
                       const Decimal money = Decimal::fromRaw(row.scaled(1));
                       if (row.isNull(0)) {
                           if (withoutCode == size_t(-1)) {
                               withoutCode = debts.size();
                               debts.push_back({true, std::string(), Decimal()});
                           }
                           debts[withoutCode].owed += money;
                           return;
                       }
                       std::string_view code = row.text(0);
                       while (!code.empty() && code.back() == ' ')
                           code.remove_suffix(1);
                       const auto [at, added] = byCode.emplace(std::string(code), debts.size());
                       if (added)
                           debts.push_back({false, at->first, Decimal()});
                       debts[at->second].owed += money;
                   });
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("读取首页统计失败。"), e.detail());
    }
    // Only customers who owe something; the largest debt first, a tie by the code (no code
    // first, as the database orders a null).
    debts.erase(std::remove_if(debts.begin(), debts.end(),
                               [](const Debt &d) { return !(d.owed > Decimal()); }),
                debts.end());
    std::sort(debts.begin(), debts.end(), [](const Debt &a, const Debt &b) {
        if (a.owed != b.owed)
            return a.owed > b.owed;
        if (a.nullCode != b.nullCode)
            return a.nullCode;
        return a.code < b.code;
    });
    QList<DashboardFigures::Debtor> debtors;
    for (const Debt &d : debts) {
        if (debtors.size() >= DebtorCount)
            break;
        debtors.append(
            {d.nullCode ? QString() : QString::fromUtf8(d.code.data(), qsizetype(d.code.size())),
             QString(), d.owed});
    }
    return debtors;
}

DashboardFigures DashboardService::loadOnOwnConnection(const QString &sourceConnection,
                                                       const QDate &today)
{
    static QAtomicInteger<quint64> serial;
    const QString name = QStringLiteral("dashboard-%1").arg(serial.fetchAndAddRelaxed(1));
    // Removes the connection on every way out, after the last handle to it is gone.
    struct Remover
    {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    QSqlDatabase db = QSqlDatabase::cloneDatabase(sourceConnection, name);
    if (!db.isValid())
        throw AppError(QStringLiteral("读取首页统计失败。"), QStringLiteral("没有打开的账套。"));
    if (!db.open())
        throw AppError(QStringLiteral("读取首页统计失败。"),
                       FirebirdConnection::errorText(db.lastError()));
    DashboardFigures figures = DashboardService(db).load(today);
    db.close();
    return figures;
}
