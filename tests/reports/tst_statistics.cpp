/*
 * Checks the statistics service in two ways: against totals worked out by hand for a small
 * fixture, and against plain reference statements run on the same database. Most tests build a
 * filter, run a statistic through the service, and compare row counts, sums or normalised rows;
 * the paging tests also join pages and compare them with the whole result. The tests share one
 * fixture, to which edge-case lines and a generated account set are added on first need and then
 * stay. Separate date ranges keep these sets of data from disturbing each other's figures. The
 * period presets are tested last, with dates alone.
 */
#include "AccountSetGenerator.h"
#include "AppError.h"
#include "Decimal.h"
#include "PlainStatisticsSql.h"
#include "StatisticsFixture.h"
#include "StatisticsPeriods.h"
#include "StatisticsService.h"
#include "TestDecimal.h"

#include <QSqlError>

// Makes the enums known to Qt's meta type system, through which addColumn and QFETCH store and
// check the values of a data row.
Q_DECLARE_METATYPE(StatisticsKind)
Q_DECLARE_METATYPE(AuditFilter)
Q_DECLARE_METATYPE(StatisticsField)

namespace {
// A filter over the fixture's own period with no field limits; tests that need one insert it into
// fields afterwards.
StatisticsFilter november(AuditFilter audit = AuditFilter::All)
{
    StatisticsFilter f;
    f.begin = StatisticsFixture::begin();
    f.end = StatisticsFixture::end();
    f.audit = audit;
    return f;
}

// Adds a column up exactly, as the footer of a statistic would. With no rows the sum stays zero
// and prints as "0", which the category 9 case relies on.
Decimal total(const RecordSet &rows, const QString &field)
{
    Decimal sum;
    for (int r = 0; r < rows.rows.size(); ++r)
        sum += dec(rows.value(r, field));
    return sum;
}

// The row whose fields hold the given texts; -1 when there is none.
int findRow(const RecordSet &rows, const QList<QPair<QString, QString>> &match)
{
    // The first row that meets all conditions wins, so the conditions must be narrow enough to
    // name one row.
    for (int r = 0; r < rows.rows.size(); ++r) {
        bool all = true;
        for (const auto &m : match) {
            const QVariant v = rows.value(r, m.first);
            // Amounts are compared by their decimal text. Other values lose their outer blanks
            // first, so a stored "P1 " matches "P1", while a text to match must be given without
            // outer blanks. NULL reads as "", so a missing value and an empty one match alike.
            const QString text = v.metaType().id() == qMetaTypeId<Decimal>()
                                     ? v.value<Decimal>().toString()
                                     : v.toString().trimmed();
            all = all && text == m.second;
        }
        if (all)
            return r;
    }
    return -1;
}

// The amount as text, to be compared with a literal. The row must be an index that findRow found,
// not its -1.
QString money(const RecordSet &rows, int row, const QString &field)
{
    return dec(rows.value(row, field)).toString();
}

// The reference side of the comparisons: it runs the plain statement straight on the connection,
// without going through StatisticsService.
RecordSet plain(Tdm &dm, StatisticsKind kind, const StatisticsFilter &filter)
{
    QSqlQuery q = dm.query();
    // Has to be set before exec to take effect; the rows are then read once from front to back.
    q.setForwardOnly(true);
    // A reference statement that fails ends the whole run with the database's message, so it
    // cannot pass for an empty result.
    if (!q.exec(PlainStatisticsSql::sql(kind, filter)))
        qFatal("%s", qPrintable(q.lastError().text()));
    return RecordSet::read(q);
}
} // namespace

