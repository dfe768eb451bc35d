/*
 * Drives a small list window over a real ZLCUSTOM table and checks paging, searching, the stored
 * grid layout, captions, totals, sorting and export, and last the entry window in view mode.
 * init() gives a test its own fixture and data module, and the test adds the rows it needs.
 * Windows ask their questions through fx->prompter, so answers (inputs, answers, fileNames,
 * dialogs) are queued before the action that uses them, and lastText() or texts() is read
 * afterwards. Rows changed in the database reach a list through its next RefreshRecord().
 */
#include "AppFixture.h"
#include "DataGrid.h"
#include "DataGridFooter.h"
#include "Decimal.h"
#include "FieldCaptions.h"
#include "GridLayoutStore.h"
#include "RecordSetModel.h"
#include "SheetReadBack.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmBaseBaseInfoInput.h"
#include "TfrmBaseBaseInfoLeftManager.h"
#include "TfrmSetCol.h"
#include "Transaction.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// A customer list as small as a concrete list can be: the framework does the rest.
class CustomerList : public TfrmBaseBaseInfoLeftManager
{
public:
    CustomerList(Tdm &dm, Prompter &prompter) : TfrmBaseBaseInfoLeftManager(dm, prompter)
    {
        // The layout test looks for this name without its leading T in the saved file,
        // GridDB/frmTestList.db, so both must change together.
        setObjectName("TfrmTestList");
        setWindowTitle("测试列表");
        // The export test reads its cells by this order: code in column 0, name in column 1, money
        // in column 2.
        grid()->setColumns({{"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"}, {"YSMONEY", "应收"}});
    }
    QList<TFieldObj> FillSearchFields() const override
    {
        // searchRuns() picks these by position in the field box: 1 is the name, 2 is the date.
        return {{"CusCode", "客户编码"}, {"CusName", "客户名称"}, {"InputDate", "录入日期"}};
    }
    void RefreshRecord(const QString &condition) override
    {
        lastCondition = condition;
        // A condition must bring its own WHERE, as searchCondition() returns it; a blank one lists
        // the whole table. The order by code fixes which customers land on which page, and
        // paging() depends on that.
        openList("SELECT * FROM ZLCUSTOM" +
                 (condition.trimmed().isEmpty() ? QString(" WHERE 1=1 ") : condition) +
                 " ORDER BY CUSCODE");
    }
    QString captionTable() const override { return "ZLCUSTOM"; }
    QString lastCondition;
};
} // namespace

