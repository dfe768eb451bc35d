#include "AppError.h"
#include "AppFixture.h"
#include "PageRows.h"
#include "ProductKeywordIndex.h"
#include "ProductService.h"
#include "Tdm.h"

#include <QSqlError>
#include <QSqlQuery>

// The product keyword search reads a narrow search table kept by a trigger; every case is checked
// against the same search written over the product rows themselves, which is what the table must
// reproduce: the same rows, in the same order, page by page.
class TestProductSearch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    void open()
    {
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
    }
    void add(const QString &code, const QString &name, const QString &model = {},
             const QString &barcode = {}, const QString &initials = {}, const QString &note = {},
             const QString &brand = {}, const QString &colour = {}, bool inUse = true)
    {
        ProductRecord p;
        p.SpCode = code;
        p.SpName = name;
        p.SpKg = model;
        p.SpSn = barcode;
        p.IMCode = initials;
        p.SpNote = note;
        p.SpPinPai = brand;
        p.SpColor = colour;
        p.SpState = inUse;
        ProductService(*dm).insert(p);
    }
    QStringList codes(const ProductService::KeywordTerm &term, int page = -1, int size = 0)
    {
        QStringList out;
        try {
            QSqlQuery q =
                dm->exec(page < 0 ? term.sql : PageRows(term.sql, page, size), term.values);
            while (q.next())
                out << q.value(QStringLiteral("SPCODE")).toString();
        } catch (const AppError &e) {
            out << QStringLiteral("error: ") + e.fullText();
        }
        return out;
    }
    // The search as the picker runs it, compared with the scan of the product rows.
    QStringList found(const QString &keyword)
    {
        const QStringList viaTable = codes(ProductService::keywordSearch(*dm, keyword));
        const QStringList scanned = codes(ProductService::keywordScan(keyword));
        if (viaTable != scanned)
            qWarning("search table %s, scan %s", qPrintable(viaTable.join(',')),
                     qPrintable(scanned.join(',')));
        return viaTable == scanned ? viaTable : QStringList{QStringLiteral("differs")};
    }
    void run(const QString &sql)
    {
        QSqlQuery q(dm->database());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    // An account set from before the search table: its objects and its step record removed.
    void dropSearchTable()
    {
        for (const char *sql : {"DROP TRIGGER ZLSPINFO_SEARCH", "DROP PROCEDURE ZLSPSEARCH_ROW",
                                "DROP TABLE ZLSPSEARCH",
                                "DELETE FROM SCHEMA_STEPS WHERE NAME = 'PRODUCT_KEYWORD_SEARCH'"})
            run(QString::fromLatin1(sql));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        open();
    }
    void cleanup()
    {
        ProductKeywordIndex::forget();
        dm.reset();
        fx.reset();
    }

    void keywordInAnyColumnAndCase_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        const QStringList first{"P1"}, second{"P2"}, third{"p3x"}, none;
        QTest::newRow("code") << "P1" << first;
        QTest::newRow("code lower case") << "P3X" << third;
        QTest::newRow("name, Chinese") << "可乐" << first;
        QTest::newRow("model") << "500ML" << first;
        QTest::newRow("barcode") << "69012" << first;
        QTest::newRow("initials lower case") << "kkkl" << first;
        QTest::newRow("note") << "冰镇" << first;
        QTest::newRow("brand") << "coca" << first;
        QTest::newRow("colour") << "红" << first;
        QTest::newRow("several products") << "色" << QStringList{"P1", "p3x"};
        QTest::newRow("percent is a plain character") << "0%" << second;
        QTest::newRow("underscore is a plain character") << "%_o" << second;
        QTest::newRow("no wildcard") << "1_0" << none;
        QTest::newRow("accented letter, other case") << "ÄBC" << second;
        QTest::newRow("full-width letters, other case") << "ａｂｃ全" << second;
        QTest::newRow("title-case digraph") << "ǅ" << second;
        QTest::newRow("Greek, other case") << "ΣΊΣ" << third;
        QTest::newRow("no folding into two letters") << "STRASSE" << none;
        QTest::newRow("end of a long note") << "备备尾巴" << second;
        QTest::newRow("not across two columns") << "ML690" << none;
        QTest::newRow("quote") << "O'B" << third;
        QTest::newRow("longer than any column") << QString(1200, QLatin1Char('x')) << none;
        QTest::newRow("disabled product never listed") << "停用" << none;
    }
    void keywordInAnyColumnAndCase()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        add("P1", "可口可乐", "500ml", "6901234567890", "KKKL", "冰镇", "Coca", "红色");
        add("P2", "Straße ǆ äbc", "ＡＢＣ全角", "100%_off", "",
            QString(998, QChar(0x5907)) + "尾巴");
        add("p3x", "σίσυφος O'Brien", "", "", "", "", "", "白色");
        add("P4", "可乐停用", "500ml", "6901234567890", "KLTY", "冰镇", "Coca", "红色", false);
        QCOMPARE(found(keyword), expected);
    }

    // Saving, changing, disabling and deleting products keeps the search in step.
    void followsEveryChangeOfProducts()
    {
        ProductService products(*dm);
        add("A1", "雪碧", "", "", "XB");
        add("A2", "芬达", "", "", "FD");
        QCOMPARE(found("xb"), QStringList{"A1"});
        auto a1 = products.load("A1");
        QVERIFY(a1.has_value());
        a1->SpName = "七喜";
        a1->IMCode = "QX";
        products.update(*a1);
        QCOMPARE(found("xb"), QStringList{});
        QCOMPARE(found("七喜"), QStringList{"A1"});
        products.changeCode("A1", "B9");
        QCOMPARE(found("七喜"), QStringList{"B9"});
        QCOMPARE(found("A1"), QStringList{});
        products.setStateOfSelection({"B9"}, false);
        QCOMPARE(found("七喜"), QStringList{});
        products.setStateOfSelection({"B9"}, true);
        QCOMPARE(found("七喜"), QStringList{"B9"});
        products.remove({"B9"});
        QCOMPARE(found("七喜"), QStringList{});
        // A block written at once, as the spreadsheet import writes products.
        run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20) DO BEGIN "
            "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('IM' || :I, '导入' || :I, "
            "TRUE); "
            "I = I + 1; END END");
        QCOMPARE(found("导入1").size(), 11);
        QCOMPARE(found("FD"), QStringList{"A2"});
    }

    // The product table's own order and paging, also after deletions left room that later
    // products fill.
    void sameOrderAndPagesAsTheScan()
    {
        for (int i = 0; i < 40; ++i)
            add(QStringLiteral("C%1").arg(39 - i, 2, 10, QLatin1Char('0')),
                QStringLiteral("茶%1").arg(i), QString(i * 5, QLatin1Char('m')));
        QStringList gone;
        for (int i = 0; i < 40; i += 3)
            gone << QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        ProductService(*dm).remove(gone);
        run("SELECT COUNT(*) FROM ZLSPINFO"); // lets the engine collect the deleted rows
        for (int i = 0; i < 10; ++i)
            add(QStringLiteral("D%1").arg(i), QStringLiteral("茶新%1").arg(i));
        const ProductService::KeywordTerm viaTable = ProductService::keywordSearch(*dm, "茶");
        const ProductService::KeywordTerm scanned = ProductService::keywordScan("茶");
        QCOMPARE(codes(viaTable).size(), 36);
        for (int page = 0; page < 6; ++page)
            QCOMPARE(codes(viaTable, page, 7), codes(scanned, page, 7));

        // More matches than are read by code: the search table is walked in order instead.
        run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 700) DO BEGIN "
            "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('M' || :I, '茶叶' || :I, "
            "MOD(:I, 5) > 0); I = I + 1; END END");
        const ProductService::KeywordTerm many = ProductService::keywordSearch(*dm, "茶叶");
        const ProductService::KeywordTerm manyScanned = ProductService::keywordScan("茶叶");
        QCOMPARE(codes(many).size(), 560);
        for (int page : {0, 3, 5})
            QCOMPARE(codes(many, page, 100), codes(manyScanned, page, 100));
    }

    // Another workstation's changes are found although this one keeps a copy of the texts:
    // those committed before a search, and those committed after the statement was made, when a
    // page of it is read.
    void seesWhatOtherWorkstationsCommit()
    {
        add("W1", "橙汁", "", "", "CZ");
        add("W2", "苹果汁", "", "", "PGZ");
        QCOMPARE(found("汁"), QStringList({"W1", "W2"}));
        Tdm other(fx->session, *fx->settings);
        QVERIFY2(other.DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        ProductService theirs(other);
        auto w1 = theirs.load("W1");
        QVERIFY(w1.has_value());
        w1->SpName = "橙子";
        theirs.update(*w1);
        ProductRecord w3;
        w3.SpCode = "W3";
        w3.SpName = "葡萄汁";
        theirs.insert(w3);
        QCOMPARE(found("汁"), QStringList({"W2", "W3"}));

        const ProductService::KeywordTerm made = ProductService::keywordSearch(*dm, "汁");
        w3.SpCode = "W4";
        w3.SpName = "西瓜汁";
        theirs.insert(w3);
        theirs.remove({"W2"});
        // Both new products, in the product table's own order (where the engine put W4 depends
        // on the space freed meanwhile), exactly as the scan reads them.
        const QStringList page = codes(made, 0, 10);
        QCOMPARE(page.size(), 2);
        QVERIFY(page.contains("W3") && page.contains("W4"));
        QCOMPARE(page, codes(ProductService::keywordScan("汁"), 0, 10));
    }

    // An account set from before the search table searches the products directly, and gets the
    // table (with the products already saved) when it is opened.
    void oldAccountSetGetsTheTableWhenOpened()
    {
        dropSearchTable();
        add("E1", "矿泉水", "", "", "KQS");
        add("E2", "纯净水", "", "", "CJS", "", "", "", false);
        const ProductService::KeywordTerm before = ProductService::keywordSearch(*dm, "水");
        QVERIFY(!before.sql.contains("ZLSPSEARCH"));
        QCOMPARE(codes(before), QStringList{"E1"});
        dm.reset();
        open();
        const ProductService::KeywordTerm after = ProductService::keywordSearch(*dm, "水");
        QVERIFY(after.sql.contains("ZLSPSEARCH"));
        QCOMPARE(codes(after), QStringList{"E1"});
        QCOMPARE(found("kqs"), QStringList{"E1"});
        add("E3", "苏打水");
        QCOMPARE(found("水"), QStringList({"E1", "E3"}));
    }
};

QTEST_GUILESS_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