// The data sets lie apart in time: the fixture's notes in November 2026, the edge lines in March
// 2027 and the generated notes in 2020 and 2021. A test that adds notes must keep to a period of
// its own, or the expected counts of the others change.
class TestStatistics : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and used by all slots; what one test writes is still there for
    // the next.
    StatisticsFixture fx;
    // These flags remember which extra data the shared database already holds.
    bool m_edgeLines = false;
    bool m_generated = false;

    // Each call gets a service of its own, so a setting made on another test's service object is
    // not carried in here.
    RecordSet run(StatisticsKind kind, const StatisticsFilter &filter)
    {
        StatisticsService service(*fx.dm);
        return service.run(kind, filter);
    }

    // Lines of March 2027 that test the grouping rules (added once).
    void addEdgeLines()
    {
        // A slot runs once for each of its data rows and several slots call this, so without the
        // guard G1, G2 and their lines would be written again and the quantities would double.
        if (m_edgeLines)
            return;
        m_edgeLines = true;
        // Written raw: blanks, NULLs and lines of unknown products are what older data holds and
        // what the services would not write.
        const QString header =
            QStringLiteral("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMAN, ISSH) "
                           "VALUES (?, ?, 'C1', '东方', '张三', TRUE)");
        // Two days in one month: by day the notes stay apart, by month and by year their lines
        // fall together.
        fx.exec(header, {QStringLiteral("G1"), QDate(2027, 3, 5)});
        fx.exec(header, {QStringLiteral("G2"), QDate(2027, 3, 6)});
        const QString line = QStringLiteral(
            "INSERT INTO BUSBILL_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPMONEY) "
            "VALUES (?, ?, ?, ?, '个', ?, ?)");
        // Binds as NULL, which must stay apart from the empty text "" used in the lines beside it.
        const QVariant null;
        // On G1 the quantities 1, 3 and 4 belong to one group, 8, as they differ only in trailing
        // blanks; the 2 with a NULL SPKG is a group of its own. PX is no known product, so its 9
        // drops out. P2 has no amounts but still makes a row. G2 adds 5 on the next day.
        const QList<QVariantList> lines = {
            {"G1", "P1", "螺丝", "", 1, 5},   {"G1", "P1", "螺丝", null, 2, 10},
            {"G1", "P1", "螺丝 ", "", 3, 15}, {"G1", "P1 ", "螺丝", "", 4, 20},
            {"G1", "PX", "无此货", "", 9, 9}, {"G1", "P2", "螺母", "", null, null},
            {"G2", "P1", "螺丝", "", 5, 25}};
        for (const QVariantList &l : lines)
            fx.exec(line, l);
    }

    // A generated account set of two years, 2020 and 2021, before the fixture's notes (one
    // connection per process).
    void generateOnce()
    {
        // Shared by two tests that each run for several data rows; the account set is written only
        // for the first that asks.
        if (m_generated)
            return;
        m_generated = true;
        AccountSetGenerator::Size size = AccountSetGenerator::Size::small();
        // The tests that read this data use 2020-01-01 to 2021-12-31 or one of these two years, so
        // the first day and their ranges must change together.
        size.firstDay = QDate(2020, 1, 1);
        try {
            // An AppError becomes a test failure that shows the error's full text.
            AccountSetGenerator::generate(*fx.dm, size);
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.fullText()));
        }
    }

