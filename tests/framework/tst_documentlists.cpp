/*
 * Drives a bill list form built on TfrmBaseDataLeftManager through its widgets and checks the
 * search criteria, rows, labels and counters that result. A small subclass turns the criteria
 * handed to SearchRecord into a query on BUSBILL and counts the other actions instead of
 * performing them. Qt Test calls init before a test function and cleanup after it, so a test
 * starts with its own fixture and data module and inserts whatever bills it needs. The tests
 * depend on the numbering and audit pattern of addBills, from which the expected row counts are
 * worked out.
 */
#include "AppFixture.h"
#include "DataGrid.h"
#include "DateFormats.h"
#include "RecordSetModel.h"
#include "SqlQuote.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmBaseDataLeftManager.h"
#include "TfrmBaseDataNotLeftManager.h"
#include "Transaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// A bill list as small as a concrete list can be: the base does the rest.
class BillList : public TfrmBaseDataLeftManager
{
public:
    BillList(Tdm &dm, Prompter &prompter) : TfrmBaseDataLeftManager(dm, prompter)
    {
        setObjectName("TfrmTestBills");
        setWindowTitle("测试单据");
        grid()->setColumns({{"BILLCODE", "单号"}, {"DDATE", "日期"}, {"CUSNAME", "客户"}});
    }
    QList<TFieldObj> FillComboBoxField() const override
    {
        return {{"BILLCODE", "单号"}, {"CUSNAME", "客户名称"}};
    }
    void SearchRecord(const QString &beginDate, const QString &endDate, const QString &fieldName,
                      const QString &fieldValue, bool like, TBillState bs) override
    {
        ++searches;
        // IsSH is selected although the grid defines no column for it, so the audit flag travels
        // with the row without being shown as a column.
        QString sql = "SELECT BILLCODE, DDATE, CUSNAME, ISSH AS IsSH FROM BUSBILL WHERE DDATE "
                      "BETWEEN " +
                      QuotedStr(beginDate) + " AND " + QuotedStr(endDate);
        // With bsAll neither branch adds a condition. IS DISTINCT FROM TRUE also matches a null
        // flag, so a bill whose ISSH was never set counts as unaudited; a plain comparison with
        // FALSE would drop it.
        if (bs == bsComfir)
            sql += " AND ISSH = TRUE";
        else if (bs == bsCancel)
            sql += " AND ISSH IS DISTINCT FROM TRUE";
        // The condition needs both a field and a value; if either is empty, dates and state alone
        // decide. For CUSNAME and 客户1 the fuzzy form becomes LIKE '%客户1%', which also finds 客户10,
        // while the exact form finds 客户1 only.
        if (!fieldName.isEmpty() && !fieldValue.isEmpty())
            sql += " AND " + fieldName +
                   (like ? " LIKE " + QuotedStr("%" + fieldValue + "%")
                         : " = " + QuotedStr(fieldValue));
        // A fixed order keeps page contents predictable. The codes are padded with zeros, so their
        // text order equals their numeric order.
        openList(sql + " ORDER BY BILLCODE");
    }
    // The four actions only count their calls and leave the table alone, so a test can trigger a
    // delete without changing the rows.
    void ViewRecord() override { ++views; }
    void DelRecord() override { ++deletes; }
    void ConfirRecord() override { ++audits; }
    void CancelRecord() override { ++unaudits; }
    void CurrentBillChanged(int row) override
    {
        // The detail query returns the bill's own code as its single row, which is enough to show
        // which bill the lines grid is following.
        openDetail("SELECT BILLCODE FROM BUSBILL WHERE BILLCODE = ?",
                   {model()->text(row, "BILLCODE")});
    }
    using TfrmBaseDataLeftManager::cbbField;
    int searches = 0, views = 0, deletes = 0, audits = 0, unaudits = 0;
};

// The label must exist in the widget under this name, because the result of findChild is
// dereferenced directly.
QString label(QWidget &w, const char *name)
{
    return w.findChild<QLabel *>(name)->text();
}
} // namespace