class TestFramework : public QObject
{
    Q_OBJECT

private:
    // Declared before dm, which is built from this fixture's session and settings: members are
    // destroyed in reverse order, so dm goes first.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    // Customers with a receivable of their own: the list's money column, which no service
    // writes directly.
    void addCustomers(int count)
    {
        Transaction tr(dm->database());
        // The number is padded to five digits so that codes sort as text in number order: i = 3
        // gives K00003, 客户3 and 3.25. Three rows add up to 1.25 + 2.25 + 3.25 = 6.75, the total
        // the footer test expects.
        for (int i = 1; i <= count; ++i)
            dm->exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, YSMONEY) VALUES (?, ?, ?)",
                     {QString("K%1").arg(i, 5, 10, QChar('0')), QString("客户%1").arg(i),
                      QString("%1.25").arg(i)});
        tr.commit();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        // A failed check in init() makes Qt Test skip the test function, so no test runs on a data
        // module that did not open.
        QVERIFY(dm->DataModuleCreate());
        // Drops whatever opening the data module left in the prompter, so that a test sees just
        // its own messages.
        fx->prompter.clear();
    }
    void cleanup()
    {
        // The reverse of init(): the data module goes while the session and settings it was given
        // still exist.
        dm.reset();
        fx.reset();
    }

    void paging()
    {
        // Five rows at two per page make pages of 2, 2 and 1. pageIndex() counts from 0, while the
        // page label counts from 1.
        addCustomers(5);
        fx->session.iPageSize = 2;
        CustomerList list(*dm, fx->prompter);
        list.RefreshRecord(QString());
        auto label = [&](const char *name) { return list.findChild<QLabel *>(name)->text(); };
        QCOMPARE(list.model()->rowCount(), 2);
        // lbCount tells the rows on the current page, not the five in the table.
        QCOMPARE(label("lbCount"), QStringLiteral("当前2条"));
        QCOMPARE(label("lbTotal"), QStringLiteral("每页2条"));
        list.previousPage(); // nothing before page 1
        QCOMPARE(list.pageIndex(), 0);
        list.nextPage();
        list.nextPage();
        // Two steps from index 0 lead to index 2, shown as page 3, which holds the fifth customer
        // alone.
        QCOMPARE(label("lbPage"), QStringLiteral("第3页"));
        QCOMPARE(list.model()->text(0, "CUSCODE"), QStringLiteral("K00005"));
        // An empty page is where "下一页" stops.
        list.nextPage();
        QCOMPARE(list.model()->rowCount(), 0);
        // Index 3 is the empty page. A further step leaves the index there, so one step back is
        // enough to reach the last row again.
        list.nextPage();
        QCOMPARE(list.pageIndex(), 3);
        list.previousPage();
        QCOMPARE(list.model()->rowCount(), 1);

        struct Case
        {
            QString typed;
            QString message;
            int size;
        };
        // The order counts: refused input must leave the size at 2, and the accepted value comes
        // last because it changes the session the other cases compare with. An accepted value
        // shows no message.
        const QList<Case> cases = {
            {"0", "请输入一个大于1的整数", 2},
            {"-3", "请输入一个大于1的整数", 2},
            {"abc", "设置错误：“abc”不是有效的整数。", 2},
            {"1", "", 1},
        };
        for (const Case &c : cases) {
            fx->prompter.clear();
            fx->prompter.inputs << c.typed;
            list.changePageSize();
            QCOMPARE(fx->prompter.lastText(), c.message);
            QCOMPARE(fx->session.iPageSize, c.size);
        }
        // The accepted size is kept in the settings as well as in the session. The list was at
        // index 2 and returns to the first page, now with one row.
        QCOMPARE(fx->settings->readInteger(Settings::Key::iPageSize), 1);
        QCOMPARE(label("lbTotal"), QStringLiteral("每页1条"));
        QCOMPARE(list.pageIndex(), 0);
        QCOMPARE(list.model()->rowCount(), 1);
    }

    void searchConditions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("expected");
        // Spaces alone give an empty condition, which RefreshRecord() turns into the whole list.
        QTest::newRow("blank") << "CusName"
                               << "客户名称"
                               << "  " << false << "";
        QTest::newRow("like") << "CusName"
                              << "客户名称"
                              << "五金" << false << " WHERE CusName LIKE '%五金%'";
        // An exact search compares with = and no wildcards. The quote in the value is doubled, so
        // the SQL text literal does not end after the O.
        QTest::newRow("exact with quote") << "CusName"
                                          << "客户名称"
                                          << "O'Brien" << true << " WHERE CusName = 'O''Brien'";
        QTest::newRow("injection stays a value")
            << "CusName"
            << "客户名称"
            << "'; DROP TABLE ZLCUSTOM; --" << false
            << " WHERE CusName LIKE '%''; DROP TABLE ZLCUSTOM; --%'";
        // A date field is searched as a range even when exact is false; one day typed gives the
        // same day at both ends.
        QTest::newRow("date") << "InputDate"
                              << "录入日期"
                              << "2024-03-05" << false
                              << " WHERE InputDate BETWEEN '2024-03-05' AND '2024-03-05'";
    }
    void searchConditions()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(bool, exact);
        QFETCH(QString, expected);
        // The result is optional: an empty string is a valid condition for a blank value, and
        // "<invalid>" keeps the case of no result apart from it.
        QCOMPARE(TfrmBaseBaseInfoLeftManager::searchCondition({field, caption}, value, exact)
                     .value_or("<invalid>"),
                 expected);
    }

    void searchRuns()
    {
        addCustomers(3);
        TestDataBuilder(*dm).customer("K09999").name("O'Brien").add();
        CustomerList list(*dm, fx->prompter);
        list.RefreshRecord(QString());
        // No field has been chosen yet, so the search stops with a message.
        list.search();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("请选择查询字段。"));
        list.fieldBox()->setCurrentIndex(1);
        list.findChild<QLineEdit *>("edtKey")->setText("O'Brien");
        list.search();
        QCOMPARE(list.model()->rowCount(), 1);
        list.findChild<QLineEdit *>("edtKey")->setText("'; DROP TABLE ZLCUSTOM; --");
        list.search();
        QCOMPARE(list.model()->rowCount(), 0);
        // The count query can only run if the table still exists, so the text typed above was
        // searched for and not executed.
        QVERIFY(dm->exec("SELECT COUNT(*) FROM ZLCUSTOM").next());
        list.fieldBox()->setCurrentIndex(2);
        // February 2024 ends on the 29th: the text has the right shape but is no real date, so the
        // check must go beyond the format.
        list.findChild<QLineEdit *>("edtKey")->setText("2024-02-30");
        list.search();
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
    }

    void layoutIsKeptPerWindow()
    {
        addCustomers(2);
        {
            CustomerList list(*dm, fx->prompter);
            list.RefreshRecord(QString());
            QTableView *view = list.grid()->view();
            const int name = list.model()->fieldIndex("CUSNAME");
            const int code = list.model()->fieldIndex("CUSCODE");
            // The two widths lie on either side of the limit: 800 is the widest that is restored,
            // 801 the first that is not.
            view->horizontalHeader()->resizeSection(name, 800);
            view->horizontalHeader()->resizeSection(code, 801);
            list.grid()->setColumnVisible("YSMONEY", false);
            // The inner block ends the first window before the file is looked for and a second
            // window is made.
            list.close();
        }
        QVERIFY(QFile::exists(fx->appPath + "GridDB/frmTestList.db"));
        CustomerList again(*dm, fx->prompter);
        again.RefreshRecord(QString());
        // The stored layout is found by the application path and layoutName(), so a second window
        // of the same class gets what the first one left, the hidden column included.
        GridLayoutStore::GetDBGridCol(fx->appPath, again.layoutName(), again.grid());
        // 800 pixels are kept; a wider column comes back at 100 so it cannot hide the rest.
        QCOMPARE(again.grid()->columnWidth("CUSNAME"), 800);
        QCOMPARE(again.grid()->columnWidth("CUSCODE"), 100);
        QVERIFY(again.grid()->view()->horizontalHeader()->isSectionHidden(
            again.model()->fieldIndex("YSMONEY")));
    }

    void captionsFollowTheTable()
    {
        addCustomers(1);
        CustomerList list(*dm, fx->prompter);
        list.RefreshRecord(QString());
        TfrmSetCol set(*dm, fx->prompter);
        bool nameRowShown = false;
        QStringList rawNames; // rows listed by a bare column name such as CUSFIELD5
        QString spareShown;
        // ShowMe() runs the dialog modally, so the steps inside it are queued first. They write to
        // the locals above, which are checked once ShowMe() has returned.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            QTreeWidget *rows = set.list();
            for (int i = 0; i < rows->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *row = rows->topLevelItem(i);
                if (row->text(1).contains("FIELD", Qt::CaseInsensitive))
                    rawNames << row->text(1);
                // Column 1 of a row holds the caption shown, column 2 the field name. A spare
                // field must show a readable caption such as 备用字段5 instead of CUSFIELD5.
                if (row->text(2) == "CUSFIELD5")
                    spareShown = row->text(1);
                if (rows->topLevelItem(i)->text(2) == "CUSNAME") {
                    nameRowShown = true;
                    // renameCurrent() works on the current row, so the row of CUSNAME has to be
                    // made current before the rename.
                    rows->setCurrentItem(rows->topLevelItem(i));
                }
            }
            // The spaces around the new name are there to be trimmed: the table and the captions
            // checked below hold 往来单位 without them.
            fx->prompter.inputs << " 往来单位 ";
            set.renameCurrent();
            fx->prompter.answers << true;
            set.save();
            return dialog.result();
        });
        set.ShowMe(list.grid(), "ZLCUSTOM", true);
        QCOMPARE(fx->prompter.dialogsRun, 1);
        QVERIFY(nameRowShown);
        QCOMPARE(rawNames, QStringList());
        QCOMPARE(spareShown, QStringLiteral("备用字段5"));
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("设置成功,下次进入该窗口后生效。"));
        QSqlQuery q = dm->exec("SELECT SHOWNAME FROM SYSFIELDINFO WHERE FTABLENAME='ZLCUSTOM' AND "
                               "FFIELDNAME='CUSNAME'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("往来单位"));

        // Another list of the same table shows the name after opening.
        CustomerList other(*dm, fx->prompter);
        other.RefreshRecord(QString());
        // The captions come from the session, so this also shows that saving brought the session's
        // copy up to date.
        FieldCaptions::GetFieldInfo(fx->session.fieldCaptions, other.grid(), "ZLCUSTOM");
        QCOMPARE(other.model()->fieldTitle("CUSNAME"), QStringLiteral("往来单位"));
        // Without a grid, and with a field name, the same function returns the caption of that one
        // field.
        QCOMPARE(
            FieldCaptions::GetFieldInfo(fx->session.fieldCaptions, nullptr, "ZLCUSTOM", "CUSNAME"),
            QStringLiteral("往来单位"));
    }

    void popupFollowsButtons()
    {
        addCustomers(1);
        CustomerList list(*dm, fx->prompter);
        list.RefreshRecord(QString());
        int refreshed = 0;
        connect(list.toolButton("btnRefresh"), &QToolButton::clicked, [&] { ++refreshed; });
        // runButton() clicks an enabled button and returns true. For a disabled one it returns
        // false and sends no click, so the counter stays at 1.
        QVERIFY(list.runButton(list.toolButton("btnRefresh")));
        list.toolButton("btnRefresh")->setEnabled(false);
        QVERIFY(!list.runButton(list.toolButton("btnRefresh")));
        QCOMPARE(refreshed, 1);
    }

    void footerSumsAndSorting()
    {
        addCustomers(3);
        CustomerList list(*dm, fx->prompter);
        // Attached before the rows are loaded, so the tester watches the load and the later sort
        // as well as the finished model.
        QAbstractItemModelTester tester(list.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.grid()->setSumFields({"YSMONEY"});
        list.model()->setFieldFormat(
            "YSMONEY", [](const QVariant &v) { return v.value<Decimal>().format("0.00"); });
        list.RefreshRecord(QString());
        auto *footer = list.findChild<DataGridFooter *>();
        QVERIFY(footer);
        QCOMPARE(footer->sumText("YSMONEY"), QStringLiteral("6.75"));
        // The largest amount, 3.25, comes first, and it belongs to K00003. This sorts by the money
        // column against the code order of the query.
        list.model()->sort(list.model()->fieldIndex("YSMONEY"), Qt::DescendingOrder);
        QCOMPARE(list.model()->text(0, "CUSCODE"), QStringLiteral("K00003"));
    }

    void exportRoundTrip()
    {
        CustomerList list(*dm, fx->prompter);
        list.RefreshRecord(QString());
        list.ToExcel(list.grid(), "客户");
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("没有数据可导出。"));

        addCustomers(2);
        // A tab inside a name must stay in its cell and not push the rest into the next column;
        // cell (2, 1) is read back to prove it.
        dm->exec("UPDATE ZLCUSTOM SET CUSNAME='含\t制表符' WHERE CUSCODE='K00002'");
        list.RefreshRecord(QString());
        list.model()->setFieldFormat(
            "YSMONEY", [](const QVariant &v) { return v.value<Decimal>().format("0.00"); });
        // The export takes its headings from the grid as it is now, so this title replaces 客户名称 in
        // the file.
        list.grid()->setColumnTitle("CUSNAME", "往来单位");
        // Hiding a column and showing it again must not move it: the amount is still expected in
        // the third column.
        list.grid()->setColumnVisible("YSMONEY", false);
        list.grid()->setColumnVisible("YSMONEY", true);
        list.grid()->setColumnVisible("CUSCODE", true);
        // The name is given without an extension; the export adds .xls, as the read-back path
        // shows.
        const QString base = fx->appPath + "导出";
        fx->prompter.clear();
        fx->prompter.fileNames << base;
        // Answers no to opening the exported file, so that the test starts no other program.
        fx->prompter.answers << false;
        list.ToExcel(list.grid(), "客户");
        QCOMPARE(fx->prompter.texts(),
                 QStringList({"数据导出成功", "文件已经成功导出，是否现在打开该文件？"}));
        SheetReadBack xls(base + ".xls");
        QCOMPARE(xls.error(), QString());
        // One heading row and two customers. Row 2 is therefore K00002, with the amount 2.25
        // stored as a number.
        QCOMPARE(xls.rowCount(), 3);
        QCOMPARE(xls.cell(0, 0).toString(), QStringLiteral("客户编码"));
        QCOMPARE(xls.cell(0, 1).toString(), QStringLiteral("往来单位"));
        QCOMPARE(xls.cell(2, 1).toString(), QStringLiteral("含\t制表符"));
        QCOMPARE(xls.cell(2, 2).toDouble(), 2.25);

        // An existing file is never overwritten.
        fx->prompter.clear();
        fx->prompter.fileNames << base + ".xls";
        list.ToExcel(list.grid(), "客户");
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("该文件名已经存在了，请输入其它的文件名。"));
        // Hidden columns stay out.
        list.grid()->setColumnVisible("YSMONEY", false);
        fx->prompter.clear();
        fx->prompter.fileNames << base + "2.xls";
        list.ToExcel(list.grid(), "客户");
        SheetReadBack second(base + "2.xls");
        QCOMPARE(second.columnCount(), 2);
    }

    void entryWindowRefusesSaveInViewMode()
    {
        TfrmBaseBaseInfoInput entry(*dm, fx->prompter);
        entry.ViewRecord("K00001");
        QVERIFY(!entry.findChild<QPushButton *>("btnSave")->isEnabled());
        QVERIFY(entry.findChild<QPushButton *>("btnClose")->isEnabled());
        // Calls save() directly, past the disabled button: the method checks the mode itself and
        // must refuse when the window is only viewing.
        entry.save();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("保存失败，不是新增或修改状态。"));
    }
};

QTEST_MAIN(TestFramework)
#include "tst_framework.moc"