private Q_SLOTS:
    // QtTest runs this before the other slots and skips them all when it fails, so they can take
    // fx.dm as ready.
    void initTestCase() { QVERIFY2(fx.build(), qPrintable(fx.app->prompter.lastText())); }

    // Rows and a footer sum of every statistics over the November notes.
    void totals_data()
    {
        // An empty value means no field filter. rows and sum are the expected row count and the
        // expected total of sumField; the sum is compared as text, so it must be written the way
        // Decimal prints it.
        QTest::addColumn<StatisticsKind>("kind");
        QTest::addColumn<AuditFilter>("audit");
        QTest::addColumn<StatisticsField>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("sumField");
        QTest::addColumn<QString>("sum");
        using K = StatisticsKind;
        using A = AuditFilter;
        // Only fills the column: it goes with an empty value, and then the field is not put into
        // the filter.
        const auto none = StatisticsField::SpColor;
        // N1 and N2 on both ends of the period count, N4 the day after does not; P3's line
        // is gone with its product.
        QTest::newRow("detail audited")
            << K::DeliveryDetail << A::Audited << none << "" << 6 << "SPMONEY"
            << "270";
        QTest::newRow("detail all") << K::DeliveryDetail << A::All << none << "" << 7 << "SPMONEY"
                                    << "295";
        // The audit states split the whole: 6 audited rows and 1 unaudited make the 7 of "detail
        // all", and 270 + 25 = 295.
        QTest::newRow("detail unaudited")
            << K::DeliveryDetail << A::Unaudited << none << "" << 1 << "SPMONEY"
            << "25";
        // A category is given as its id, a closing bracket and a name.
        QTest::newRow("detail category 2")
            << K::DeliveryDetail << A::Audited << StatisticsField::Category << "2)五金" << 2
            << "SPMONEY"
            << "150";
        // The quote is part of the customer's name and must be matched as plain text, not end a
        // string in the statement.
        QTest::newRow("detail quoted customer")
            << K::DeliveryDetail << A::Audited << StatisticsField::Customer << "西方'贸易" << 1
            << "SPMONEY"
            << "10";
        // Two blanks are not an empty value, so this filter does reach the service, which must
        // ignore it: the same 6 rows and 270 as "detail audited".
        QTest::newRow("detail blank filter")
            << K::DeliveryDetail << A::Audited << StatisticsField::SpSn << "  " << 6 << "SPMONEY"
            << "270";
        // Only audited notes not fully paid: N1, N5 (overpaid: -5), N6.
        QTest::newRow("receivables") << K::Receivables << A::All << none << "" << 3 << "NOGETMONEY"
                                     << "185";
        // Grouping only gathers the detail lines, so the sum stays at the 295 of "detail all"; by
        // month the audited lines keep their 270 in the same way.
        QTest::newRow("product by day") << K::ProductByDay << A::All << none << "" << 7 << "SPMONEY"
                                        << "295";
        QTest::newRow("product by month audited")
            << K::ProductByMonth << A::Audited << none << "" << 3 << "SPMONEY"
            << "270";
        // The blanks around the handler's name must not keep the filter from finding his notes.
        QTest::newRow("product by year handler")
            << K::ProductByYear << A::All << StatisticsField::Handler << " 张三 " << 3 << "SPQTY"
            << "26";
        // The amounts of the notes themselves: 276 audited, as in "customers audited", and 25
        // unaudited make 301.
        QTest::newRow("bills by day") << K::BillsByDay << A::All << none << "" << 5 << "BILLMONEY"
                                      << "301";
        QTest::newRow("bills by month audited")
            << K::BillsByMonth << A::Audited << none << "" << 1 << "YSMONEY"
            << "275";
        QTest::newRow("bills by year unaudited")
            << K::BillsByYear << A::Unaudited << none << "" << 1 << "GETEDMONEY"
            << "0";
        QTest::newRow("customers audited")
            << K::CustomerTotals << A::Audited << none << "" << 3 << "BILLMONEY"
            << "276";
        QTest::newRow("customers unaudited")
            << K::CustomerTotals << A::Unaudited << none << "" << 1 << "BILLQTY"
            << "1";
        // Ties in with the receivables: of the 275 due in "bills by month audited" 90 has been
        // received, which leaves the 185 owed.
        QTest::newRow("handlers audited")
            << K::HandlerTotals << A::Audited << none << "" << 3 << "GETEDMONEY"
            << "90";
        QTest::newRow("bill profit") << K::BillProfit << A::All << none << "" << 4 << "MYMONEY"
                                     << "120";
        // Though the filter asks for all notes, 6 rows are expected, the count of "detail
        // audited", and not the 7 of "detail all".
        QTest::newRow("line profit") << K::LineProfit << A::All << none << "" << 6 << "MYMONEY"
                                     << "118";
        QTest::newRow("line profit customer")
            << K::LineProfit << A::All << StatisticsField::Customer << "东方" << 4 << "MYMONEY"
            << "64";
    }
    void totals()
    {
        QFETCH(StatisticsKind, kind);
        QFETCH(AuditFilter, audit);
        QFETCH(StatisticsField, field);
        QFETCH(QString, value);
        QFETCH(int, rows);
        QFETCH(QString, sumField);
        QFETCH(QString, sum);
        // Each data row goes through the same steps: build the filter, run the statistic, then
        // check the row count before the sum, so a lost row is reported as such.
        StatisticsFilter filter = november(audit);
        if (!value.isEmpty())
            filter.fields.insert(field, value);
        const RecordSet result = run(kind, filter);
        QCOMPARE(result.rows.size(), rows);
        QCOMPARE(total(result, sumField).toString(), sum);
        // Line windows page in the database: the first page holds the same rows.
        if (pagedInDatabase(kind)) {
            // Pages count from 0. The largest expected result has 7 rows, so page 0 of 100 must
            // hold them all and page 1 must be empty.
            StatisticsService service(*fx.dm);
            QCOMPARE(service.page(kind, filter, 0, 100).rows.size(), rows);
            QCOMPARE(service.page(kind, filter, 1, 100).rows.size(), 0);
        }
    }

    // Rows that carry the rules: names on the lines, overpayment, missing costs and handlers.
    void rulesShowInRows()
    {
        const RecordSet months = run(StatisticsKind::ProductByMonth, november());
        // One code under two names gives two rows; the month reads like 2026-11.
        int r = findRow(months, {{"DDATE", "2026-11"}, {"SPCODE", "P1"}, {"SPNAME", "螺丝"}});
        QVERIFY(r >= 0);
        QCOMPARE(money(months, r, "SPQTY"), QStringLiteral("22"));
        QCOMPARE(money(months, r, "SPMONEY"), QStringLiteral("110"));
        // The 10 under the second name must not be added to the 110 above, although the code is
        // the same.
        r = findRow(months, {{"SPCODE", "P1"}, {"SPNAME", "螺丝钉"}});
        QVERIFY(r >= 0);
        QCOMPARE(money(months, r, "SPMONEY"), QStringLiteral("10"));

        const RecordSet owed = run(StatisticsKind::Receivables, november());
        r = findRow(owed, {{"CUSCODE", "C2"}, {"CUSNAME", "西方'贸易"}});
        QVERIFY(r >= 0);
        // An overpaid customer stays in the list with a negative amount and lowers the footer: 190
        // owed by the others less 5 gives the 185 in totals.
        QCOMPARE(money(owed, r, "NOGETMONEY"), QStringLiteral("-5"));
        // Two names under one customer code are two customers here.
        QVERIFY(findRow(owed, {{"CUSCODE", "C1"}, {"CUSNAME", "东方公司"}}) >= 0);
        // findRow compares whole texts, so the longer name found above does not count as a match
        // here; no row may carry the short name.
        QCOMPARE(findRow(owed, {{"CUSNAME", "西方"}}), -1);

        const RecordSet profit = run(StatisticsKind::BillProfit, november());
        r = findRow(profit, {{"BILLCODE", fx.codes[4]}});
        QVERIFY(r >= 0);
        // The discount lowers the profit; the deleted product's cost still counts.
        QCOMPARE(money(profit, r, "SPINMONEY"), QStringLiteral("9"));
        // Cost 9 and profit 6 make 15, the amount that is left after the discount.
        QCOMPARE(money(profit, r, "MYMONEY"), QStringLiteral("6"));
        r = findRow(profit, {{"BILLCODE", fx.codes[5]}});
        QCOMPARE(money(profit, r, "MYMONEY"), QStringLiteral("50"));

        const RecordSet handlers =
            run(StatisticsKind::HandlerTotals, november(AuditFilter::Audited));
        // Notes without a handler are gathered in a row of their own rather than left out of the
        // totals. findRow takes NULL and blank names alike as "".
        r = findRow(handlers, {{"BILLMAN", ""}});
        QVERIFY(r >= 0);
        QCOMPARE(money(handlers, r, "BILLMONEY"), QStringLiteral("50"));
    }

    // If the text before the bracket went into the statement as it is, "1 OR 1=1" would select
    // every product. The service must throw an AppError instead of running the query.
    void badCategoryIsRefused()
    {
        StatisticsFilter filter = november();
        filter.fields.insert(StatisticsField::Category, QStringLiteral("1 OR 1=1)x"));
        QVERIFY_THROWS_EXCEPTION(AppError, run(StatisticsKind::DeliveryDetail, filter));
    }

    // The service and the plain statements agree on the fixture and on a generated account set
    // with renamed lines, missing costs, deleted products and every payment state.
    void agreesWithPlainStatements_data()
    {
        QTest::addColumn<bool>("generated");
        QTest::newRow("fixture") << false;
        QTest::newRow("generated") << true;
    }
    void agreesWithPlainStatements()
    {
        QFETCH(bool, generated);
        // The fixture keeps ownership; this is only a shorter way to reach the connection.
        Tdm *dm = fx.dm.get();
        StatisticsFilter base = november();
        if (generated) {
            // The base range moves to the generated years, so the fixture's November notes take no
            // part in this comparison.
            generateOnce();
            base.begin = QDate(2020, 1, 1);
            base.end = QDate(2021, 12, 31);
        }
        StatisticsService service(*dm);
        const QList<StatisticsKind> kinds = {
            StatisticsKind::DeliveryDetail, StatisticsKind::Receivables,
            StatisticsKind::ProductByDay,   StatisticsKind::ProductByMonth,
            StatisticsKind::ProductByYear,  StatisticsKind::BillsByDay,
            StatisticsKind::BillsByMonth,   StatisticsKind::BillsByYear,
            StatisticsKind::CustomerTotals, StatisticsKind::HandlerTotals,
            StatisticsKind::BillProfit,     StatisticsKind::LineProfit};
        // Twelve statistics in three audit states give 36 comparisons for each data row.
        const QList<AuditFilter> audits = {AuditFilter::All, AuditFilter::Audited,
                                           AuditFilter::Unaudited};
        for (StatisticsKind kind : kinds) {
            for (AuditFilter audit : audits) {
                StatisticsFilter filter = base;
                filter.audit = audit;
                // Both sides are cut to the same columns and put through the same canonicalRows,
                // so what still differs comes from the figures and not from the way they were
                // read.
                const QStringList fields = PlainStatisticsSql::comparedFields(kind);
                const QStringList ours =
                    PlainStatisticsSql::canonicalRows(service.run(kind, filter), fields);
                const QStringList theirs =
                    PlainStatisticsSql::canonicalRows(plain(*dm, kind, filter), fields);
                // Two empty results would agree without proving anything, so rows are demanded.
                // Only the unaudited state may come out empty.
                QVERIFY2(!ours.isEmpty() || audit == AuditFilter::Unaudited,
                         qPrintable(QStringLiteral("no rows for kind %1").arg(int(kind))));
                // The message gives both row counts: equal counts point to differing values,
                // unequal ones to lost or extra rows.
                QVERIFY2(ours == theirs, qPrintable(QStringLiteral("kind %1 audit %2: %3 vs %4")
                                                        .arg(int(kind))
                                                        .arg(int(audit))
                                                        .arg(ours.size())
                                                        .arg(theirs.size())));
            }
        }
    }

    // The product totals are added up outside the database and must group as it does: a null
    // text apart from an empty one, trailing blanks not counted, null amounts left out, lines of
    // unknown products dropped, the category chosen among the products.
    void productTotalsGroupLikeTheDatabase_data()
    {
        QTest::addColumn<StatisticsKind>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("qty");
        // By day, 5 March gives three rows with quantities 8, 2 and none, and 6 March one row with
        // 5: four rows, 15 in all. By month and year the 8 and the 5 merge into 13, which leaves
        // three rows and the same 15.
        QTest::newRow("day") << StatisticsKind::ProductByDay << QString() << 4 << "15";
        QTest::newRow("month") << StatisticsKind::ProductByMonth << QString() << 3 << "15";
        QTest::newRow("year") << StatisticsKind::ProductByYear << QString() << 3 << "15";
        // Only the P2 line is in this category. Its quantity is NULL, so the row must appear
        // although it adds nothing to the sum.
        QTest::newRow("month, category 2")
            << StatisticsKind::ProductByMonth << "2)五金" << 1 << "0";
        // No product of the edge lines has this category, so no row may appear.
        QTest::newRow("year, category 9") << StatisticsKind::ProductByYear << "9)空" << 0 << "0";
    }
    void productTotalsGroupLikeTheDatabase()
    {
        QFETCH(StatisticsKind, kind);
        QFETCH(QString, category);
        QFETCH(int, rows);
        QFETCH(QString, qty);
        addEdgeLines();
        // March 2027 holds just the edge lines, so the expected counts do not depend on which
        // tests ran before.
        StatisticsFilter filter;
        filter.begin = QDate(2027, 3, 1);
        filter.end = QDate(2027, 3, 31);
        if (!category.isEmpty())
            filter.fields.insert(StatisticsField::Category, category);
        const RecordSet ours = run(kind, filter);
        QCOMPARE(ours.rows.size(), rows);
        QCOMPARE(total(ours, QStringLiteral("SPQTY")).toString(), qty);
        const QStringList fields = PlainStatisticsSql::comparedFields(kind);
        // The hand-counted figures above could miss a wrong text or amount; the plain statement
        // checks the compared columns row by row.
        QCOMPARE(PlainStatisticsSql::canonicalRows(ours, fields),
                 PlainStatisticsSql::canonicalRows(plain(*fx.dm, kind, filter), fields));
    }

    // Product totals are read a page at a time, a month (or a year) of lines after the other:
    // the pages put together are the whole result in its order, across months with no sales.
    void productPagesFollowOneAnother_data()
    {
        QTest::addColumn<StatisticsKind>("kind");
        QTest::newRow("day") << StatisticsKind::ProductByDay;
        QTest::newRow("month") << StatisticsKind::ProductByMonth;
        QTest::newRow("year") << StatisticsKind::ProductByYear;
    }
    void productPagesFollowOneAnother()
    {
        QFETCH(StatisticsKind, kind);
        addEdgeLines();
        // Both ends cut through a month. G1 of 5 March is the last note inside, and G2 of 6 March
        // must stay out even when the totals are by month or year.
        StatisticsFilter filter;
        filter.begin = QDate(2026, 11, 20);
        filter.end = QDate(2027, 3, 5);
        StatisticsService service(*fx.dm);
        const RecordSet whole = service.run(kind, filter);
        // With pages of 2, five rows need at least three pages (2, 2 and 1), so rows have to carry
        // on correctly over more than one page break.
        QVERIFY(whole.rows.size() >= 5);
        QVector<QVector<QVariant>> paged;
        // Reads on until a page comes back empty. If a month without sales gave an empty page, the
        // loop would stop there and the size check below would fail.
        for (int page = 0;; ++page) {
            const RecordSet part = service.page(kind, filter, page, 2);
            QVERIFY(part.rows.size() <= 2);
            paged += part.rows;
            if (part.rows.isEmpty())
                break;
        }
        QCOMPARE(paged.size(), whole.rows.size());
        // Comparing position by position checks the order too, which a comparison of the two
        // results as wholes might not show.
        for (int r = 0; r < paged.size(); ++r)
            QCOMPARE(
                PlainStatisticsSql::canonicalRows({whole.fields, {paged[r]}}, whole.fields),
                PlainStatisticsSql::canonicalRows({whole.fields, {whole.rows[r]}}, whole.fields));
        // The pages agree with run by now; this ties run itself to the plain statement.
        const QStringList fields = PlainStatisticsSql::comparedFields(kind);
        QCOMPARE(PlainStatisticsSql::canonicalRows(whole, fields),
                 PlainStatisticsSql::canonicalRows(plain(*fx.dm, kind, filter), fields));
    }

    // A year's first pages are read product by product: put together they are the year's rows
    // in their order, with filters on the notes and on the lines, and when a narrow filter makes
    // the service go back to reading the year at once; lines with trailing blanks, null texts
    // and unknown products group as the database groups them.
    void yearPagesReadByProduct_data()
    {
        // The year picks the data set: 2020 and 2021 are generated, 2027 holds the edge lines.
        QTest::addColumn<int>("year");
        QTest::addColumn<StatisticsField>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<AuditFilter>("audit");
        const auto none = StatisticsField::SpColor;
        QTest::newRow("whole year") << 2020 << none << "" << AuditFilter::All;
        QTest::newRow("audited") << 2021 << none << "" << AuditFilter::Audited;
        // The value stays empty because the generated names are not known when the data rows are
        // made; the test looks one up.
        QTest::newRow("one customer")
            << 2020 << StatisticsField::Customer << "" << AuditFilter::All;
        QTest::newRow("brand on the lines")
            << 2021 << StatisticsField::SpPinPai << "品牌3" << AuditFilter::All;
        // The test replaces this value too, with a category taken from the generated products.
        QTest::newRow("category") << 2021 << StatisticsField::Category << "1)" << AuditFilter::All;
        QTest::newRow("edge lines") << 2027 << none << "" << AuditFilter::All;
    }
    void yearPagesReadByProduct()
    {
        QFETCH(int, year);
        QFETCH(StatisticsField, field);
        QFETCH(QString, value);
        QFETCH(AuditFilter, audit);
        // Both data sets are added for every row, so the result does not depend on which data row
        // is run alone or first.
        generateOnce();
        addEdgeLines();
        StatisticsFilter filter;
        filter.begin = QDate(year, 1, 1);
        filter.end = QDate(year, 12, 31);
        filter.audit = audit;
        if (field == StatisticsField::Customer) {
            // A customer of the generated notes.
            QSqlQuery q = fx.dm->exec(QStringLiteral("SELECT FIRST 1 CUSNAME FROM BUSBILL WHERE "
                                                     "DDATE BETWEEN ? AND ? ORDER BY BILLCODE"),
                                      {filter.begin, filter.end});
            QVERIFY(q.next());
            value = q.value(0).toString();
        } else if (field == StatisticsField::Category) {
            // Codes starting with SP leave out the fixture's P1 and P2, so the category is one
            // that other products use.
            QSqlQuery q = fx.dm->exec(QStringLiteral(
                "SELECT MIN(CLASSID) FROM ZLSPINFO WHERE SPCODE STARTING WITH 'SP'"));
            QVERIFY(q.next());
            // Any name will do after the bracket, as the id before it selects the category.
            value = q.value(0).toString() + QStringLiteral(")类");
        }
        if (!value.isEmpty())
            filter.fields.insert(field, value);
        StatisticsService service(*fx.dm);
        const RecordSet whole = service.run(StatisticsKind::ProductByYear, filter);
        QVERIFY(!whole.rows.isEmpty());
        // Set after the whole result was read and before the first page, so it can affect only the
        // paged reads that are compared with it.
        service.setFewNotes(0);
        const int size = 7;
        QVector<QVector<QVariant>> paged;
        for (int page = 0;; ++page) {
            const RecordSet part = service.page(StatisticsKind::ProductByYear, filter, page, size);
            paged += part.rows;
            // A page with fewer than 7 rows is the last. With 14 rows the pages hold 7, 7 and 0,
            // so a full last page also ends the loop. A short page in the middle would end it too
            // early and show in the size check.
            if (part.rows.size() < size)
                break;
        }
        QCOMPARE(paged.size(), whole.rows.size());
        for (int r = 0; r < paged.size(); ++r)
            QCOMPARE(
                PlainStatisticsSql::canonicalRows({whole.fields, {paged[r]}}, whole.fields),
                PlainStatisticsSql::canonicalRows({whole.fields, {whole.rows[r]}}, whole.fields));
        const QStringList fields =
            PlainStatisticsSql::comparedFields(StatisticsKind::ProductByYear);
        QCOMPARE(PlainStatisticsSql::canonicalRows(whole, fields),
                 PlainStatisticsSql::canonicalRows(
                     plain(*fx.dm, StatisticsKind::ProductByYear, filter), fields));
    }

    void monthPresets_data()
    {
        // today is the current date and currentEnd the end date already chosen. Giving them
        // different months shows which of the two a preset starts from.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("currentEnd");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        const QDate jan(2027, 1, 20);
        QTest::newRow("本月") << "本月" << jan << jan << QDate(2027, 1, 1) << QDate(2027, 1, 31);
        QTest::newRow("上月 over new year")
            << "上月" << jan << QDate(2027, 1, 31) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        // Stepping from the chosen end in December gives January; stepping from today, 20 January,
        // would give February.
        QTest::newRow("下月 over new year")
            << "下月" << jan << QDate(2026, 12, 31) << QDate(2027, 1, 1) << QDate(2027, 1, 31);
        // The start is the 31st, a day that February lacks, yet the result must be the whole of
        // February and not slip into March.
        QTest::newRow("上月 steps from the end date")
            << "上月" << jan << QDate(2026, 3, 31) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        // The current month counts as one of the two, so the range starts one month back, in the
        // year before.
        QTest::newRow("近2月 in January")
            << "近2月" << jan << jan << QDate(2026, 12, 1) << QDate(2027, 1, 31);
        // Counted from today and not from the chosen end in January: May and the five months
        // before it start in December 2026.
        QTest::newRow("近6月 in May")
            << "近6月" << QDate(2027, 5, 9) << jan << QDate(2026, 12, 1) << QDate(2027, 5, 31);
        QTest::newRow("近6月 in March")
            << "近6月" << QDate(2027, 3, 9) << jan << QDate(2026, 10, 1) << QDate(2027, 3, 31);
        // The counterpart without a change of year: five months before August is March 2027.
        QTest::newRow("近6月 in August")
            << "近6月" << QDate(2027, 8, 9) << jan << QDate(2027, 3, 1) << QDate(2027, 8, 31);
        QTest::newRow("今年") << "今年" << jan << jan << QDate(2027, 1, 1) << QDate(2027, 12, 31);
        QTest::newRow("上半年") << "上半年" << jan << jan << QDate(2027, 1, 1)
                                << QDate(2027, 6, 30);
        // The second half starts in July, so the halves add up to the year.
        QTest::newRow("下半年") << "下半年" << jan << jan << QDate(2027, 7, 1)
                                << QDate(2027, 12, 31);
        // February must end on its real last day, the 29th in 2028.
        QTest::newRow("下月 leap February")
            << "下月" << jan << QDate(2028, 1, 31) << QDate(2028, 2, 1) << QDate(2028, 2, 29);
    }
    void monthPresets()
    {
        QFETCH(QString, entry);
        QFETCH(QDate, today);
        QFETCH(QDate, currentEnd);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        const auto range = StatisticsPeriods::monthPreset(entry, today, currentEnd);
        // The result must hold a range before it is read; first and second are both days inside
        // the period.
        QVERIFY(range);
        QCOMPARE(range->first, begin);
        QCOMPARE(range->second, end);
    }

    void yearPresets_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::newRow("今年") << "今年" << QDate(2027, 1, 1) << QDate(2027, 12, 31);
        QTest::newRow("去年") << "去年" << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("近2年") << "近2年" << QDate(2026, 1, 1) << QDate(2027, 12, 31);
        // The current year counts, so six years ending in 2027 start in 2022, and ten start in
        // 2018.
        QTest::newRow("近6年") << "近6年" << QDate(2022, 1, 1) << QDate(2027, 12, 31);
        QTest::newRow("近10年") << "近10年" << QDate(2018, 1, 1) << QDate(2027, 12, 31);
    }
    void yearPresets()
    {
        QFETCH(QString, entry);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        const auto range = StatisticsPeriods::yearPreset(entry, QDate(2027, 1, 1));
        QVERIFY(range);
        QCOMPARE(range->first, begin);
        QCOMPARE(range->second, end);
        // A number of years that is not offered gives no range, rather than one worked out from
        // the digits in the text.
        QVERIFY(!StatisticsPeriods::yearPreset(QStringLiteral("近11年"), QDate(2027, 1, 1)));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
