// Product keyword benchmark: the first page of the picker's keyword search (the service's
// statement over the search table, paged as the picker pages it, filled into the picker's model)
// against today's search written over the product rows (eight CONTAINING tests) fetched raw, on
// 50,000 generated products. Keywords: one that many products match, a code typed in lower case,
// pinyin initials, a barcode, and one that matches nothing. Prints medians, the ratio and the
// 30 ms target of the first page; what the first search of a session costs (it reads the
// workstation's copy of the search texts) and a search after 200 products were changed (the copy
// reads them again); then what the search table's trigger costs product saves
// (inserts and updates of 500 products in one transaction, trigger active against inactive).
#include "AppError.h"
#include "InstallationFiles.h"
#include "PageRows.h"
#include "ProductKeywordIndex.h"
#include "ProductService.h"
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
#include <vector>

namespace {
constexpr int Products = 50000;
constexpr int PageSize = 100;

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
    return t.nsecsElapsed() / 1e6;
}

// Runs SQL text as it is: Qt's placeholder parsing would take the block's ":I" for a value.
void run(Tdm &dm, const QString &sql)
{
    QSqlQuery q(dm.database());
    if (!q.exec(sql))
        throw AppError(q.lastError().text(), q.lastError().text());
}

// Products as a shop keeps them: drinks and snacks under a dozen brands, one in seventeen
// disabled, thirteen-digit barcodes, initials in upper case.
const char *GenerateProducts =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N VARCHAR(40); BEGIN "
    "WHILE (I < 50000) DO BEGIN "
    "N = SUBSTRING('可口可乐雪碧芬达农夫山泉康师傅统一冰红茶绿茶牛奶面包饼干薯片' "
    "FROM MOD(:I, 13) + 1 FOR 4); "
    "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPPINPAI, SPCOLOR, SPKG, SPSN, CLASSID, SPDW, "
    "SPINPRICE, SPOUTPRICE, SPNOTE, SPSTATE, IMCODE) VALUES ("
    "'SP' || LPAD(:I, 6, '0'), :N || '商品' || :I, "
    "SUBSTRING('华为小米联想海尔格力美的' FROM MOD(:I, 6) * 2 + 1 FOR 2), "
    "SUBSTRING('红黄蓝绿白黑' FROM MOD(:I, 6) + 1 FOR 1) || '色', "
    "'ml' || CAST(MOD(:I, 50) * 10 AS VARCHAR(10)), '69' || LPAD(:I * 7919, 11, '0'), "
    "MOD(:I, 20) + 1, '个', 10, 12.5, IIF(MOD(:I, 10) = 0, '常备货品', ''), "
    "MOD(:I, 17) <> 0, 'SPM' || :I); "
    "I = I + 1; END END";

void benchKeyword(Tdm &dm, const char *label, const QString &keyword, int runs)
{
    RecordSetModel model;
    const ProductService::KeywordTerm search = ProductService::keywordSearch(dm, keyword);
    if (!search.sql.contains(QStringLiteral("ZLSPSEARCH")))
        throw AppError(QString(), QStringLiteral("the account set has no search table"));
    const QString page = PageRows(search.sql, 0, PageSize);
    const ProductService::KeywordTerm scan = ProductService::keywordScan(keyword);
    const QString raw = PageRows(scan.sql, 0, PageSize);
    std::vector<double> ours, base;
    int rawRows = 0;
    // The picker's own read; it asks for the columns' descriptions once per statement.
    const RecordSetModel::Columns columns = [&] {
        QSqlQuery q = dm.exec(page, search.values);
        return RecordSetModel::Columns::of(q);
    }();
    const auto viaService = [&] {
        QSqlQuery q = dm.exec(page, search.values);
        model.load(q, columns);
    };
    const auto fetchedRaw = [&] {
        QSqlQuery q = dm.exec(raw, scan.values);
        rawRows = 0;
        while (q.next()) {
            for (int c = 0; c < model.columnCount(); ++c)
                q.value(c);
            ++rawRows;
        }
    };
    viaService(); // warm up the cache of both
    fetchedRaw();
    for (int i = 0; i < runs; ++i) {
        // Alternated, the first one changing each time, so neither always meets a warm cache.
        if (i % 2 == 0) {
            ours.push_back(timed(viaService));
            base.push_back(timed(fetchedRaw));
        } else {
            base.push_back(timed(fetchedRaw));
            ours.push_back(timed(viaService));
        }
    }
    const double o = median(ours), b = median(base);
    std::printf("%-22s %-12s: ours %7.1f ms (%3d rows)  today's scan %7.1f ms (%3d rows)  "
                "ratio %5.2f  (<= 30 ms) %s\n",
                label, qPrintable(keyword), o, model.rowCount(), b, rawRows, o / b,
                o <= 30 ? "met" : "MISSED");
}

