// Statistics benchmark. On a generated account set (5,000 products, 300 customers, 20 handlers,
// 100,000 notes of 10 lines over four years, about 60,000 receipts; made once and cached), times
// the first page of every statistics window through StatisticsService against the plain
// statement run raw on the same connection (warm cache), and checks that both give the same
// rows. Prints the medians of the wall time (which the targets apply to) and of the processor
// time, and the ratios.
#include "AccountSetGenerator.h"
#include "AppError.h"
#include "InstallationFiles.h"
#include "PlainStatisticsSql.h"
#include "Session.h"
#include "Settings.h"
#include "StatisticsService.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {
// The session's page size, the service's page and the ROWS clause of the plain statement all take
// this value, so both sides fetch the same number of rows when it changes.
constexpr int PageSize = 100;

// Takes the samples by value, so sorting leaves the caller's vector in its own order. With an even
// count it gives the upper of the two middle values: of 4 samples, index 2, the third smallest.
// The vector must hold at least one sample, which main ensures by running one round or more.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time in ms; the process's processor time (the embedded engine's threads included) in ms
// goes to `cpu`, which the load of other programs on the machine hardly changes.
double timed(const std::function<void()> &work, std::vector<double> *cpu = nullptr)
{
    QElapsedTimer t;
    const std::clock_t c = std::clock();
    t.start();
    work();
    // Read before the processor time is stored, so that growing the vector is not counted. With a
    // null `cpu` only the wall time is measured.
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (cpu)
        cpu->push_back(double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC);
    return wall;
}

// Runs the statement on the connection of `dm`, the one the service also uses, and turns a failed
// statement into an AppError, which ends the run in main's handler with exit code 1.
RecordSet raw(Tdm &dm, const QString &sql)
{
    QSqlQuery q = dm.query();
    // Has to be set before exec: it tells the driver that rows are read once in order, so it need
    // not keep them for moving back.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw AppError(QString(), q.lastError().text());
    return RecordSet::read(q);
}

struct Case
{
    const char *window;
    StatisticsKind kind;
    StatisticsFilter filter;
    double target; // ms for our first page; 0: 1.5 x raw + 20 ms
    // Least ratio of the plain median to ours, checked on top of the time target; 0 means no such
    // check.
    double minSpeedup;
};

