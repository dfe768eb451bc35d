#include "CustomerStatementService.h"
#include "DataGrid.h"
#include "PickerComboBox.h"
#include "ReceiptService.h"
#include "RecordSetModel.h"
#include "ReportDocument.h"
#include "ReportEngine.h"
#include "StatisticsFixture.h"
#include "StatisticsService.h"
#include "TBillType.h"
#include "TestDecimal.h"
#include "TfrmBillReport.h"
#include "TfrmCustomerStatement.h"
#include "WorkbookReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

namespace {} // namespace

// Customer 东方 (C1), today 2026-12-15:
//
//   A 2026-10-10  receivable 50; receipts 20 on 10-20 and 10 on 11-05 (partial, the second one
//                 in November against an October note)
//   B 2026-11-03  100 less 10 discount = 90; 40 taken at entry (receipt of 11-03)
//   C 2026-11-12  50; 60 taken at entry (over-paid by 10)
//   D 2026-11-18  75, never audited
//   E 2026-11-25  10, paid at entry (settled)
//   F 2026-12-02  5
//
// 西方 (C2): G 2026-11-08 25 unpaid; H 2026-09-01 25 paid at entry (settled).
// 南方 (C3): one note of 20 on 2026-10-01 and nothing since.
class TestCustomerStatement : public QObject
{
    Q_OBJECT

private:
    StatisticsFixture fx;
    QMap<QString, QString> code; // letter -> note code
    std::unique_ptr<TfrmCustomerStatement> window;

    ScriptedPrompter &prompter() { return fx.app->prompter; }

    void receipt(const QDate &date, const QString &note, const char *amount)
    {
        Receipt r;
        r.dDate = date;
        r.unitCode = QStringLiteral("C1");
        r.unitName = QStringLiteral("东方");
        r.busBillCode = note;
        r.billMoney = dec(amount);
        r.operMan = QStringLiteral("管理员");
        ReceiptService receipts(*fx.dm);
        receipts.audit(receipts.saveNew(r), QStringLiteral("管理员"));
    }

    CustomerStatement statement(const QDate &begin, const QDate &end,
                                const QString &cusCode = QStringLiteral("C1"), bool settled = true)
    {
        CustomerStatementService service(*fx.dm);
        return service.run({begin, end, cusCode, settled});
    }

    // What 客户应收款统计 shows outstanding for a customer over every note up to a day.
    Decimal receivablesUpTo(const QDate &end, const char *name)
    {
        StatisticsFilter filter;
        filter.begin = QDate(2000, 1, 1);
        filter.end = end;
        filter.fields.insert(StatisticsField::Customer, QString::fromUtf8(name));
        const RecordSet rows = StatisticsService(*fx.dm).run(StatisticsKind::Receivables, filter);
        Decimal total;
        for (int r = 0; r < rows.rows.size(); ++r)
            total += dec(rows.value(r, QStringLiteral("NOGETMONEY")));
        return total;
    }

    QStringList column(const RecordSet &rows, const char *field)
    {
        QStringList values;
        for (int r = 0; r < rows.rows.size(); ++r)
            values << rows.value(r, QString::fromLatin1(field)).toString();
        return values;
    }