// One search and its first page, read into the picker's model.
double searchOnce(Tdm &dm, const QString &keyword)
{
    return timed([&] {
        RecordSetModel model;
        const ProductService::KeywordTerm search = ProductService::keywordSearch(dm, keyword);
        QSqlQuery q = dm.exec(PageRows(search.sql, 0, PageSize), search.values);
        model.load(q, RecordSetModel::Columns::of(q));
    });
}

void benchCopy(Tdm &dm, int runs)
{
    std::vector<double> first, changed;
    for (int i = 0; i < runs; ++i) {
        ProductKeywordIndex::forget();
        first.push_back(searchOnce(dm, QStringLiteral("xyzq")));
        {
            Transaction tr(dm.database());
            dm.exec(QStringLiteral("UPDATE ZLSPINFO SET SPNOTE = ? WHERE SPCODE BETWEEN "
                                   "'SP010000' AND 'SP010199'"),
                    {QStringLiteral("改%1").arg(i)});
            tr.commit();
        }
        changed.push_back(searchOnce(dm, QStringLiteral("xyzq")));
    }
    std::printf("first search of a session (reads the copy of the texts): %.1f ms; after 200 "
                "products changed: %.1f ms\n",
                median(first), median(changed));
}

// The product table as it stands without the search table's trigger: same columns and indexes.
const char *RawProducts =
    "CREATE TABLE BENCH_RAW (SPCODE VARCHAR(60) NOT NULL, SPNAME VARCHAR(200), "
    "SPPINPAI VARCHAR(200), SPCOLOR VARCHAR(200), SPKG VARCHAR(200), SPSN VARCHAR(60), "
    "CLASSID INTEGER, SPDW VARCHAR(200), SPINPRICE NUMERIC(18, 4), SPOUTPRICE NUMERIC(18, 4), "
    "SPNOTE VARCHAR(1000), INPUTDATE VARCHAR(30), LASTDATE VARCHAR(30), OPERMAN VARCHAR(100), "
    "SPSTATE BOOLEAN, SPLOW NUMERIC(18, 4), SPHI NUMERIC(18, 4), IMCODE VARCHAR(200), "
    "SPFIELD1 VARCHAR(200), SPFIELD2 VARCHAR(200), SPFIELD3 VARCHAR(200), "
    "SPFIELD4 VARCHAR(200), SPFIELD5 VARCHAR(200), CONSTRAINT UQ_BENCH_RAW UNIQUE (SPCODE))";