// Sets the dates and the audit condition only; the other members keep the defaults of
// StatisticsFilter.
StatisticsFilter period(QDate begin, QDate end, AuditFilter audit = AuditFilter::All)
{
    StatisticsFilter f;
    f.begin = begin;
    f.end = end;
    f.audit = audit;
    return f;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString cache = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 5;
    // An optional part of a window name runs only the matching windows.
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    try {
        const AccountSetGenerator::Size size;
        QElapsedTimer made;
        made.start();
        const QString appPath = AccountSetGenerator::cachedInstallation(cache, size);
        std::printf("account set %s ready in %.1f s (cached after the first run)\n",
                    qPrintable(size.tag()), double(made.elapsed()) / 1000.0);
        Session session;
        session.AppPath = appPath;
        session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
        session.iPageSize = PageSize;
        Settings settings(appPath);
        Tdm dm(session, settings);
        if (!dm.DataModuleCreate()) {
            std::fprintf(stderr, "cannot open: %s\n", qPrintable(dm.lastError().fullText()));
            return 1;
        }
        StatisticsService service(dm);

        const QDate monthBegin(2024, 6, 1), monthEnd(2024, 6, 30);
        const QDate yearBegin(2024, 1, 1), yearEnd(2024, 12, 31);
        const QDate allBegin(2022, 1, 1), allEnd(2025, 12, 31);
        const std::vector<Case> cases = {
            {"TfrmSXCHDetail (month, audited)", StatisticsKind::DeliveryDetail,
             period(monthBegin, monthEnd, AuditFilter::Audited), 0, 0},
            {"TfrmYsGetCount (4 years)", StatisticsKind::Receivables, period(allBegin, allEnd),
             2000, 0},
            {"TfrmDaySale (month)", StatisticsKind::ProductByDay, period(monthBegin, monthEnd),
             2000, 0},
            {"TfrmMonthSale (year)", StatisticsKind::ProductByMonth, period(yearBegin, yearEnd),
             2000, 10},
            {"TfrmYearSale (year)", StatisticsKind::ProductByYear, period(yearBegin, yearEnd), 2000,
             0},
            {"TfrmDaySaleBill (year)", StatisticsKind::BillsByDay, period(yearBegin, yearEnd), 2000,
             0},
            {"TfrmMonthSaleBill (year)", StatisticsKind::BillsByMonth, period(yearBegin, yearEnd),
             2000, 0},
            {"TfrmYearSaleBill (4 years)", StatisticsKind::BillsByYear, period(allBegin, allEnd),
             2000, 0},
            {"TfrmKhSum (year, audited)", StatisticsKind::CustomerTotals,
             period(yearBegin, yearEnd, AuditFilter::Audited), 2000, 0},
            {"TfrmEmpSum (year, audited)", StatisticsKind::HandlerTotals,
             period(yearBegin, yearEnd, AuditFilter::Audited), 2000, 0},
            {"TfrmBillLRSum (year)", StatisticsKind::BillProfit, period(yearBegin, yearEnd), 2000,
             0},
            {"TfrmSpLR (month)", StatisticsKind::LineProfit, period(monthBegin, monthEnd), 0, 0},
        };

        std::printf("\n%-34s %10s %10s %8s %9s %9s %7s %6s  %s\n", "window (period)", "ours ms",
                    "plain ms", "x faster", "ours cpu", "plain cpu", "rows", "same", "target");
        bool allMet = true;
        for (const Case &c : cases) {
            if (!only.isEmpty() && !QString::fromLatin1(c.window).contains(only))
                continue;
            const QString plain = PlainStatisticsSql::sql(c.kind, c.filter);
            const QString plainPage = plain + QStringLiteral(" ROWS 1 TO %1").arg(PageSize);
            auto ours = [&] {
                if (pagedInDatabase(c.kind))
                    return service.page(c.kind, c.filter, 0, PageSize);
                return service.run(c.kind, c.filter).page(0, PageSize);
            };
            // Warm both once.
            ours();
            raw(dm, plainPage);
            std::vector<double> a, b, aCpu, bCpu;
            for (int i = 0; i < runs; ++i) {
                a.push_back(timed([&] { ours(); }, &aCpu));
                b.push_back(timed([&] { raw(dm, plainPage); }, &bCpu));
            }
            const double mine = median(a), theirs = median(b);
            const QStringList fields = PlainStatisticsSql::comparedFields(c.kind);
            const RecordSet whole = service.run(c.kind, c.filter);
            const bool same = PlainStatisticsSql::canonicalRows(whole, fields) ==
                              PlainStatisticsSql::canonicalRows(raw(dm, plain), fields);
            QString target;
            bool met = same;
            if (c.target > 0) {
                met = met && mine <= c.target;
                target = QStringLiteral("<= %1 ms").arg(c.target);
            } else {
                met = met && mine <= 1.5 * theirs + 20;
                target = QStringLiteral("<= 1.5 x plain + 20 ms");
            }
            if (c.minSpeedup > 0) {
                met = met && theirs / mine >= c.minSpeedup;
                target += QStringLiteral(", >= %1 x faster").arg(c.minSpeedup);
            }
            allMet = allMet && met;
            std::printf("%-34s %10.1f %10.1f %8.1f %9.1f %9.1f %7lld %6s  %s %s\n", c.window, mine,
                        theirs, theirs / mine, median(aCpu), median(bCpu),
                        qlonglong(whole.rows.size()), same ? "yes" : "NO", qPrintable(target),
                        met ? "met" : "MISSED");
            std::fflush(stdout);
        }
        std::printf("\n%s\n", allMet ? "every target met" : "SOME TARGETS MISSED");
        return allMet ? 0 : 2;
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        return 1;
    }
}
