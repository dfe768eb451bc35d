// Spreadsheet import benchmark. "generate": a product worksheet of 100,000 rows as .xlsx (and of
// 65,535 rows, the format's limit, as .xls) written by our own writers. "import": a fresh account
// set, then the whole import through SpreadsheetImportService (read, check, insert, commit).
// "raw": the same number of product rows inserted by the engine itself, one EXECUTE BLOCK loop in
// one transaction: the floor any import pays. Each mode runs in its own process and prints its
// rows per second and its peak memory (VmHWM).

#include "AppError.h"
#include "InstallationFiles.h"
#include "Session.h"
#include "Settings.h"
#include "SpreadsheetImportService.h"
#include "Tdm.h"
#include "Transaction.h"
#include "WorkbookReader.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <ctime>

namespace {
// CPU time of the whole process, the embedded engine's threads included: on a busy machine it
// shows where the work goes when wall-clock time mostly shows the neighbours.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The kernel's high-water mark covers the whole life of the process, so preparing the installation
// counts too. The result keeps the unit, as in "51200 kB", and is "?" when the file or the line
// cannot be found.
QString peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Files under /proc report a size of zero, so the text is read in one go and split, not read
    // until atEnd.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("?");
}

// Values in a row must follow the order of the titles. Row 7 becomes code SP000007, specification
// DN22, barcode 6900000000007, cost 42.5 and price 55.25, with an empty note because 7 is not a
// multiple of 3. Codes and barcodes differ from row to row, while prices repeat every 100 rows.
SpreadsheetTable products(int rows)
{
    SpreadsheetTable table;
    for (const char *title :
         {"商品编码", "商品名称", "品牌", "颜色", "规格型号", "商品条码", "计量单位", "成本单价",
          "送货单价", "备注", "送货单价二", "送货单价三"})
        table.addColumn(QString::fromUtf8(title));
    table.reserveRows(rows);
    for (int i = 0; i < rows; ++i) {
        table.addRow({QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')),
                      QStringLiteral("不锈钢水龙头%1号").arg(i), QStringLiteral("栖川"),
                      QStringLiteral("银色"), QStringLiteral("DN%1").arg(15 + i % 10),
                      QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')), QStringLiteral("个"),
                      35.5 + i % 100, 48.25 + i % 100,
                      i % 3 == 0 ? QStringLiteral("厨房用") : QString(), 46, 45.5});
    }
    return table;
}