// Product saves with and without the search table's trigger: 500 products inserted one
// statement each (as the entry window and the import write them), then updated, then deleted,
// each in one transaction, alternated with the same work on a copy of the product table without
// the trigger; the trigger's rows are gone again after the delete.
void benchSaves(Tdm &dm, int runs)
{
    constexpr int Batch = 500;
    std::vector<double> insertOn, insertOff, updateOn, updateOff;
    for (const char *sql : {RawProducts, "CREATE DESCENDING INDEX IDX_BENCH_RAW_DESC ON "
                                         "BENCH_RAW (SPCODE)"}) {
        Transaction tr(dm.database());
        run(dm, QString::fromLatin1(sql));
        tr.commit();
    }
    const auto once = [&](bool active) {
        const QString table = active ? QStringLiteral("ZLSPINFO") : QStringLiteral("BENCH_RAW");
        QSqlQuery insert(dm.database()), update(dm.database());
        insert.prepare(
            QStringLiteral(
                "INSERT INTO %1 (SPCODE, SPNAME, SPKG, SPSN, IMCODE, SPNOTE, SPPINPAI, "
                "SPCOLOR, SPSTATE) VALUES (?, ?, '500ml', ?, ?, '', '统一', '绿色', TRUE)")
                .arg(table));
        update.prepare(QStringLiteral("UPDATE %1 SET SPNAME = ? WHERE SPCODE = ?").arg(table));
        const double ins = timed([&] {
            Transaction tr(dm.database());
            for (int i = 0; i < Batch; ++i) {
                insert.addBindValue(QStringLiteral("BENCH%1").arg(i));
                insert.addBindValue(QStringLiteral("绿茶饮料%1").arg(i));
                insert.addBindValue(QStringLiteral("692%1").arg(i, 10, 10, QLatin1Char('0')));
                insert.addBindValue(QStringLiteral("LCYL%1").arg(i));
                if (!insert.exec())
                    throw AppError(QStringLiteral("insert: ") + insert.lastError().text(),
                                   QString());
            }
            tr.commit();
        });
        const double upd = timed([&] {
            Transaction tr(dm.database());
            for (int i = 0; i < Batch; ++i) {
                update.addBindValue(QStringLiteral("冰绿茶%1").arg(i));
                update.addBindValue(QStringLiteral("BENCH%1").arg(i));
                if (!update.exec())
                    throw AppError(QStringLiteral("update: ") + update.lastError().text(),
                                   QString());
            }
            tr.commit();
        });
        Transaction tr(dm.database());
        run(dm, QStringLiteral("DELETE FROM %1 WHERE SPCODE STARTING WITH 'BENCH'").arg(table));
        tr.commit();
        (active ? insertOn : insertOff).push_back(ins);
        (active ? updateOn : updateOff).push_back(upd);
    };
    for (int i = 0; i < runs; ++i) {
        once(i % 2 == 0);
        once(i % 2 != 0);
    }
    const double io = median(insertOn), ix = median(insertOff);
    const double uo = median(updateOn), ux = median(updateOff);
    std::printf("save %d products, one transaction: insert %.1f ms with the trigger, %.1f ms "
                "without (ratio %.2f, %+.0f us a product)\n",
                Batch, io, ix, io / ix, (io - ix) * 1000 / Batch);
    std::printf("                                   update %.1f ms with the trigger, %.1f ms "
                "without (ratio %.2f, %+.0f us a product)\n",
                uo, ux, uo / ux, (uo - ux) * 1000 / Batch);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: masterdata-bench <empty folder> [runs]\n");
        return 2;
    }
    const QString appPath = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 9;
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
        // Generated with the search table's trigger, as products are saved.
        const double generation = timed([&] {
            Transaction tr(dm.database());
            run(dm, QString::fromUtf8(GenerateProducts));
            tr.commit();
        });
        std::printf("generated %d products in %.0f ms; first page of %d rows, median of %d\n",
                    Products, generation, PageSize, runs);
        benchKeyword(dm, "many match", QStringLiteral("可乐"), runs);
        benchKeyword(dm, "code, lower case", QStringLiteral("sp049999"), runs);
        benchKeyword(dm, "initials, lower case", QStringLiteral("spm4321"), runs);
        benchKeyword(dm, "barcode", QStringLiteral("6900395"), runs);
        benchKeyword(dm, "nothing matches", QStringLiteral("xyzq"), runs);
        benchCopy(dm, runs);
        benchSaves(dm, runs);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        return 1;
    }
    return 0;
}
