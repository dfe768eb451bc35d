// Delivery-note benchmark. "save": a note of 200 lines stored through DeliveryBillService against
// the same header and lines inserted raw by one EXECUTE BLOCK in one transaction, the floor any
// save pays. "month": the first page of one month's notes (the list's own query) on an account
// set of 100,000 notes, generated once by an EXECUTE BLOCK loop. Prints medians and the ratio.
#include "AppError.h"
#include "DeliveryBillService.h"
#include "InstallationFiles.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {
constexpr int Lines = 200;
constexpr int Notes = 100000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs SQL text as it is: Qt's own placeholder parsing would take the block's ":I" for a value.
void run(Tdm &dm, const QString &sql)
{
    QSqlQuery q(dm.database());
    if (!q.exec(sql))
        throw AppError(QString(), q.lastError().text());
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

DeliveryBill bigNote()
{
    DeliveryBill b;
    b.dDate = QDate(2024, 3, 5);
    b.billMan = QStringLiteral("张三");
    b.cusCode = QStringLiteral("C0001");
    b.cusName = QStringLiteral("甲公司");
    b.operMan = QStringLiteral("admin");
    for (int i = 1; i <= Lines; ++i) {
        DeliveryBillLine l;
        l.sh = i;
        l.spCode = QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
        l.spName = QStringLiteral("商品%1").arg(i);
        l.spDw = QStringLiteral("个");
        l.spPrice = l.jkPrice = Decimal::fromText(QStringLiteral("12.50"));
        l.spQty = Decimal::fromInt(2);
        l.jk = Decimal::fromInt(1);
        l.spMoney = Decimal::fromInt(25);
        l.spInPrice = Decimal::fromInt(10);
        b.lines << l;
    }
    b.billMoney = b.ysMoney = Decimal::fromInt(25 * Lines);
    b.billQty = Decimal::fromInt(2 * Lines);
    return b;
}

// The same rows as bigNote(), inserted by one statement.
QString rawInsert(const QString &code)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
               "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, CUSADDR, "
               "CUSPHONE, CUSMAN, DBILLCODE, BILLMONEY, BILLQTY, YHMONEY, YSMONEY, GETEDMONEY, "
               "BILLNOTE, ISSH, ISPRINT, OPERMAN, INPUTDATE, LASTDATE, FPCODE, SHMAN, MONEYTYPE, "
               "SHTYPE, WLMONEY, BILLTYPE, ISOVER, MYBILLCODE, CARNO) VALUES ('%1', '2024-03-05', "
               "'张三', 'C0001', '甲公司', '', '', '', '', 5000, 400, 0, 5000, 0, '', FALSE, "
               "FALSE, 'admin', '2024-03-05 10:00:00', '2024-03-05 10:00:00', '', '', '', '', 0, "
               "'XS', FALSE, '', ''); "
               "WHILE (I <= %2) DO BEGIN "
               "INSERT INTO BUSBILL_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, "
               "SPCOLOR, SPPRICE, SPQTY, JK, JKPRICE, SPMONEY, SPNOTE, SPINPRICE, SPINMONEY, SH) "
               "VALUES ('%1', 'P' || LPAD(:I, 5, '0'), '商品' || :I, '', '个', '', '', '', 12.5, "
               "2, 1, 12.5, 25, '', 10, 20, :I); I = I + 1; END END")
        .arg(code)
        .arg(Lines);
}

// 100,000 notes spread over four years (about 2,000 a month), codes in date order.
const char *GenerateNotes =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D DATE; BEGIN "
    "WHILE (I < 100000) DO BEGIN "
    "D = DATEADD(DAY, I * 1461 / 100000, DATE '2022-01-01'); "
    "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, BILLMONEY, BILLQTY, "
    "YHMONEY, YSMONEY, GETEDMONEY, ISSH, ISPRINT, OPERMAN, BILLTYPE, ISOVER, BILLNOTE) VALUES ("
    "'XS.' || REPLACE(CAST(:D AS VARCHAR(10)), '-', '') || '-' || LPAD(:I, 5, '0'), :D, '张三', "
    "'C' || MOD(:I, 300), '客户' || MOD(:I, 300), 100, 4, 0, 100, MOD(:I, 3) * 50, "
    "MOD(:I, 2) = 0, FALSE, 'admin', 'XS', MOD(:I, 3) = 2, '送货'); "
    "I = I + 1; END END";

