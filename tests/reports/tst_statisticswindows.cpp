/*
 * Drives the statistics windows as a user would, against one database filled by StatisticsFixture,
 * and checks the row counts, labels, messages and dates they show. The fixture is built once in
 * initTestCase and shared, while each test puts its own window into the member window, which
 * cleanup destroys. The helpers child, november, rows and label work on that member, so a test
 * must fill it through open() or a factory first. Messages and dialogs go to a scripted prompter,
 * cleared before each test, so no test waits for a person.
 */
#include "DataGrid.h"
#include "PickerComboBox.h"
#include "RecordSetModel.h"
#include "StatisticsFixture.h"
#include "TfrmBillLRSum.h"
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

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>

using WindowFactory = std::function<TfrmStatisticsBase *(Tdm &, Prompter &)>;
Q_DECLARE_METATYPE(WindowFactory)

namespace {
// The lambda captures nothing and returns a new window as its base class; the caller owns it, and
// the tests hand it to the unique_ptr at once.
template <typename W> WindowFactory factory()
{
    return [](Tdm &dm, Prompter &p) -> TfrmStatisticsBase * { return new W(dm, p); };
}
} // namespace

class TestStatisticsWindows : public QObject
{
    Q_OBJECT

private:
    StatisticsFixture fx;
    // Declared after the fixture, so it is destroyed before it: windows are built with references
    // to the fixture's Tdm and prompter.
    std::unique_ptr<TfrmStatisticsBase> window;

    ScriptedPrompter &prompter() { return fx.app->prompter; }

