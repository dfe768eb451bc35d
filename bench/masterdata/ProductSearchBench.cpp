// Product keyword benchmark: the first page of the picker's keyword search (the service's
// statement, paged as the picker pages it, filled into the picker's model) against the same
// search written as plain UPPER/LIKE tests and fetched raw, on 50,000 generated products.
// Keywords: one that many products match, a code typed in lower case, pinyin initials, a
// barcode, and one that matches nothing (the whole table is read). Prints medians, the ratio and
// the 30 ms target of the first page.
#include "AppError.h"
#include "InstallationFiles.h"
#include "PageRows.h"
#include "ProductService.h"
#include "RecordSetModel.h"
#include "ScriptedPrompter.h"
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
        throw AppError(QString(), q.lastError().text());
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

// The same search as plain tests, the values written into the text.
QString rawSql(const QString &keyword)
{
    const QString q = QStringLiteral("'%") + keyword.toUpper() + QStringLiteral("%'");
    QStringList tests;
    for (const char *column :
         {"SPCODE", "SPNAME", "SPKG", "SPSN", "IMCODE", "SPNOTE", "SPPINPAI", "SPCOLOR"})
        tests << QStringLiteral("UPPER(%1) LIKE %2").arg(QLatin1String(column), q);
    return PageRows(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SpState=TRUE AND (") +
                        tests.join(QStringLiteral(" OR ")) + QLatin1Char(')'),
                    0, PageSize);
}

void benchKeyword(Tdm &dm, const char *label, const QString &keyword, int runs)
{
    RecordSetModel model;
    const ProductService::KeywordTerm search = ProductService::keywordSearch(dm, keyword);
    const QString page = PageRows(search.sql, 0, PageSize);
    const QString raw = rawSql(keyword);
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
        QSqlQuery q = dm.query();
        if (!q.exec(raw))
            throw AppError(QString(), q.lastError().text());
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
    std::printf("%-22s %-12s: ours %7.1f ms (%3d rows)  raw LIKE %7.1f ms (%3d rows)  "
                "ratio %5.2f  (<= 30 ms) %s\n",
                label, qPrintable(keyword), o, model.rowCount(), b, rawRows, o / b,
                o <= 30 ? "met" : "MISSED");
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
        ScriptedPrompter prompter;
        Tdm dm(session, settings, prompter);
        if (!dm.DataModuleCreate()) {
            std::fprintf(stderr, "%s\n", qPrintable(prompter.lastText()));
            return 1;
        }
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
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        return 1;
    }
    return 0;
}