class TestDocumentLists : public QObject
{
    Q_OBJECT

private:
    // Declared before dm because the data module is built from the fixture's session and settings;
    // members are destroyed in reverse order, so dm goes first here too.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    QDate today = QDate::currentDate();

    // Bills dated in the current month; every third one audited, the customer named after
    // the bill's number. Many rows with codes of their own make the pages easy to check: the
    // services would number them by day and take a transaction each.
    void addBills(int count)
    {
        Transaction tr(dm->database());
        // With a count of 4 this gives XS00001 to XS00004, and only XS00003 is audited. In general
        // count / 3 bills, rounded down, are audited.
        for (int i = 1; i <= count; ++i)
            dm->exec("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSNAME, ISSH) VALUES (?, ?, ?, ?)",
                     {QString("XS%1").arg(i, 5, 10, QChar('0')),
                      QDate(today.year(), today.month(), 1), QString("客户%1").arg(i), i % 3 == 0});
        tr.commit();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        // A failure here makes Qt Test skip the test function, so no test runs on a data module
        // that did not open.
        QVERIFY(dm->DataModuleCreate());
        // Drops whatever was recorded during setup, so later checks on messages and prompts see
        // only what the test itself caused.
        fx->prompter.clear();
    }
    void cleanup()
    {
        // The data module must go before the fixture it was built from.
        dm.reset();
        fx.reset();
    }

    void toolbarAndMenus()
    {
        BillList list(*dm, fx->prompter);
        // Names and captions are parallel lists: the caption at one index belongs to the button at
        // the same index, so both must be edited together.
        const QStringList names = {"btnAdd",     "btnMod",   "btnDel",   "btnView",
                                   "btnRefresh", "btnExcel", "btnPrint", "btnConfir",
                                   "btnCancel",  "btnSet",   "btnClose"};
        const QStringList captions = {"      新建      ",
                                      "修改",
                                      "删除",
                                      "查看",
                                      "刷新",
                                      "导出",
                                      "打印",
                                      "审核",
                                      "去审",
                                      "更多",
                                      "退出"};
        for (int i = 0; i < names.size(); ++i) {
            QToolButton *b = list.toolButton(names[i]);
            QVERIFY2(b, qPrintable(names[i]));
            QCOMPARE(b->text(), captions[i]);
        }
        QStringList popup;
        for (QAction *a : list.popupMenu()->actions())
            if (!a->isSeparator())
                popup << a->text();
        QCOMPARE(popup, QStringList({"新增单据", "修改单据", "删除单据", "查看单据", "刷新单据",
                                     "导出EXCEL文件", "打印报表", "审核当前单据", "去审当前单据",
                                     "关闭当前窗口"}));
        // Separators are not filtered out here, unlike above, so one added to this menu would
        // appear as an extra text and fail the comparison.
        QStringList more;
        for (QAction *a : list.moreMenu()->actions())
            more << a->text();
        QCOMPARE(more, QStringList({"表格列设置", "恢复默认表格列宽度"}));

        // Finds the entry by its text and does nothing when none matches, so the counters checked
        // afterwards are what prove that an entry was reached.
        auto trigger = [&](const QString &text) {
            for (QAction *a : list.popupMenu()->actions())
                if (a->text() == text)
                    a->trigger();
        };
        trigger("审核当前单据");
        trigger("去审当前单据");
        trigger("删除单据");
        QCOMPARE(list.audits, 1);
        QCOMPARE(list.unaudits, 1);
        QCOMPARE(list.deletes, 1);
        // A button the operator may not use also locks its menu entry and the double click.
        list.toolButton("btnDel")->setEnabled(false);
        list.toolButton("btnView")->setEnabled(false);
        trigger("删除单据");
        // Emitting the signal directly needs no visible window and no real row: this test adds no
        // bills and runs no search.
        Q_EMIT list.grid()->rowDoubleClicked(0);
        QCOMPARE(list.deletes, 1);
        QCOMPARE(list.views, 0);
        // Enabling the button and repeating the same signal shows that the earlier zero came from
        // the lock and not from a missing connection.
        list.toolButton("btnView")->setEnabled(true);
        Q_EMIT list.grid()->rowDoubleClicked(0);
        QCOMPARE(list.views, 1);

        // The list without the panel keeps the toolbar and paging but has no search fields.
        TfrmBaseDataNotLeftManager plain(*dm, fx->prompter);
        QVERIFY(plain.toolButton("btnConfir"));
        QVERIFY(!plain.findChild<QComboBox *>("cbbField"));
        QCOMPARE(label(plain, "lbPage"), QStringLiteral("第1页"));
    }