const char *MonthPage = "SELECT  * FROM BUSBILL WHERE BILLTYPE='XS' AND dDate BETWEEN "
                        "'2024-03-01' AND '2024-03-31' ORDER BY BILLCODE DESC ROWS 1 TO 100";

void printRatio(const char *what, double ours, double base, double target)
{
    std::printf("%-34s: %8.2f  (target <= %.2f) %s\n", what, ours / base, target,
                ours / base <= target ? "met" : "MISSED");
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

// Pages this connection has written so far: with forced writes each is a write to the disk.
qint64 pageWrites(Tdm &dm)
{
    QSqlQuery q = dm.query();
    if (!q.exec(QStringLiteral(
            "SELECT S.MON$PAGE_WRITES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS S ON "
            "S.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION")) ||
        !q.next())
        return 0;
    return q.value(0).toLongLong();
}

void benchSave(Tdm &dm, int runs)
{
    DeliveryBillService service(dm);
    const DeliveryBill note = bigNote();
    std::vector<double> viaService, raw;
    service.saveNew(note); // warm up: the first save prepares the statements of the connection
    const quint64 before = BillConnection::statementsSent();
    for (int i = 0; i < runs; ++i) {
        const auto ours = [&] { viaService.push_back(timed([&] { service.saveNew(note); })); };
        const auto theirs = [&] {
            raw.push_back(timed([&] {
                Transaction tr(dm.database());
                run(dm, rawInsert(QStringLiteral("RAW-%1").arg(i)));
                tr.commit();
            }));
        };
        // Which one goes first changes every time: the commit of either waits for the disk, and
        // the one after it may find the disk still busy.
        if (i % 2 == 0) {
            ours();
            theirs();
        } else {
            theirs();
            ours();
        }
    }
    const double statements = double(BillConnection::statementsSent() - before) / runs;
    qint64 writes = pageWrites(dm);
    service.saveNew(note);
    const qint64 oursWrites = pageWrites(dm) - writes;
    double cpu = cpuMs();
    for (int i = 0; i < runs; ++i)
        service.saveNew(note);
    const double oursCpu = (cpuMs() - cpu) / runs;
    cpu = cpuMs();
    for (int i = 0; i < runs; ++i) {
        Transaction tr(dm.database());
        run(dm, rawInsert(QStringLiteral("RAW-C%1").arg(i)));
        tr.commit();
    }
    const double rawCpu = (cpuMs() - cpu) / runs;
    std::printf("processor time per save, ours/raw: %8.1f / %.1f ms\n", oursCpu, rawCpu);
    writes = pageWrites(dm);
    {
        Transaction tr(dm.database());
        run(dm, rawInsert(QStringLiteral("RAW-W")));
        tr.commit();
    }
    const qint64 rawWrites = pageWrites(dm) - writes;
    std::printf("pages written per save, ours/raw : %8lld / %lld\n", oursWrites, rawWrites);
    const double s = median(viaService), r = median(raw);
    std::printf("save note of %d lines, service  : %8.1f ms (median of %d)\n", Lines, s, runs);
    std::printf("same rows, one EXECUTE BLOCK     : %8.1f ms\n", r);
    printRatio("ratio", s, r, 1.5);
    std::printf("statements per save              : %8.1f  (target <= 10) %s\n", statements,
                statements <= 10 ? "met" : "MISSED");
}

// The first note of a day finds no code of that day among 100,000 notes; a steady save finds
// the day's codes. Both store the same note of ten lines through the service.
void benchFirstOfDay(Tdm &dm, int runs)
{
    DeliveryBillService service(dm);
    DeliveryBill note = bigNote();
    note.lines = note.lines.mid(0, 10);
    std::vector<double> first, steady;
    const QDate steadyDay(2024, 3, 5);
    for (int i = 0; i < runs; ++i) {
        const QDate fresh = QDate(2027, 1, 1).addDays(i);
        dm.setToday([fresh] { return fresh; });
        first.push_back(timed([&] { service.saveNew(note); }));
        dm.setToday([steadyDay] { return steadyDay; });
        steady.push_back(timed([&] { service.saveNew(note); }));
    }
    dm.setToday([] { return QDate::currentDate(); });
    const double f = median(first), s = median(steady);
    std::printf("first save of a day (%d notes)  : %8.1f ms (median of %d)\n", Notes, f, runs);
    std::printf("steady save of the same note     : %8.1f ms\n", s);
    printRatio("ratio", f, s, 2.0);
}

void generateNotes(Tdm &dm)
{
    const double generation = timed([&] {
        Transaction tr(dm.database());
        run(dm, QString::fromUtf8(GenerateNotes));
        tr.commit();
    });
    std::printf("generated %d notes in            %8.1f ms\n", Notes, generation);
    run(dm, QStringLiteral("SET STATISTICS INDEX IDX_BUSBILL_DDATE"));
    run(dm, QStringLiteral("SET STATISTICS INDEX IDX_BUSBILL_BILLCODE_DESC"));
}

// The month list through the list's own path (the paged query, the model filled with exact
// numbers, the captions of the table's fields) against the same SQL fetched raw.
void benchMonth(Tdm &dm, int runs)
{
    const QString base = QString::fromLatin1(MonthPage).section(QStringLiteral(" ROWS"), 0, 0);
    dm.session().iPageSize = 100;
    RecordSetModel model;
    std::vector<double> list, raw;
    int rows = 0;
    dm.PageQuery(model, base, 0); // warm up
    for (int i = 0; i < runs; ++i) {
        list.push_back(timed([&] {
            dm.PageQuery(model, base, 0);
            for (const FieldCaption &c : dm.session().fieldCaptions) {
                if (c.tableName.compare(QLatin1String("BUSBILL"), Qt::CaseInsensitive) == 0 &&
                    model.fieldIndex(c.fieldName) >= 0)
                    model.setFieldTitle(c.fieldName, c.showName);
            }
        }));
        raw.push_back(timed([&] {
            QSqlQuery q = dm.query();
            q.exec(QString::fromLatin1(MonthPage));
            rows = 0;
            while (q.next()) {
                for (int c = 0; c < model.columnCount(); ++c)
                    q.value(c);
                ++rows;
            }
        }));
    }
    const double l = median(list), r = median(raw);
    std::printf("month list, list's own path      : %8.1f ms (%d rows of %d notes, median of %d)\n",
                l, model.rowCount(), Notes, runs);
    std::printf("same SQL fetched raw             : %8.1f ms (%d rows)\n", r, rows);
    std::printf("%-34s: %8.2f  (target <= 1.20 after 2 ms) %s\n", "ratio", (l - 2) / r,
                l <= 1.2 * r + 2 ? "met" : "MISSED");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: documents-bench <empty folder> [runs] [save|numbering|month]\n");
        return 2;
    }
    const QString appPath = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 9;
    // "save", "numbering" or "month" alone, for profiling one of them.
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    try {
        InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
        Session session;
        session.AppPath = appPath;
        session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
        Settings settings(appPath);
        Tdm dm(session, settings);
        if (!dm.DataModuleCreate()) {
            std::fprintf(stderr, "%s\n", qPrintable(dm.lastError().fullText()));
            return 1;
        }
        generateNotes(dm);
        if (only.isEmpty() || only == QStringLiteral("save"))
            benchSave(dm, runs);
        if (only.isEmpty() || only == QStringLiteral("numbering"))
            benchFirstOfDay(dm, runs);
        if (only.isEmpty() || only == QStringLiteral("month"))
            benchMonth(dm, runs);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        return 1;
    }
    return 0;
}