    template <typename W> W *open()
    {
        // The new window is built before reset() destroys the previous one, so both exist for a
        // moment. The returned pointer dies with the next open() or with cleanup().
        auto *w = new W(*fx.dm, prompter());
        window.reset(w);
        w->resize(1200, 700);
        w->show();
        return w;
    }
    template <typename T> T *child(const char *name)
    {
        T *c = window->findChild<T *>(QString::fromLatin1(name));
        // A wrong name aborts the whole run instead of failing one test, which spares the callers
        // a null check.
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    void november()
    {
        window->setPeriod(StatisticsFixture::begin(), StatisticsFixture::end());
        child<QPushButton>("btnCount")->click();
    }
    int rows() { return window->model()->rowCount(); }
    QString label(const char *name) { return child<QLabel>(name)->text(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(fx.build(), qPrintable(prompter().lastText()));
        // An unaudited note of 250 lines of different names, for paging.
        QList<StatisticsFixture::Line> lines;
        // The lines receive raw pointers into these byte arrays. The list is static and completely
        // filled before the first pointer is taken, so the texts outlive the lines.
        static QList<QByteArray> names;
        for (int i = 0; i < 250; ++i)
            names << QStringLiteral("螺丝%1").arg(i).toUtf8();
        for (const QByteArray &n : std::as_const(names))
            lines.append({"P1", n.constData(), 1, 5, 3});
        // March 2027 lies outside the periods of the other tests, so these 250 lines disturb no
        // other count.
        fx.note({2027, 3, 2}, "C1", "东方", "张三", false, lines);
    }
    void init() { prompter().clear(); }
    void cleanup() { window.reset(); }

    // Every window opens on the current month (or year) by itself and totals November after
    // "生成报表"; its buttons are those it has use for.
    void everyWindow_data()
    {
        QTest::addColumn<WindowFactory>("make");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("openingRows");
        QTest::addColumn<int>("novemberRows");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("print");
        // The six November rows are the window's default choice; unauditedRowsAreRed gets seven
        // for the same month after clicking RadioButton3, one of them unaudited.
        QTest::newRow("detail") << factory<TfrmSXCHDetail>() << "送货明细对账单" << 1 << 6 << true
                                << false;
        QTest::newRow("receivables")
            << factory<TfrmYsGetCount>() << "客户应收款统计" << 1 << 3 << false << true;
        QTest::newRow("day") << factory<TfrmDaySale>() << "每日商品送货统计" << 1 << 7 << false
                             << true;
        QTest::newRow("month") << factory<TfrmMonthSale>() << "每月商品送货统计" << 1 << 3 << false
                               << true;
        QTest::newRow("year") << factory<TfrmYearSale>() << "年终销售报表" << 3 << 3 << false
                              << true;
        QTest::newRow("day bills")
            << factory<TfrmDaySaleBill>() << "每日商品送货统计" << 1 << 5 << false << false;
        QTest::newRow("month bills")
            << factory<TfrmMonthSaleBill>() << "每月商品送货统计" << 1 << 1 << false << false;
        QTest::newRow("year bills")
            << factory<TfrmYearSaleBill>() << "年终销售报表" << 1 << 1 << false << false;
        QTest::newRow("customers")
            << factory<TfrmKhSum>() << "按客户统计送货" << 1 << 3 << false << true;
        QTest::newRow("handlers") << factory<TfrmEmpSum>() << "按经手人统计报表" << 1 << 3 << false
                                  << true;
        QTest::newRow("bill profit")
            << factory<TfrmBillLRSum>() << "送货单利润统计" << 1 << 4 << false << false;
        QTest::newRow("line profit")
            << factory<TfrmSpLR>() << "商品利润明细" << 1 << 6 << true << false;
    }
    void everyWindow()
    {
        QFETCH(WindowFactory, make);
        QFETCH(QString, caption);
        QFETCH(int, openingRows);
        QFETCH(int, novemberRows);
        QFETCH(bool, view);
        QFETCH(bool, print);
        window.reset(make(*fx.dm, prompter()));
        window->show();
        QCOMPARE(window->windowTitle(), caption);
        QVERIFY2(prompter().messages.isEmpty(), qPrintable(prompter().lastText()));
        QCOMPARE(rows(), openingRows);
        QCOMPARE(label("lbCount"), QStringLiteral("当前%1条").arg(openingRows));
        // isVisibleTo asks whether the button would show with its window, so the answer does not
        // depend on the window being on the screen.
        QCOMPARE(child<QToolButton>("btnView")->isVisibleTo(window.get()), view);
        QCOMPARE(child<QToolButton>("btnPrint")->isVisibleTo(window.get()), print);
        november();
        QCOMPARE(rows(), novemberRows);
        QVERIFY(prompter().waitDepth == 0);
    }

    // 250 rows at 100 a page, paged in the database (detail) and in memory (day statistics).
    void paging_data()
    {
        QTest::addColumn<WindowFactory>("make");
        QTest::newRow("detail") << factory<TfrmSXCHDetail>();
        QTest::newRow("day") << factory<TfrmDaySale>();
    }
    void paging()
    {
        QFETCH(WindowFactory, make);
        window.reset(make(*fx.dm, prompter()));
        window->show();
        // The unaudited note of 250 lines in March 2027 alone.
        window->setPeriod(QDate(2027, 3, 1), QDate(2027, 3, 31));
        // findChild is used instead of child() because a window without this radio button is
        // expected here and child() would abort. Where the button exists, its click also runs the
        // query; otherwise the test needs a ticked box, a choice in the list and btnCount.
        if (auto *unaudited = window->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))) {
            unaudited->click();
        } else {
            child<QCheckBox>("btnSh")->setChecked(true);
            child<QComboBox>("cbbSh")->setCurrentIndex(0);
            child<QPushButton>("btnCount")->click();
        }
        auto *next = child<QPushButton>("btnNextPage");
        auto *previous = child<QPushButton>("btnUpPage");
        // Going back from page 1 must stay there. The 250 lines then come as 100, 100 and 50.
        previous->click();
        QCOMPARE(label("lbPage"), QStringLiteral("第1页"));
        QCOMPARE(rows(), 100);
        next->click();
        QCOMPARE(rows(), 100);
        next->click();
        QCOMPARE(rows(), 50);
        QCOMPARE(label("lbCount"), QStringLiteral("当前50条"));
        // Page 3 is not full, yet one step further is allowed and shows an empty page 4; from that
        // empty page the next click stays at 4.
        next->click();
        QCOMPARE(rows(), 0);
        QCOMPARE(label("lbPage"), QStringLiteral("第4页"));
        next->click();
        QCOMPARE(label("lbPage"), QStringLiteral("第4页"));
        previous->click();
        QCOMPARE(rows(), 50);
        // A new run starts again at page 1.
        child<QToolButton>("btnRefresh")->click();
        QCOMPARE(label("lbPage"), QStringLiteral("第1页"));
        QCOMPARE(rows(), 100);
        QVERIFY2(prompter().messages.isEmpty(), qPrintable(prompter().lastText()));
    }