    void openingShowsTheCurrentMonth()
    {
        addBills(4);
        BillList list(*dm, fx->prompter);
        const TSearchObj &s = list.searchObj();
        QCOMPARE(s.FBeginDate, DateText(QDate(today.year(), today.month(), 1)));
        QCOMPARE(s.FEndDate, DateText(LastDayOfMonth(today)));
        QCOMPARE(s.FBs, bsAll);
        QVERIFY(!s.FLike);
        QCOMPARE(list.findChild<QDateEdit *>("dtpEnd")->date(), LastDayOfMonth(today));
        QCOMPARE(list.findChild<QListWidget *>("lstYear")->currentItem()->text(), "今年");
        QCOMPARE(list.findChild<QListWidget *>("lstMonth")->currentItem()->text(),
                 QString("%1月份").arg(today.month()));
        QVERIFY(list.findChild<QRadioButton *>("rbAll")->isChecked());
        // Construction fills in the criteria and the panel but does not search; the first search
        // comes with show.
        QCOMPARE(list.searches, 0);

        list.show();
        QCOMPARE(list.searches, 1);
        QVERIFY(!fx->prompter.waitTexts.isEmpty());
        // The wait text was shown during the search, and a depth of zero means that each start was
        // matched by an end.
        QCOMPARE(fx->prompter.waitDepth, 0);
        QCOMPARE(list.model()->rowCount(), 4);
        QCOMPARE(label(list, "lbCount"), QStringLiteral("当前4条"));
        // Unaudited bills stand out in red; audited ones keep the normal colour.
        const auto colour = [&](int row) {
            return list.model()->data(list.model()->index(row, 0), Qt::ForegroundRole);
        };
        // Row 0 is XS00001, unaudited, and row 2 is XS00003, audited. Without a colour of its own
        // the cell yields an invalid QColor.
        QCOMPARE(colour(0).value<QColor>(), QColor(Qt::red));
        QVERIFY(!colour(2).value<QColor>().isValid());
        // The lines grid follows the current bill.
        list.grid()->setCurrentRow(1);
        QCOMPARE(list.detailModel()->rowCount(), 1);
        QCOMPARE(list.detailModel()->text(0, "BILLCODE"), QStringLiteral("XS00002"));
    }

