// Home-page dashboard benchmark. On the generated account set of the statistics benchmark
// (100,000 notes of 10 lines over four years, about 60,000 receipts; cached), times the
// dashboard figures as the home page reads them (a connection of its own opened, three
// statements, closed) and on an open connection, against the baseline of the same numbers read
// through the statistics windows' statements (bill totals per month over the twelve months, and
// the receivables of all dates), and against the same figures read from the notes as an account
// set without the kept totals reads them. Prints medians, the ratio and the target.
#include "AccountSetGenerator.h"
#include "AppError.h"
#include "DashboardService.h"
#include "InstallationFiles.h"
#include "SchemaUpgrade.h"
#include "Session.h"
#include "Settings.h"
#include "StatisticsService.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {
constexpr double TargetMs = 300;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time in ms; the process's processor time (the embedded engine's threads included) in ms
// goes to `cpu`, which the load of other programs on the machine hardly changes.
double timed(const std::function<void()> &work, std::vector<double> &cpu)
{
    QElapsedTimer t;
    const std::clock_t c = std::clock();
    t.start();
    work();
    const double wall = double(t.nsecsElapsed()) / 1e6;
    cpu.push_back(double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC);
    return wall;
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
        Tdm dm(session, settings);
        if (!dm.DataModuleCreate()) {
            std::fprintf(stderr, "cannot open: %s\n", qPrintable(dm.lastError().fullText()));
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
        std::vector<double> own, reused, base, floors, longWay;
        std::vector<double> ownCpu, reusedCpu, baseCpu, floorCpu, longWayCpu;
        for (int i = 0; i < runs; ++i) {
            own.push_back(timed([&] { ownConnection(); }, ownCpu));
            reused.push_back(timed(openConnection, reusedCpu));
            base.push_back(timed(baseline, baseCpu));
            floors.push_back(timed(floor, floorCpu));
        }
        // The same figures read from the notes, as an account set whose totals are not kept yet
        // reads them (the step's record is put back; an account set without it would fill the
        // totals again at its next opening).
        const QVariantList step{SchemaUpgrade::DashboardTotalsStep};
        dm.exec(QStringLiteral("DELETE FROM SCHEMA_STEPS WHERE NAME = ?"), step);
        const DashboardFigures readLongWay = open.load(today);
        for (int i = 0; i < runs; ++i)
            longWay.push_back(timed(openConnection, longWayCpu));
        dm.exec(QStringLiteral("INSERT INTO SCHEMA_STEPS (NAME) VALUES (?)"), step);
        const auto text = [](const DashboardFigures &f) {
            QStringList parts;
            for (const DashboardFigures::Month &m : f.months)
                parts << m.delivered.toString() << m.received.toString();
            for (const DashboardFigures::Debtor &d : f.debtors)
                parts << d.cusCode << d.owed.toString();
            return parts.join(QLatin1Char(' '));
        };
        const bool same = text(readLongWay) == text(figures);
        const double ownMs = median(own), reusedMs = median(reused), baseMs = median(base);
        std::printf("account set %s, today %s, %d runs (medians)\n", qPrintable(size.tag()),
                    qPrintable(today.toString(Qt::ISODate)), runs);
        std::printf("%-58s %9s %9s %9s\n", "", "ms", "x base", "cpu ms");
        std::printf("%-58s %9.1f %9.2f %9.1f\n",
                    "dashboard, own connection (as the home page reads it)", ownMs, baseMs / ownMs,
                    median(ownCpu));
        std::printf("%-58s %9.1f %9.2f %9.1f\n", "dashboard, open connection", reusedMs,
                    baseMs / reusedMs, median(reusedCpu));
        std::printf("%-58s %9.1f %9.2f %9.1f\n", "baseline: month totals + receivables statements",
                    baseMs, 1.0, median(baseCpu));
        std::printf("%-58s %9.1f %9.2f %9.1f\n", "floor: one read of every audited note's record",
                    median(floors), baseMs / median(floors), median(floorCpu));
        std::printf("%-58s %9.1f %9.2f %9.1f\n", "notes read, totals not kept (open connection)",
                    median(longWay), baseMs / median(longWay), median(longWayCpu));
        std::printf("kept totals give the same figures as the notes: %s\n", same ? "yes" : "NO");
        std::printf(
            "this month: delivered %s, received %s; %lld debtors shown, first owes %s\n",
            qPrintable(figures.thisMonth().delivered.toString()),
            qPrintable(figures.thisMonth().received.toString()), qlonglong(figures.debtors.size()),
            qPrintable(figures.debtors.isEmpty() ? QString()
                                                 : figures.debtors.first().owed.toString()));
        const bool met = ownMs <= TargetMs && same;
        std::printf("target: <= %.0f ms with its own connection: %s\n", TargetMs,
                    met ? "met" : "MISSED");
        return met ? 0 : 2;
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        return 1;
    }
}