    // Decimals changed in 系统设置 while a report is open apply from its next query on.
    void changedDecimalsApplyAtTheNextQuery()
    {
        open<TfrmKhSum>();
        november();
        const int col = window->model()->fieldIndex(QStringLiteral("BILLMONEY"));
        QVERIFY(rows() > 0 && col >= 0);
        const QString before = window->model()->displayText(0, col);
        // The part behind the point is counted: an amount shown as 16.00 gives 2, and 3 under the
        // format 0.000 set below.
        QCOMPARE(before.section(QLatin1Char('.'), 1).size(), 2);
        Session &s = fx.app->session;
        // The session belongs to the shared fixture, so the old format is kept and put back for
        // the tests that follow.
        const QString kept = s.MoneySet;
        s.MoneySet = QStringLiteral("0.000");
        // The text must not change between queries: the format in force when the rows were fetched
        // still applies.
        QCOMPARE(window->model()->displayText(0, col), before);
        november();
        QCOMPARE(window->model()->displayText(0, col).section(QLatin1Char('.'), 1).size(), 3);
        s.MoneySet = kept;
    }

    void unauditedRowsAreRed()
    {
        open<TfrmSXCHDetail>();
        window->setPeriod(StatisticsFixture::begin(), StatisticsFixture::end());
        child<QRadioButton>("RadioButton3")->click();
        QCOMPARE(rows(), 7);
        int red = 0;
        for (int r = 0; r < rows(); ++r) {
            const QVariant colour =
                window->model()->data(window->model()->index(r, 0), Qt::ForegroundRole);
            const bool unaudited = !window->model()->value(r, QStringLiteral("ISSH")).toBool();
            // Comparing in both directions catches an audited row in red as well as an unaudited
            // one that is not.
            QCOMPARE(colour.value<QColor>() == QColor(Qt::red), unaudited);
            red += unaudited ? 1 : 0;
        }
        QCOMPARE(red, 1);

        // Statistics without the audit field are never red, whatever they total.
        open<TfrmDaySale>();
        november();
        for (int r = 0; r < rows(); ++r)
            QVERIFY(window->model()
                        ->data(window->model()->index(r, 0), Qt::ForegroundRole)
                        .value<QColor>() != QColor(Qt::red));
    }

    void emptyGridWarns()
    {
        open<TfrmSpLR>();
        // No note falls in January 2020, so the run succeeds without rows and the buttons have
        // nothing to work on.
        window->setPeriod(QDate(2020, 1, 1), QDate(2020, 1, 31));
        child<QPushButton>("btnCount")->click();
        QCOMPARE(rows(), 0);
        child<QToolButton>("btnView")->click();
        child<QToolButton>("btnExcel")->click();
        QCOMPARE(prompter().texts(), QStringList({QStringLiteral("没有数据可查看。"),
                                                  QStringLiteral("没有数据可导出。")}));
        // The prompter keeps collecting during a test, so the first window's two warnings are
        // removed before the second window is tried.
        prompter().clear();
        open<TfrmKhSum>();
        window->setPeriod(QDate(2020, 1, 1), QDate(2020, 1, 31));
        child<QPushButton>("btnCount")->click();
        child<QToolButton>("btnPrint")->click();
        QCOMPARE(prompter().texts(), QStringList(QStringLiteral("没有数据可打印。")));
        QCOMPARE(prompter().messages.last().caption, QStringLiteral("系统警告"));
    }

