// Home-page dashboard benchmark. On the generated account set of the statistics benchmark
// (100,000 notes of 10 lines over four years, about 60,000 receipts; cached), times the
// dashboard figures as the home page reads them (a connection of its own opened, three
// statements, closed) and on an open connection, against the baseline of the same numbers read
// through the statistics windows' statements (bill totals per month over the twelve months, and
// the receivables of all dates). Prints medians, the ratio and the target.
#include "AccountSetGenerator.h"
#include "AppError.h"
#include "DashboardService.h"
#include "InstallationFiles.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"
#include "StatisticsService.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr double TargetMs = 300;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString cache = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 7;
    try {
        const AccountSetGenerator::Size size;
        const QString appPath = AccountSetGenerator::cachedInstallation(cache, size);
        Session session;
        session.AppPath = appPath;
        session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
        Settings settings(appPath);
        ScriptedPrompter prompter;
        Tdm dm(session, settings, prompter);
        if (!dm.DataModuleCreate()) {
            std::fprintf(stderr, "cannot open: %s\n", qPrintable(prompter.lastText()));
            return 1;
        }
        // The last month of the generated years: the twelve months are full of notes.
        const QDate today = size.firstDay.addYears(size.years).addDays(-17);
        const QDate trendBegin = QDate(today.year(), today.month(), 1).addMonths(-11);
        StatisticsService statistics(dm);
        StatisticsFilter months;
        months.begin = trendBegin;
        months.end = QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1);
        months.audit = AuditFilter::Audited;
        StatisticsFilter allDates;
        allDates.begin = size.firstDay;
        allDates.end = today;

        auto ownConnection = [&] {
            return DashboardService::loadOnOwnConnection(Tdm::ConnectionName, today);
        };
        DashboardService open(dm.database());
        auto openConnection = [&] { open.load(today); };
        auto baseline = [&] {
            statistics.run(StatisticsKind::BillsByMonth, months);
            statistics.run(StatisticsKind::Receivables, allDates);
        };
        // The floor: reading every note's record once (what the debts of all dates need; a
        // condition makes Firebird expand each record to its declared width).
        auto floor = [&] {
            QSqlQuery q = dm.exec(QStringLiteral("SELECT COUNT(*) FROM BUSBILL WHERE ISSH = TRUE"));
            q.next();
        };
        // Warm each once.
        const DashboardFigures figures = ownConnection();
        openConnection();
        baseline();
        floor();
        std::vector<double> own, reused, base, floors;
        for (int i = 0; i < runs; ++i) {
            own.push_back(timed([&] { ownConnection(); }));
            reused.push_back(timed(openConnection));
            base.push_back(timed(baseline));
            floors.push_back(timed(floor));
        }
        const double ownMs = median(own), reusedMs = median(reused), baseMs = median(base);
        std::printf("account set %s, today %s, %d runs (medians)\n", qPrintable(size.tag()),
                    qPrintable(today.toString(Qt::ISODate)), runs);
        std::printf("%-58s %9s %9s\n", "", "ms", "x base");
        std::printf("%-58s %9.1f %9.2f\n", "dashboard, own connection (as the home page reads it)",
                    ownMs, baseMs / ownMs);
        std::printf("%-58s %9.1f %9.2f\n", "dashboard, open connection", reusedMs,
                    baseMs / reusedMs);
        std::printf("%-58s %9.1f %9.2f\n", "baseline: month totals + receivables statements",
                    baseMs, 1.0);
        std::printf("%-58s %9.1f %9.2f\n", "floor: one read of every audited note's record",
                    median(floors), baseMs / median(floors));
        std::printf(
            "this month: delivered %s, received %s; %lld debtors shown, first owes %s\n",
            qPrintable(figures.thisMonth().delivered.toString()),
            qPrintable(figures.thisMonth().received.toString()), qlonglong(figures.debtors.size()),
            qPrintable(figures.debtors.isEmpty() ? QString()
                                                 : figures.debtors.first().owed.toString()));
        const bool met = ownMs <= TargetMs;
        std::printf("target: <= %.0f ms with its own connection: %s\n", TargetMs,
                    met ? "met" : "MISSED");
        return met ? 0 : 2;
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        return 1;
    }
}