    void paging()
    {
        addBills(250);
        fx->session.iPageSize = 100;
        BillList list(*dm, fx->prompter);
        list.searchNow();
        QCOMPARE(label(list, "lbTotal"), QStringLiteral("每页100条"));
        QList<int> rows{list.model()->rowCount()};
        list.previousPage(); // nothing before page 1
        QCOMPARE(list.pageIndex(), 0);
        // 250 bills at 100 a page fill pages of 100, 100 and 50, and the third click lands on an
        // empty fourth page.
        for (int i = 0; i < 3; ++i) {
            list.findChild<QPushButton *>("btnNextPage")->click();
            rows << list.model()->rowCount();
        }
        QCOMPARE(rows, QList<int>({100, 100, 50, 0}));
        // The label counts from 1 and pageIndex from 0, so page 4 here is index 3.
        QCOMPARE(label(list, "lbPage"), QStringLiteral("第4页"));
        QCOMPARE(label(list, "lbCount"), QStringLiteral("当前0条"));
        // The empty page is where "下一页>>" stops.
        list.nextPage();
        QCOMPARE(list.pageIndex(), 3);
        // Going back from index 3 gives index 2, which starts after 200 rows, hence XS00201.
        list.previousPage();
        QCOMPARE(list.model()->text(0, "BILLCODE"), QStringLiteral("XS00201"));

        // Every search starts again at page 1.
        list.chooseState(bsAll);
        QCOMPARE(list.pageIndex(), 0);
        QCOMPARE(label(list, "lbPage"), QStringLiteral("第1页"));

        // Moves off the first page so that a refused page size can be seen to leave the position
        // alone.
        list.nextPage();
        // The answer is queued before the call, since changePageSize asks for it while running.
        fx->prompter.inputs << "0";
        list.changePageSize();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("请输入一个大于1的整数"));
        QCOMPARE(fx->session.iPageSize, 100);
        QCOMPARE(list.pageIndex(), 1);
        QCOMPARE(fx->prompter.prompts.last(),
                 QStringLiteral("修改页记录|请输入每页显示的行数,视个人电脑网络环境而定\n\r"
                                "建议取值500以下，大于此数值容易造成加载过慢或死机等"));
        // An accepted size reaches both the session and the stored settings, and the list reloads
        // from its first page.
        fx->prompter.inputs << "1";
        list.changePageSize();
        QCOMPARE(fx->session.iPageSize, 1);
        QCOMPARE(fx->settings->readInteger(Settings::Key::iPageSize), 1);
        QCOMPARE(list.pageIndex(), 0);
        QCOMPARE(label(list, "lbTotal"), QStringLiteral("每页1条"));
        QCOMPARE(list.model()->rowCount(), 1);
    }

    // Supplies the rows for ranges; the column names and types must match its QFETCH lines.
    void ranges_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // A begin date in a fixed year tells the two kinds of entry apart: 今年, 去年 and 前年 count
        // from today, while 上一年, 下一年 and the months count from the begin date.
        const QDate may2021(2021, 5, 1);
        const int t = QDate::currentDate().year();
        QTest::newRow("今年") << "今年" << may2021 << QDate(t, 1, 1) << QDate(t, 12, 31);
        QTest::newRow("去年") << "去年" << may2021 << QDate(t - 1, 1, 1) << QDate(t - 1, 12, 31);
        QTest::newRow("前年") << "前年" << may2021 << QDate(t - 2, 1, 1) << QDate(t - 2, 12, 31);
        QTest::newRow("上一年") << "上一年" << may2021 << QDate(2020, 1, 1) << QDate(2020, 12, 31);
        QTest::newRow("下一年") << "下一年" << may2021 << QDate(2022, 1, 1) << QDate(2022, 12, 31);
        QTest::newRow("2月份 leap")
            << "2月份" << QDate(2024, 9, 1) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("2月份") << "2月份" << may2021 << QDate(2021, 2, 1) << QDate(2021, 2, 28);
        QTest::newRow("4月份") << "4月份" << may2021 << QDate(2021, 4, 1) << QDate(2021, 4, 30);
        QTest::newRow("12月份") << "12月份" << may2021 << QDate(2021, 12, 1) << QDate(2021, 12, 31);
        QTest::newRow("全年") << "全年" << may2021 << QDate(2021, 1, 1) << QDate(2021, 12, 31);
        QTest::newRow("上半年") << "上半年" << may2021 << QDate(2021, 1, 1) << QDate(2021, 6, 30);
        // The halves meet without overlapping: June belongs to the first only.
        QTest::newRow("下半年") << "下半年" << may2021 << QDate(2021, 7, 1) << QDate(2021, 12, 31);
    }
    void ranges()
    {
        QFETCH(QString, entry);
        QFETCH(QDate, begin);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // Both functions return an optional. An entry for which yearRange has no result is passed
        // on to monthRange, and one unknown to both fails the check before anything is
        // dereferenced.
        auto range = TfrmBaseDataLeftManager::yearRange(entry, begin, QDate::currentDate());
        if (!range)
            range = TfrmBaseDataLeftManager::monthRange(entry, begin);
        QVERIFY(range);
        QCOMPARE(range->first, from);
        QCOMPARE(range->second, to);
    }

    void yearThenMonthKeepsTheYear()
    {
        BillList list(*dm, fx->prompter);
        auto *years = list.findChild<QListWidget *>("lstYear");
        auto *months = list.findChild<QListWidget *>("lstMonth");
        auto click = [](QListWidget *l, const QString &text) {
            Q_EMIT l->itemClicked(l->findItems(text, Qt::MatchExactly).value(0));
        };
        // The second click must start from the range left by the first, giving two years back;
        // counting from today would stop at one. The month then has to keep that year.
        click(years, "上一年");
        click(years, "上一年");
        click(months, "3月份");
        const int y = today.year() - 2;
        QCOMPARE(list.searchObj().FBeginDate, DateText(QDate(y, 3, 1)));
        QCOMPARE(list.searchObj().FEndDate, DateText(QDate(y, 3, 31)));
        QCOMPARE(list.findChild<QDateEdit *>("dtpBegin")->date(), QDate(y, 3, 1));
        QCOMPARE(list.findChild<QDateEdit *>("dtpEnd")->date(), QDate(y, 3, 31));
        // One search for each click; the window is never shown, so no opening search adds to the
        // count.
        QCOMPARE(list.searches, 3);
    }

    void searchPanel()
    {
        addBills(12);
        BillList list(*dm, fx->prompter);
        auto *value = list.findChild<QLineEdit *>("edtKey");
        auto *exact = list.findChild<QCheckBox *>("cbxLike");
        auto *button = list.findChild<QPushButton *>("btnSearch");
        QCOMPARE(button->text(), QStringLiteral("查询(&S)"));
        QCOMPARE(exact->text(), QStringLiteral("确精查询"));

        // A value without a chosen field searches by dates and state alone.
        value->setText("  客户1 ");
        button->click();
        QCOMPARE(list.searchObj().FFieldName, QString());
        // The value is stored without its surrounding spaces, even though no field uses it yet.
        QCOMPARE(list.searchObj().FFieldValue, QStringLiteral("客户1"));
        // FLike is the inverse of the check box: unchecked means a fuzzy search.
        QVERIFY(list.searchObj().FLike);
        QCOMPARE(list.model()->rowCount(), 12);

        // The box must hold the two entries of FillComboBoxField before index 1, the customer
        // name, can be chosen.
        list.cbbField->showPopup();
        list.cbbField->hidePopup();
        QCOMPARE(list.cbbField->count(), 2);
        list.cbbField->setCurrentIndex(1);
        button->click();
        QCOMPARE(list.searchObj().FFieldName, QStringLiteral("CUSNAME"));
        QCOMPARE(list.model()->rowCount(), 4); // 客户1, 客户10, 客户11, 客户12
        exact->setChecked(true);
        button->click();
        QVERIFY(!list.searchObj().FLike);
        QCOMPARE(list.model()->rowCount(), 1);
        // A quote in the value is only text.
        value->setText("客户1' OR '1'='1");
        // The whole text stays one literal, which no customer equals. If its quote ended the
        // literal, the OR part would match all 12 bills.
        button->click();
        QCOMPARE(list.model()->rowCount(), 0);
        QVERIFY(fx->prompter.messages.isEmpty());

        // The audit state narrows the same search; the other criteria stay.
        value->clear();
        // The field is still chosen, but the empty value drops its condition, so the next counts
        // start from all 12 bills.
        button->click();
        // Clicking the radio button searches by itself. Of 12 bills, numbers 3, 6, 9 and 12 are
        // audited, which leaves 8 for the other state.
        list.findChild<QRadioButton *>("rbComfir")->click();
        QCOMPARE(list.searchObj().FBs, bsComfir);
        QCOMPARE(list.model()->rowCount(), 4);
        list.findChild<QRadioButton *>("rbCancel")->click();
        QCOMPARE(list.searchObj().FBs, bsCancel);
        QCOMPARE(list.model()->rowCount(), 8);
        // Keys in the field list are swallowed: the chosen field stays.
        QTest::keyClick(list.cbbField, Qt::Key_Up);
        QTest::keyClicks(list.cbbField, "d");
        QCOMPARE(list.cbbField->currentIndex(), 1);
    }
};

// Supplies a main function with the application object that widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDocumentLists)
#include "tst_documentlists.moc"