    // A failed run is shown with the window's prefix and leaves the window usable.
    void queryErrorKeepsWindow()
    {
        open<TfrmSXCHDetail>();
        child<QCheckBox>("btnClass")->setChecked(true);
        window->filterBox(StatisticsField::Category)->setText(QStringLiteral("abc"));
        child<QPushButton>("btnCount")->click();
        QCOMPARE(prompter().lastText(),
                 QStringLiteral("生成送货单明细报表出错：商品类别“abc”无效。"));
        QCOMPARE(prompter().messages.last().caption, QStringLiteral("错误提示"));
        QVERIFY(window->isVisible());
        // The bad text stays in the box; unticking alone takes it out of the next query, which
        // finds the six rows again.
        child<QCheckBox>("btnClass")->setChecked(false);
        november();
        QCOMPARE(rows(), 6);
    }

    void filtersApplyOnlyWhenTicked()
    {
        open<TfrmKhSum>();
        // A customer text with the box unticked filters nothing; ticked, it filters exactly,
        // quote included.
        window->filterBox(StatisticsField::Customer)->setText(QStringLiteral("西方'贸易"));
        QVERIFY(!window->filterBox(StatisticsField::Customer)->isEnabled());
        november();
        QCOMPARE(rows(), 3);
        child<QCheckBox>("btnUnit")->setChecked(true);
        QVERIFY(window->filterBox(StatisticsField::Customer)->isEnabled());
        child<QPushButton>("btnCount")->click();
        // One of the three customer rows is left, which also shows that the apostrophe in the name
        // did not break the query.
        QCOMPARE(rows(), 1);
        QCOMPARE(window->model()->text(0, QStringLiteral("BILLMONEY")), QStringLiteral("16"));
    }

    void viewOpensTheNoteReadOnly()
    {
        open<TfrmSXCHDetail>();
        QCOMPARE(rows(), 1);
        window->grid()->setCurrentRow(0);
        QString title;
        // Queued before the click, because the dialog runs inside the click. The handler notes the
        // title and returns Rejected, as if the user had closed the dialog.
        prompter().dialogs.enqueue([&title](QDialog &d) {
            title = d.windowTitle();
            return int(QDialog::Rejected);
        });
        child<QToolButton>("btnView")->click();
        QCOMPARE(prompter().dialogsRun, 1);
        QVERIFY2(title.contains(QStringLiteral("销售送货单")), qPrintable(title));
    }

    void presetsSetTheDatesOnly()
    {
        open<TfrmMonthSale>();
        QCOMPARE(child<QComboBox>("cbbMonth")->currentText(), QStringLiteral("本月"));
        QCOMPARE(rows(), 1);
        window->choosePreset(QStringLiteral("上月"));
        QCOMPARE(child<QDateEdit>("dDate1")->date(), QDate(2026, 11, 1));
        QCOMPARE(child<QDateEdit>("dDate2")->date(), QDate(2026, 11, 30));
        // Still the one row of the opening month: a preset changes the dates, and November's three
        // rows would appear only after a run.
        QCOMPARE(rows(), 1);
        // The step counts from the dates shown, not from today: the window opened on December
        // 2026, went back to November, and 下月 leads to December again.
        window->choosePreset(QStringLiteral("下月"));
        QCOMPARE(child<QDateEdit>("dDate1")->date(), QDate(2026, 12, 1));

        open<TfrmYearSaleBill>();
        QCOMPARE(child<QDateEdit>("dDate1")->date(), QDate(2026, 1, 1));
        // The two years include the current one: from 2026 the range becomes 1 January 2025 to 31
        // December 2026.
        window->choosePreset(QStringLiteral("近2年"));
        QCOMPARE(child<QDateEdit>("dDate1")->date(), QDate(2025, 1, 1));
        QCOMPARE(child<QDateEdit>("dDate2")->date(), QDate(2026, 12, 31));
    }
};

QTEST_MAIN(TestStatisticsWindows)
#include "tst_statisticswindows.moc"