// A new, empty account set, opened and ready for use. Building one erases the given folder first,
// so it must never be the folder that holds the worksheets; main passes a subfolder named install.
struct Installation
{
    explicit Installation(const QString &dir)
    {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        appPath = dir + QLatin1Char('/');
        InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
        session.AppPath = appPath;
        session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
        session.CurrentUserName = QStringLiteral("admin");
        // Created in the body and not in an initializer list, because the folder and its files
        // have to exist first.
        settings = std::make_unique<Settings>(appPath);
        dm = std::make_unique<Tdm>(session, *settings);
        if (!dm->DataModuleCreate())
            throw AppError(dm->lastError().fullText());
    }
    QString appPath;
    Session session;
    std::unique_ptr<Settings> settings;
    // Declared last so that it is destroyed first, before the settings and the session it was
    // built with.
    std::unique_ptr<Tdm> dm;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Each mode takes a folder and one more argument, so a shorter command line ends with exit
    // code 2 before anything is touched.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: import-bench generate <dir> <rows> | import <dir> <file> |"
                             " raw <dir> <rows> | read <dir> <file>\n");
        return 2;
    }
    const QString &mode = args.at(1);
    const QString &dir = args.at(2);
    try {
        if (mode == QLatin1String("generate")) {
            const int rows = args.at(3).toInt();
            QDir().mkpath(dir);
            // Files of an earlier run are removed before the new ones are written.
            QFile::remove(dir + QStringLiteral("/products.xlsx"));
            QFile::remove(dir + QStringLiteral("/products.xls"));
            XlsxWriter::write(dir + QStringLiteral("/products.xlsx"), QStringLiteral("商品"),
                              products(rows));
            // The table is built a second time with the row count capped: asking for 100,000 rows
            // gives an .xls of 65,535.
            XlsWriter::write(dir + QStringLiteral("/products.xls"), QStringLiteral("商品"),
                             products(qMin(rows, XlsWriter::MaximumDataRows)));
            return 0;
        }
        // Handled before the installation is made, so no database is opened and the peak memory is
        // the reader's own.
        if (mode == QLatin1String("read")) {
            // The reader alone: where the time of reading the sheet goes.
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = cpuSeconds();
            std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(args.at(3));
            int rows = 0;
            // Rows are only counted and nothing is kept, so storing them adds neither time nor
            // memory to the result.
            reader->readRows(0, [&](const SheetRow &) {
                ++rows;
                return true;
            });
            std::printf("read %d %.3f %.0f %s (cpu %.2f s)\n", rows, timer.nsecsElapsed() / 1e9,
                        rows / (timer.nsecsElapsed() / 1e9), peakMemory().toUtf8().constData(),
                        cpuSeconds() - cpuStart);
            return 0;
        }
        // Made before the clock starts in both remaining modes, so creating the account set is not
        // in their times, though it can raise the peak memory.
        Installation inst(dir + QStringLiteral("/install"));
        // Both modes file their products under this one class, so its id is fetched before either
        // starts.
        QSqlQuery q = inst.dm->exec(QStringLiteral(
            "INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '全部') RETURNING ID"));
        q.next();
        const int classId = q.value(0).toInt();
        QElapsedTimer timer;
        int rows = 0;
        // Set again in each branch beside timer.start(), so that the CPU time and the wall-clock
        // time cover the same work.
        double cpuAtStart = cpuSeconds();
        if (mode == QLatin1String("import")) {
            timer.start();
            cpuAtStart = cpuSeconds();
            // Opening the workbook is inside the timed span, as it is in the read mode.
            std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(args.at(3));
            SpreadsheetImportService::Options options;
            const QList<ImportField> &fields =
                SpreadsheetImportService::fields(ImportKind::Products);
            // Pairs the n-th product field with column n of the sheet, so the titles in products()
            // must stand in the order of the service's fields.
            for (int i = 0; i < fields.size(); ++i)
                options.columns.insert(fields.at(i).column, i);
            options.classId = classId;
            SpreadsheetImportService service(*inst.dm);
            // Reading and checking overlap the writing: only the first written batch is timed
            // apart, to show how soon the writing starts.
            qint64 checked = 0;
            const double cpuStart = cpuSeconds();
            double cpuChecked = 0;
            rows = service
                       .import(*reader, 0, options,
                               [&](SpreadsheetImportService::Phase phase, int, int) {
                                   // The callback runs many times; the test for zero lets only the
                                   // first call of the writing phase record its times.
                                   if (phase == SpreadsheetImportService::Phase::Writing &&
                                       checked == 0) {
                                       checked = timer.nsecsElapsed();
                                       cpuChecked = cpuSeconds();
                                   }
                                   return true;
                               })
                       .rows;
            // Goes to stderr, which leaves stdout with the single result line.
            std::fprintf(stderr,
                         "first rows written after %.2f s (cpu %.2f s), the rest read, written and "
                         "committed in %.2f s (cpu %.2f s)\n",
                         checked / 1e9, cpuChecked - cpuStart,
                         (timer.nsecsElapsed() - checked) / 1e9, cpuSeconds() - cpuChecked);
        } else {
            // Reached with any mode word other than generate, read and import.
            rows = args.at(3).toInt();
            timer.start();
            cpuAtStart = cpuSeconds();
            // Opened after the clock starts and committed before it is read, so the floor includes
            // the cost of the commit, as the import's time does.
            Transaction transaction(inst.dm->database());
            QSqlQuery block(inst.dm->database());
            // Numbers start at 0 and the code, barcode and price formulas match products(), so
            // both modes store products of the same shape. The row count is the loop's exclusive
            // bound, and the class id is put in as text.
            const QString sql =
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                    "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPPINPAI, SPCOLOR, SPKG, SPSN, CLASSID, "
                    "SPDW, SPINPRICE, SPOUTPRICE, SPNOTE, INPUTDATE, LASTDATE, OPERMAN, SPSTATE, "
                    "SPLOW, SPHI, IMCODE, SPFIELD1, SPFIELD2) VALUES ('SP' || LPAD(:I, 6, '0'), "
                    "'不锈钢水龙头' || :I || '号', '栖川', '银色', 'DN' || (15 + MOD(:I, 10)), "
                    "'69' || LPAD(:I, 11, '0'), %2, '个', 35.5 + MOD(:I, 100), "
                    "48.25 + MOD(:I, 100), '', '2026-12-14 20:00:00', '2026-12-14 20:00:00', "
                    "'admin', TRUE, 0, 0, 'BXGSLT', '46', '45.5'); I = I + 1; END END")
                    .arg(rows)
                    .arg(classId);
            if (!block.exec(sql))
                throw AppError(QString(), block.lastError().text());
            transaction.commit();
        }
        // Taken before the count below, so the check is not part of the measured time.
        const double seconds = timer.nsecsElapsed() / 1e9;
        QSqlQuery check = inst.dm->exec(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO"));
        check.next();
        // Works as a check because the table started empty: the total must equal the number of
        // rows reported or asked for. A difference throws, and no result line is printed.
        if (check.value(0).toInt() != rows)
            throw AppError(QStringLiteral("stored %1 rows, expected %2")
                               .arg(check.value(0).toInt())
                               .arg(rows));
        // Prints mode, rows, seconds, rows per second, CPU seconds and peak memory. For example,
        // 100,000 rows in 8 seconds show as 12500 rows per second.
        std::printf("%s %d %.3f %.0f %.3f %s\n", mode.toUtf8().constData(), rows, seconds,
                    rows / seconds, cpuSeconds() - cpuAtStart, peakMemory().toUtf8().constData());
        return 0;
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", e.fullText().toUtf8().constData());
    } catch (const ImportRefusal &r) {
        std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
    }
    // Reached only after one of the handlers above has printed its message; each finished mode has
    // already returned 0.
    return 1;
}