    template <typename T> T *child(const char *name)
    {
        T *c = window->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(fx.open(), qPrintable(prompter().lastText()));
        fx.addProduct("P1", "螺丝", 1);
        fx.addProduct("P2", "螺母", 2);
        fx.exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSADDR, CUSPHONE, "
                               "CUSSTATE) VALUES ('C1', '东方五金', '金华市八一北街 88 号', "
                               "'0579-82345678', TRUE)"));
        using L = StatisticsFixture::Line;
        const L screws{"P1", "螺丝", 10, 5, 3};
        code["A"] = fx.note({2026, 10, 10}, "C1", "东方", "张三", true, {screws});
        code["B"] =
            fx.note({2026, 11, 3}, "C1", "东方", "张三", true, {{"P2", "螺母", 4, 25, 20}}, 10, 40);
        code["C"] =
            fx.note({2026, 11, 12}, "C1", "东方", "张三", true, {{"P2", "螺母", 2, 25, 20}}, 0, 60);
        code["D"] =
            fx.note({2026, 11, 18}, "C1", "东方", "张三", false, {{"P2", "螺母", 3, 25, 20}});
        code["E"] =
            fx.note({2026, 11, 25}, "C1", "东方", "张三", true, {{"P1", "螺丝", 2, 5, 3}}, 0, 10);
        code["F"] = fx.note({2026, 12, 2}, "C1", "东方", "张三", true, {{"P1", "螺丝", 1, 5, 3}});
        code["G"] = fx.note({2026, 11, 8}, "C2", "西方", "李四", true, {{"P2", "螺母", 1, 25, 20}});
        code["H"] =
            fx.note({2026, 9, 1}, "C2", "西方", "李四", true, {{"P2", "螺母", 1, 25, 20}}, 0, 25);
        code["I"] = fx.note({2026, 10, 1}, "C3", "南方", "李四", true, {{"P1", "螺丝", 4, 5, 3}});
        receipt({2026, 10, 20}, code["A"], "20");
        receipt({2026, 11, 5}, code["A"], "10");
    }
    void init() { prompter().clear(); }
    void cleanup() { window.reset(); }

    // November for 东方, row by row: the balance after each movement, notes before receipts on
    // the same day, the unaudited note absent.
    void runningBalanceRowByRow()
    {
        const CustomerStatement s = statement({2026, 11, 1}, {2026, 11, 30});
        const RecordSet &rows = s.rows;
        QCOMPARE(column(rows, "BILLKIND"),
                 QStringList({"期初余额", "销售送货单", "销售收款单", "销售收款单", "销售送货单",
                              "销售收款单", "销售送货单", "销售收款单", "期末余额"}));
        QCOMPARE(rows.value(3, "BUSBILLCODE").toString(), code["A"]);
        const QList<Decimal> balances{dec("30"), dec("120"), dec("80"), dec("70"), dec("120"),
                                      dec("60"), dec("70"),  dec("60"), dec("60")};
        for (int r = 0; r < rows.rows.size(); ++r) {
            QCOMPARE(dec(rows.value(r, "BALANCE")), balances[r]);
            // The customer goes by the name on file, whatever the notes say.
            QCOMPARE(rows.value(r, "CUSNAME").toString(), QStringLiteral("东方五金"));
        }
        QVERIFY(!column(rows, "BILLCODE").contains(code["D"]));
        QCOMPARE(s.accounts.size(), 1);
        const CustomerStatementAccount &a = s.accounts.first();
        QCOMPARE(a.opening, dec("30"));
        QCOMPARE(a.debit, dec("150"));
        QCOMPARE(a.credit, dec("120"));
        QCOMPARE(a.closing, dec("60"));
        QCOMPARE(dec(rows.value(8, "YSMONEY")), dec("150"));
        QCOMPARE(dec(rows.value(8, "SKMONEY")), dec("120"));
    }

    // The balances agree with 客户应收款统计 over every note up to the day before the period and
    // up to its last day. November's opening is the exception the table shows: the receivables
    // window counts the 10 received on 11-05 against note A as received already, while the
    // statement dates money by its receipt.
    void balancesAgreeWithReceivables_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("closing");
        QTest::newRow("December") << QDate(2026, 12, 1) << QDate(2026, 12, 31) << true << "60"
                                  << "65";
        QTest::newRow("December, settled left out")
            << QDate(2026, 12, 1) << QDate(2026, 12, 31) << false << "60"
            << "65";
        QTest::newRow("the year") << QDate(2026, 1, 1) << QDate(2026, 12, 31) << true << "0"
                                  << "65";
        QTest::newRow("November") << QDate(2026, 11, 1) << QDate(2026, 11, 30) << true << "30"
                                  << "60";
        QTest::newRow("November, settled left out")
            << QDate(2026, 11, 1) << QDate(2026, 11, 30) << false << "30"
            << "60";
    }
    void balancesAgreeWithReceivables()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(bool, settled);
        QFETCH(QString, opening);
        QFETCH(QString, closing);
        const CustomerStatement s = statement(begin, end, QStringLiteral("C1"), settled);
        QCOMPARE(s.accounts.size(), 1);
        QCOMPARE(s.accounts.first().opening, Decimal::fromText(opening));
        QCOMPARE(s.accounts.first().closing, Decimal::fromText(closing));
        QCOMPARE(s.accounts.first().closing, receivablesUpTo(end, "东方"));
        if (begin.month() != 11)
            QCOMPARE(s.accounts.first().opening, receivablesUpTo(begin.addDays(-1), "东方"));
        else
            QCOMPARE(receivablesUpTo(begin.addDays(-1), "东方"), dec("20"));
        // The statement of the month before ends where this one starts.
        const CustomerStatement before =
            statement(begin.addMonths(-1), begin.addDays(-1), QStringLiteral("C1"), settled);
        QCOMPARE(before.accounts.first().closing, s.accounts.first().opening);
    }

    // Without settled notes, note E and its receipt leave November; the balances stay.
    void settledNotesLeftOut()
    {
        const CustomerStatement with = statement({2026, 11, 1}, {2026, 11, 30});
        const CustomerStatement without =
            statement({2026, 11, 1}, {2026, 11, 30}, QStringLiteral("C1"), false);
        QCOMPARE(with.rows.rows.size(), 9);
        QCOMPARE(without.rows.rows.size(), 7);
        QVERIFY(column(with.rows, "BILLCODE").contains(code["E"]));
        QVERIFY(!column(without.rows, "BILLCODE").contains(code["E"]));
        QVERIFY(!column(without.rows, "BUSBILLCODE").contains(code["E"]));
        QCOMPARE(without.accounts.first().debit, dec("140"));
        QCOMPARE(without.accounts.first().credit, dec("110"));
        // The over-paid note C is not settled: it stays.
        QVERIFY(column(without.rows, "BILLCODE").contains(code["C"]));
    }

    // All customers: those with movements in the period, by code; a customer who only owes from
    // before is shown when asked for by name.
    void everyCustomerWithMovements()
    {
        const CustomerStatement all = statement({2026, 11, 1}, {2026, 11, 30}, QString());
        QCOMPARE(all.accounts.size(), 2);
        QCOMPARE(all.accounts[0].cusCode, QStringLiteral("C1"));
        QCOMPARE(all.accounts[1].cusCode, QStringLiteral("C2"));
        QCOMPARE(all.accounts[1].cusName, QStringLiteral("西方"));
        QCOMPARE(all.accounts[1].opening, Decimal());
        QCOMPARE(all.accounts[1].closing, dec("25"));
        QCOMPARE(all.rows.rows.size(), 9 + 3);

        const CustomerStatement quiet = statement({2026, 11, 1}, {2026, 11, 30}, "C3");
        QCOMPARE(quiet.accounts.first().cusName, QStringLiteral("南方"));
        QCOMPARE(quiet.accounts.first().opening, dec("20"));
        QCOMPARE(quiet.accounts.first().closing, dec("20"));
        QCOMPARE(column(quiet.rows, "BILLKIND"), QStringList({"期初余额", "期末余额"}));

        CustomerStatementService service(*fx.dm);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 service.run({QDate(2026, 12, 1), QDate(2026, 11, 1), "C1", true}));
    }

    void periodShortcuts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::newRow("本月") << "本月" << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("上月") << "上月" << QDate(2026, 1, 1) << QDate(2026, 1, 31);
        QTest::newRow("本季度") << "本季度" << QDate(2026, 1, 1) << QDate(2026, 3, 31);
        QTest::newRow("本年") << "本年" << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    }
    void periodShortcuts()
    {
        QFETCH(QString, entry);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        const auto range = CustomerStatementService::periodOf(entry, QDate(2026, 2, 14));
        QVERIFY(range);
        QCOMPARE(range->first, begin);
        QCOMPARE(range->second, end);
        QVERIFY(!CustomerStatementService::periodOf(QStringLiteral("自定义"), QDate(2026, 2, 14)));
    }

    // The window opened on one customer (as the home page's debtors open it), its filters, and
    // its print through the print window in both shipped forms.
    void windowShowsAndPrintsOneCustomer()
    {
        window = std::make_unique<TfrmCustomerStatement>(*fx.dm, prompter());
        window->showCustomer(QStringLiteral("C1"), QStringLiteral("东方五金"));
        window->resize(1280, 800);
        window->show();
        QVERIFY2(prompter().messages.isEmpty(), qPrintable(prompter().lastText()));
        // December by default: opening 60, F, closing 65.
        QCOMPARE(child<QComboBox>("cbbPeriod")->currentText(), QStringLiteral("本月"));
        QCOMPARE(window->model()->rowCount(), 3);

        window->choosePeriod(QStringLiteral("上月"));
        child<QPushButton>("btnCount")->click();
        QCOMPARE(window->model()->rowCount(), 9);
        child<QCheckBox>("btnSettled")->click();
        QCOMPARE(window->model()->rowCount(), 7);
        child<QCheckBox>("btnSettled")->click();
        // A date typed by hand makes the period a custom one.
        child<QDateEdit>("dDate1")->setDate(QDate(2026, 11, 2));
        QCOMPARE(child<QComboBox>("cbbPeriod")->currentText(), QStringLiteral("自定义"));
        child<QDateEdit>("dDate1")->setDate(QDate(2026, 11, 1));
        child<QPushButton>("btnCount")->click();
        QCOMPARE(window->model()->rowCount(), 9);

        const QString shots = qEnvironmentVariable("QCSALE_SCREENSHOTS");
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/customer-statement.png"));

        // An account set older than statements has no statement templates: printing adds them.
        fx.exec(QStringLiteral("DELETE FROM REPORTS WHERE TYPE=?"), {int(btCustomerStatement)});
        QTemporaryDir dir;
        QStringList names;
        QList<int> listed;
        QList<QStringList> texts;
        for (int form = 0; form < 2; ++form) {
            prompter().dialogs.enqueue([&, form](QDialog &dialog) {
                auto *report = qobject_cast<TfrmBillReport *>(&dialog);
                if (!report)
                    return 0;
                listed << report->model()->rowCount();
                report->grid()->setCurrentRow(form);
                names << report->model()->text(form, QStringLiteral("REPORTNAME"));
                report->platform().preview = [&, form](const ReportDocument &document) {
                    QStringList pageTexts;
                    for (int p = 0; p < document.pageCount(); ++p)
                        pageTexts += document.pageTexts(p);
                    texts << pageTexts;
                    const QString base = shots.isEmpty() ? dir.path() : shots;
                    ReportEngine::exportPdf(
                        document, base + QStringLiteral("/customer-statement-%1.pdf").arg(form));
                    return false;
                };
                report->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
                return 0;
            });
            child<QToolButton>("btnPrint")->click();
            QVERIFY2(prompter().messages.isEmpty(), qPrintable(prompter().lastText()));
        }
        QCOMPARE(listed, QList<int>({2, 2}));
        QCOMPARE(names, QStringList({"客户对账单(A4)", "客户对账单(241×140连续纸)"}));
        QCOMPARE(texts.size(), 2);
        for (const QStringList &t : std::as_const(texts)) {
            const QString all = t.join(QLatin1Char('\n'));
            for (const QString &expected :
                 {QStringLiteral("东方五金"), QStringLiteral("2026-11-01"), code["B"], code["C"],
                  code["E"], QStringLiteral("120.00"), QStringLiteral("上期结余"),
                  QStringLiteral("收回 ") + code["A"] + QStringLiteral(" 货款"),
                  QStringLiteral("陆拾零元零角零分")})
                QVERIFY2(all.contains(expected), qPrintable(expected + QStringLiteral("\n") + all));
            QVERIFY(!all.contains(code["D"]));
        }
    }

    // "导出" writes every row of the statement, not only the page on screen.
    void exportWritesTheWholeStatement()
    {
        const int pageSize = fx.dm->session().iPageSize;
        fx.dm->session().iPageSize = 4;
        window = std::make_unique<TfrmCustomerStatement>(*fx.dm, prompter());
        window->show();
        window->setPeriod(QDate(2026, 11, 1), QDate(2026, 11, 30));
        child<QPushButton>("btnCount")->click();
        fx.dm->session().iPageSize = pageSize;
        QCOMPARE(window->model()->rowCount(), 4);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("对账单.xls"));
        prompter().fileNames.enqueue(path);
        child<QToolButton>("btnExcel")->click();
        QCOMPARE(prompter().lastText(), QStringLiteral("文件已经成功导出，是否现在打开该文件？"));
        const std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
        QStringList kinds;
        reader->readRows(0, [&](const SheetRow &row) {
            kinds << row.cell(3).toString();
            return true;
        });
        // The title row, then both customers' statements.
        QCOMPARE(kinds.size(), 1 + 9 + 3);
        QCOMPARE(kinds.first(), QStringLiteral("单据类型"));
        QCOMPARE(kinds.last(), QStringLiteral("期末余额"));
    }

    // Without a row there is nothing to print; with every customer the print takes the customer
    // of the current row.
    void printNeedsARow()
    {
        window = std::make_unique<TfrmCustomerStatement>(*fx.dm, prompter());
        window->show();
        window->setPeriod(QDate(2027, 6, 1), QDate(2027, 6, 30));
        child<QPushButton>("btnCount")->click();
        QCOMPARE(window->model()->rowCount(), 0);
        child<QToolButton>("btnPrint")->click();
        QCOMPARE(prompter().lastText(), QStringLiteral("没有数据可打印。"));
        QCOMPARE(prompter().dialogsRun, 0);
    }
};

QTEST_MAIN(TestCustomerStatement)
#include "tst_customerstatement.moc"
