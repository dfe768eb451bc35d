// The statistics windows over a generated year of business, with a PNG of each window and a PDF
// of each printed statistics, so that a developer can look at them as a shop owner would:
// statistics-shots <output folder>.
#include "AccountSetGenerator.h"
#include "AppError.h"
#include "DataGrid.h"
#include "InstallationFiles.h"
#include "ReportDocument.h"
#include "ReportEngine.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmBillLRSum.h"
#include "TfrmBillReport.h"
#include "TfrmDaySale.h"
#include "TfrmDaySaleBill.h"
#include "TfrmEmpSum.h"
#include "TfrmKhSum.h"
#include "TfrmMonthSale.h"
#include "TfrmMonthSaleBill.h"
#include "TfrmSXCHDetail.h"
#include "TfrmSpLR.h"
#include "TfrmYearSale.h"
#include "TfrmYearSaleBill.h"
#include "TfrmYsGetCount.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

// Fills a throwaway database with generated notes, then takes the windows one at a time: show, set
// up where needed, grab, and print through a report whose preview is replaced by a PDF export.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: statistics-shots <output folder>\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString appPath = dir.path() + QLatin1Char('/');
    InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
    Session session;
    session.AppPath = appPath;
    session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
    Settings settings(appPath);
    ScriptedPrompter prompter;
    Tdm dm(session, settings);
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "%s\n", qPrintable(prompter.lastText()));
        return 1;
    }
    // Today is pinned inside the generated year, which starts on 2026-01-01, so periods counted
    // back from today fall on days with data and do not shift with the real date.
    dm.setToday([] { return QDate(2026, 12, 15); });
    // The small preset supplies the sizes that are not overridden in the next three lines.
    AccountSetGenerator::Size size = AccountSetGenerator::Size::small();
    size.notes = 3000;
    size.years = 1;
    size.firstDay = QDate(2026, 1, 1);
    AccountSetGenerator::generate(dm, size);

    using Make = std::function<TfrmStatisticsBase *()>;
    // Each name is also the file name and the key compared in the loop: "DaySale" gives
    // DaySale.png and, if it prints, DaySale.pdf. The factories postpone construction, so only one
    // statistics window exists at a time.
    const QList<QPair<QString, Make>> windows = {
        {"SXCHDetail", [&] { return new TfrmSXCHDetail(dm, prompter); }},
        {"YsGetCount", [&] { return new TfrmYsGetCount(dm, prompter); }},
        {"DaySale", [&] { return new TfrmDaySale(dm, prompter); }},
        {"MonthSale", [&] { return new TfrmMonthSale(dm, prompter); }},
        {"YearSale", [&] { return new TfrmYearSale(dm, prompter); }},
        {"DaySaleBill", [&] { return new TfrmDaySaleBill(dm, prompter); }},
        {"MonthSaleBill", [&] { return new TfrmMonthSaleBill(dm, prompter); }},
        {"YearSaleBill", [&] { return new TfrmYearSaleBill(dm, prompter); }},
        {"KhSum", [&] { return new TfrmKhSum(dm, prompter); }},
        {"EmpSum", [&] { return new TfrmEmpSum(dm, prompter); }},
        {"BillLRSum", [&] { return new TfrmBillLRSum(dm, prompter); }},
        {"SpLR", [&] { return new TfrmSpLR(dm, prompter); }},
    };
    for (const auto &entry : windows) {
        // The pointer owns the window and deletes it at the end of each round, also when the round
        // is cut short by continue.
        std::unique_ptr<TfrmStatisticsBase> w(entry.second());
        w->resize(1280, 760);
        w->show();
        // The preset is chosen first and the records are fetched again afterwards, so the picture
        // shows the whole year. The report takes its dates from the same window.
        if (entry.first == QStringLiteral("MonthSale")) {
            w->choosePreset(QStringLiteral("今年"));
            w->RefreshRecord();
        }
        if (entry.first == QStringLiteral("SXCHDetail")) {
            // click() sends the clicked signal as a user's click would; setChecked() would not.
            // The row is set after it, on the grid as the click left it.
            w->findChild<QRadioButton *>(QStringLiteral("RadioButton3"))->click();
            w->grid()->setCurrentRow(0);
        }
        QApplication::processEvents();
        w->grab().save(out + QLatin1Char('/') + entry.first + QStringLiteral(".png"));
        std::printf("%s.png\n", qPrintable(entry.first));
        // A negative kind marks a window without a printed form. It must be skipped here, as the
        // value is cast to TBillType below.
        if (w->definition().printKind < 0)
            continue;
        try {
            TfrmBillReport report(dm, prompter);
            // The report gets the window's own dates and, further down, its print rows, so that
            // the PDF matches the PNG.
            report.FBeginDate = w->beginDate();
            report.FEndDate = w->endDate();
            // The replacement preview captures the loop entry and folder by reference, which holds
            // because the report is destroyed within the same round.
            report.platform().preview = [&](const ReportDocument &doc) {
                ReportEngine::exportPdf(doc, out + QLatin1Char('/') + entry.first +
                                                 QStringLiteral(".pdf"));
                return false;
            };
            // The report runs only if it could be prepared; otherwise the window has a PNG but no
            // PDF.
            if (report.prepareReport(TBillType(w->definition().printKind), QString(),
                                     w->printRows(), 0)) {
                report.runReport(TfrmBillReport::RunMode::Preview);
                std::printf("%s.pdf\n", qPrintable(entry.first));
            }
        } catch (const AppError &e) {
            // Caught inside the loop, so a report that fails costs its own PDF and the remaining
            // windows are still drawn.
            std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        }
    }
    // Messages gathered by the prompter during the run go to stderr, which leaves stdout as a
    // plain list of the files.
    for (const auto &m : prompter.messages)
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
    return 0;
}
