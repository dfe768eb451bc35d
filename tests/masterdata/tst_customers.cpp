/*
 * Tests the customer list and its entry window by pressing their buttons and comparing stored
 * rows, shown codes and recorded messages. Tests on the list store their records first and then
 * open it. A function handed to inEntryWindow runs while the entry window is open, so it has to be
 * registered before the click that opens the window, and m_entryRan then shows that it did run. A
 * few tests call the services directly to reach failures that the windows would catch earlier, and
 * one of these covers employees and products too.
 */
#include "AppError.h"
#include "CustomerService.h"
#include "DataGrid.h"
#include "EmployeeService.h"
#include "MasterDataListTest.h"
#include "ProductService.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmEditCustom.h"
#include "TfrmZlCustom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

using Kind = Prompter::MessageKind;

// The base template is bound to the customer list and its entry window, so frm is a TfrmZlCustom
// and the functions given to inEntryWindow receive a TfrmEditCustom.
class TestCustomers : public MasterDataListTest<TfrmZlCustom, TfrmEditCustom>
{
    Q_OBJECT

public:
    TestCustomers() : MasterDataListTest("CUSCODE") {}

private:
    // Returns the new category's ID. The entry window expects a category as "ID)name", so tests
    // put this number in front of the name.
    int addClass(int parentId, const QString &name)
    {
        return TestDataBuilder(*dm).category(TestDataBuilder::Tree::Customers, name, parentId);
    }
    // Stored without pinyin initials, as records of older versions are.
    void addCustomer(const QString &code, const QString &name, int classId = 0, bool state = true)
    {
        // The draft is stored only by add, so disabled has to be set before that. A classId of 0
        // files the customer under no category.
        TestDataBuilder::CustomerDraft c =
            TestDataBuilder(*dm).customer(code).name(name).category(classId).noInitials();
        if (!state)
            c.disabled();
        c.add();
    }
    // A pending note of the customer.
    QString addNote(const QString &cusCode)
    {
        // Returns the BILLCODE of the note, by which a test finds it again after the customer's
        // code has changed.
        return TestDataBuilder(*dm).note().customer(cusCode).amount("10").add();
    }
    // A pending receipt of the customer, of a note that need not be stored.
    QString addReceipt(const QString &cusCode, const QString &busBillCode = QString())
    {
        return TestDataBuilder(*dm).receipt(busBillCode).customer(cusCode).amount("10").add();
    }
    // Call this after the records and categories are stored, and after the page size is set, since
    // the list reads them when it opens.
    void openList()
    {
        frm = std::make_unique<TfrmZlCustom>(*dm, fx->prompter);
        frm->show();
        // Where the platform does not report the window as exposed in time, being visible is
        // enough.
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()) || frm->isVisible());
        // Drops messages from opening the list, so that the first message a test sees belongs to
        // its own action.
        fx->prompter.clear();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY2(openAccountSet(), qPrintable(fx->prompter.lastText()));
        // Saving writes this name to OPERMAN, where the add test expects it.
        fx->session.CurrentUserName = "admin";
        fx->prompter.clear();
    }
    void cleanup() { closeAll(); }

    void addAndEditThroughTheWindows()
    {
        const int cls = addClass(0, "批发");
        openList();
        // Only registered here; it runs inside the click on btnAdd below.
        inEntryWindow([&](TfrmEditCustom &w) {
            // With no customer stored, automatic coding starts at K00001 and locks the field.
            QCOMPARE(w.codeEdit()->text(), QStringLiteral("K00001"));
            QVERIFY(!w.codeEdit()->isEnabled());
            // The outer spaces must affect neither the initials, shown at once as ZSSH, nor the
            // stored name, which is read back without them.
            child<QLineEdit>(&w, "edtName")->setText(" 张三商行 ");
            QCOMPARE(child<QLineEdit>(&w, "edtIMCode")->text(), QStringLiteral("ZSSH"));
            click(&w, "btnSave");
            expectLast(Kind::Warning, "所属分类不能为空。", "系统警告");

            // Only the number before the bracket ends up in CLASSID.
            child<QLineEdit>(&w, "edtClass")->setText(QString("%1)批发").arg(cls));
            child<QComboBox>(&w, "cbbPrice")->setCurrentText("送货单价二");
            child<QComboBox>(&w, "cbbState")->setCurrentText("停用");
            // Saving a disabled customer asks first; 否 keeps the window as it was.
            click(&w, "btnSave");
            expectLast(Kind::Question,
                       "是否要停用该客户信息？停用后在业务单据中将不能使用本信息，继续吗？",
                       "系统询问");
            // The same click as before, now with yes queued, so the save goes through.
            fx->prompter.answers << true;
            click(&w, "btnSave");
            expectLast(Kind::Info, "保存成功，可继续录入下笔记录。", "友情提示");
            // Ready for the next customer: a fresh code, the category kept.
            QCOMPARE(w.codeEdit()->text(), QStringLiteral("K00002"));
            QCOMPARE(child<QLineEdit>(&w, "edtClass")->text(), QString("%1)批发").arg(cls));
        });
        click(frm.get(), "btnAdd");
        QVERIFY(m_entryRan);
        // Joining the fields lets one comparison cover the row. In SQL a single NULL would make
        // the joined text NULL, so this also shows that each of these fields was filled.
        QCOMPARE(value("SELECT CUSNAME || '|' || CUSFIELD1 || '|' || CLASSID || '|' || "
                       "IIF(CUSSTATE, 'on', 'no') || '|' || YSMONEY || '|' || IMCODE || '|' "
                       "|| OPERMAN FROM ZLCUSTOM WHERE CUSCODE='K00001'"),
                 QStringLiteral("张三商行|送货单价二|%1|no|0.0000|ZSSH|admin").arg(cls));
        // The list shows the new customer at once, grey because it is disabled.
        QCOMPARE(shownCodes(), QStringList("K00001"));
        QCOMPARE(frm->model()->data(frm->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
                 QColor(128, 128, 128));

        // An edit may empty the price source; the amounts are not this window's business.
        dm->exec("UPDATE ZLCUSTOM SET YSMONEY=12.5 WHERE CUSCODE='K00001'");
        inEntryWindow([&](TfrmEditCustom &w) {
            QVERIFY(!w.codeEdit()->isEnabled());
            QVERIFY(child<QPushButton>(&w, "btnEditCode")->isVisible());
            QCOMPARE(child<QComboBox>(&w, "cbbPrice")->currentText(), QStringLiteral("送货单价二"));
            // Entry 0 is the empty one, so this clears the price source.
            child<QComboBox>(&w, "cbbPrice")->setCurrentIndex(0);
            child<QComboBox>(&w, "cbbState")->setCurrentText("启用");
            child<QLineEdit>(&w, "edtPhone")->setText("0571-1234");
            click(&w, "btnSave");
            expectLast(Kind::Info, "保存成功，即将关闭该窗口。", "友情提示");
        });
        click(frm.get(), "btnMod");
        QVERIFY(m_entryRan);
        // A NULL price source would show as "-". The expected text starts with the bar, so an
        // empty string is stored.
        QCOMPARE(value("SELECT COALESCE(CUSFIELD1, '-') || '|' || IIF(CUSSTATE, 'on', 'no') || "
                       "'|' || CUSPHONE || '|' || YSMONEY FROM ZLCUSTOM WHERE CUSCODE='K00001'"),
                 QStringLiteral("|on|0571-1234|12.5000"));
        QCOMPARE(frm->model()->data(frm->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::black));
    }

    void automaticCodeStepsAsideWhenNoneCanBeMade()
    {
        // A stored code whose digits are not a number leaves nothing to count on from.
        addCustomer("KABC", "旧编码客户");
        // The switch is kept both in the settings and in the session. Both are turned on here, and
        // both are checked again at the end.
        fx->settings->writeInteger(Settings::Key::AutoCusCode, 1);
        fx->session.AutoCusCode = 1;
        // The entry window is used without the list: AddRecord opens it, and the function below
        // runs while it is open.
        TfrmEditCustom w(*dm, fx->prompter);
        inEntryWindow([&](TfrmEditCustom &) {
            QVERIFY(fx->prompter.texts().contains(
                "获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"));
            QVERIFY(!child<QCheckBox>(&w, "btnAutoCode")->isChecked());
            QVERIFY(w.codeEdit()->isEnabled());
            QCOMPARE(w.codeEdit()->text(), QString());
        });
        w.AddRecord();
        QVERIFY(m_entryRan);
        // Only this record is typed by hand: the setting stays on for the next start.
        QCOMPARE(fx->session.AutoCusCode, 1);
        QCOMPARE(fx->settings->readInteger(Settings::Key::AutoCusCode), 1);
    }

    void deleteGuard_data()
    {
        QTest::addColumn<bool>("onBill");
        QTest::addColumn<bool>("onReceipt");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        const QString used = "该客户已经开始使用，不能删除，如不使用请修改为停用状态。";
        const QString ask = "是否真的要删除当前选中的客户信息。";
        // A delivery note blocks the deletion even with yes queued, while a receipt alone does
        // not. In the last row nothing blocks it, and only the answer 否 keeps the record.
        QTest::newRow("on a delivery note") << true << false << true << used << false;
        QTest::newRow("on a note and a receipt") << true << true << true << used << false;
        QTest::newRow("only on receipts") << false << true << true << ask << true;
        QTest::newRow("unused, answered 否") << false << false << false << ask << false;
    }
    void deleteGuard()
    {
        QFETCH(bool, onBill);
        QFETCH(bool, onReceipt);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        addCustomer("K00001", "甲");
        addCustomer("K00002", "乙");
        if (onBill)
            addNote("K00002");
        if (onReceipt)
            addReceipt("K00002");
        openList();
        // Rows count from 0, so this is K00002. K00001 is there to show that no other customer is
        // deleted.
        frm->grid()->setCurrentRow(1);
        fx->prompter.answers << answer;
        click(frm.get(), "btnDel");
        // The first message is the refusal or the question; after a yes, more may follow it.
        QCOMPARE(fx->prompter.messages.first().text, message);
        QCOMPARE(value("SELECT COUNT(*) FROM ZLCUSTOM WHERE CUSCODE='K00002'"),
                 deleted ? "0" : "1");
        QCOMPARE(shownCodes().contains("K00002"), !deleted);
        // Two customers were stored, so one is left after a deletion and two after a refusal.
        QCOMPARE(value("SELECT COUNT(*) FROM ZLCUSTOM"), deleted ? "1" : "2");
    }

    void changeOfCodeMovesNotesAndReceipts()
    {
        addCustomer("K00001", "甲");
        addCustomer("K00002", "乙");
        const QString note1 = addNote("K00001");
        const QString note2 = addNote("K00002");
        const QString receipt = addReceipt("K00001", note1);
        openList();
        inEntryWindow([&](TfrmEditCustom &w) {
            // K00002 belongs to the other customer, so this change is refused and the window stays
            // open for the next try.
            fx->prompter.inputs << "K00002";
            click(&w, "btnEditCode");
            expectLast(Kind::Warning, "系统已存在该编码，请输入另一个。", "系统警告");
            // The outer spaces are dropped and the quote is kept, so the new code is K'9. The SQL
            // below writes it as 'K''9', since a quote inside a literal is doubled.
            fx->prompter.inputs << " K'9 ";
            click(&w, "btnEditCode");
            expectLast(Kind::Info, "编码修改成功，刷新客户资料窗口将会看到已修改的编码。",
                       "友情提示");
            QVERIFY(!w.isVisible());
        });
        click(frm.get(), "btnMod");
        QVERIFY(m_entryRan);
        // LIST joins all matching codes with commas, so being equal to note1 means that exactly
        // this one note has moved.
        QCOMPARE(value("SELECT LIST(BILLCODE) FROM BUSBILL WHERE CUSCODE='K''9'"), note1);
        QCOMPARE(value("SELECT LIST(BILLCODE) FROM SKFKBILL WHERE UNITCODE='K''9'"), receipt);
        QCOMPARE(value("SELECT CUSNAME FROM ZLCUSTOM WHERE CUSCODE='K''9'"), "甲");
        // The other customer's note must keep its code.
        QCOMPARE(value("SELECT CUSCODE FROM BUSBILL WHERE BILLCODE=?", {note2}), "K00002");
        QCOMPARE(shownCodes(), QStringList({"K'9", "K00002"}));
    }

    void failedChangeOfCodeChangesNothing()
    {
        // Another workstation took the new code between the check and the change: the last
        // statement fails, and the notes and receipts moved before it must move back.
        addCustomer("K00001", "甲");
        addCustomer("K00002", "乙");
        const QString note = addNote("K00001");
        const QString receipt = addReceipt("K00001", note);
        // Called on the service, because the window checks for a taken code first and would not
        // get this far. K00002 stands for the code that was taken in the meantime.
        QVERIFY_THROWS_EXCEPTION(AppError, CustomerService(*dm).changeCode("K00001", "K00002"));
        QCOMPARE(value("SELECT CUSCODE FROM BUSBILL WHERE BILLCODE=?", {note}), "K00001");
        QCOMPARE(value("SELECT UNITCODE FROM SKFKBILL WHERE BILLCODE=?", {receipt}), "K00001");
        QCOMPARE(value("SELECT COUNT(*) FROM ZLCUSTOM WHERE CUSCODE='K00001'"), "1");
    }

    // Another desk deleted, re-coded or changed the record after this desk read it. The save must
    // say so rather than "保存成功", write nothing, and a re-read copy must save again.
    void saveOfAStaleRecord_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("codeField");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        // Table, code field and name field, which fill %1, %2 and %3 in the statements below.
        const QStringList tables[] = {{"ZLCUSTOM", "CUSCODE", "CUSNAME"},
                                      {"ZLEMPLOYEE", "EMPCODE", "EMPNAME"},
                                      {"ZLSPINFO", "SPCODE", "SPNAME"}};
        for (const QStringList &t : tables) {
            // The three changes run against each of the three tables, giving nine rows. For
            // customers the last one becomes UPDATE ZLCUSTOM SET CUSNAME='乙' WHERE CUSCODE='X1'. A
            // changed code counts as gone, since X1 can no longer be found.
            const QString sets[][2] = {
                {"DELETE FROM %1 WHERE %2='X1'", MasterDataService::RecordGone},
                {"UPDATE %1 SET %2='X9' WHERE %2='X1'", MasterDataService::RecordGone},
                {"UPDATE %1 SET %3='乙' WHERE %2='X1'", MasterDataService::RecordChanged}};
            for (const auto &set : sets)
                QTest::newRow(qPrintable(t[0] + ": " + set[0].section(' ', 0, 0)))
                    << t[0] << t[1] << set[0].arg(t[0], t[1], t[2]) << set[1];
        }
    }
    void saveOfAStaleRecord()
    {
        QFETCH(QString, table);
        QFETCH(QString, codeField);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        // Turns CUSCODE into CUSNAME and SPCODE into SPNAME. It works on a copy because replace
        // changes the string in place.
        const QString nameField = QString(codeField).replace("CODE", "NAME");
        TestDataBuilder data(*dm);
        if (table == "ZLCUSTOM")
            data.customer("X1").name("甲").add();
        else if (table == "ZLEMPLOYEE")
            data.employee("X1").name("甲").add();
        else
            data.product("X1").name("甲").add();
        // The three record types have nothing in common here, so each branch hides its own type
        // behind this one signature.
        std::function<void(bool reread)> save;
        if (table == "ZLCUSTOM") {
            CustomerRecord r = *CustomerService(*dm).load("X1");
            // The record is captured by value as it was read before the other desk's statement
            // runs, which is what makes it outdated. mutable lets a re-read replace that copy for
            // the second save.
            save = [this, r](bool reread) mutable {
                if (reread)
                    r = *CustomerService(*dm).load("X1");
                r.name = "丙";
                CustomerService(*dm).update(r, "admin");
            };
        } else if (table == "ZLEMPLOYEE") {
            EmployeeRecord r = *EmployeeService(*dm).load("X1");
            save = [this, r](bool reread) mutable {
                if (reread)
                    r = *EmployeeService(*dm).load("X1");
                r.name = "丙";
                EmployeeService(*dm).update("X1", r, "admin");
            };
        } else {
            ProductRecord r = *ProductService(*dm).load("X1");
            save = [this, r](bool reread) mutable {
                if (reread)
                    r = *ProductService(*dm).load("X1");
                r.SpName = "丙";
                ProductService(*dm).update(r);
            };
        }
        // Must run after the load above and before the first save.
        dm->exec(meanwhile);
        try {
            save(false);
            QFAIL("the save reported success");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
        // The name 丙 comes only from this save, so a count of 0 over the whole table shows that
        // neither an update nor a new row got through.
        QCOMPARE(
            value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2='丙'").arg(table, nameField)),
            "0");
        // Only a changed record can be read again. After a deletion or a new code there is no X1
        // left to load.
        if (message == MasterDataService::RecordChanged) {
            save(true);
            QCOMPARE(value(QStringLiteral("SELECT %2 FROM %1 WHERE %3='X1'")
                               .arg(table, nameField, codeField)),
                     "丙");
        }
    }

    // The entry window offers to show what the other desk stored.
    void entryWindowOffersToReread()
    {
        addCustomer("K00001", "甲");
        const QString category = QString::number(addClass(0, "批发")) + QStringLiteral(")批发");
        openList();
        inEntryWindow([&](TfrmEditCustom &w) {
            // Runs while the entry window is open and still holds the old name.
            dm->exec("UPDATE ZLCUSTOM SET CUSNAME='乙' WHERE CUSCODE='K00001'");
            child<QLineEdit>(&w, "edtName")->setText("丙");
            // The customer was stored without a category, and an empty one would be refused before
            // the save is tried.
            child<QLineEdit>(&w, "edtClass")->setText(category);
            fx->prompter.answers << true;
            click(&w, "btnSave");
            // Picks the last text but one: with two texts recorded, that is index 0.
            QCOMPARE(fx->prompter.texts().mid(fx->prompter.texts().size() - 2, 1),
                     QStringList(QStringLiteral("提示：") + MasterDataService::RecordChanged));
            // Reading again replaces what was typed, so 丙 is gone here. Both fields have to be
            // filled once more before the second save.
            QCOMPARE(child<QLineEdit>(&w, "edtName")->text(), QStringLiteral("乙"));
            // Read afresh, the save goes through.
            child<QLineEdit>(&w, "edtName")->setText("丙");
            child<QLineEdit>(&w, "edtClass")->setText(category);
            click(&w, "btnSave");
            expectLast(Kind::Info, "保存成功，即将关闭该窗口。", "友情提示");
        });
        click(frm.get(), "btnMod");
        QVERIFY(m_entryRan);
        QCOMPARE(value("SELECT CUSNAME FROM ZLCUSTOM WHERE CUSCODE='K00001'"), "丙");
    }

    void initialsForTheCurrentPageOnly()
    {
        // Two customers to a page puts K00003 on the second page, which the button must leave
        // alone.
        fx->session.iPageSize = 2;
        addCustomer("K00001", "张三");
        addCustomer("K00002", "李四");
        addCustomer("K00003", "王五");
        openList();
        click(frm.get(), "BitBtn1");
        expectLast(Kind::Info, "生成拼音简码成功", "友情提示");
        // The inner query fixes the order by code. LIST would skip a NULL, so COALESCE shows the
        // third customer's missing initials as "-".
        QCOMPARE(value("SELECT LIST(COALESCE(IMCODE, '-'), ',') FROM (SELECT IMCODE FROM "
                       "ZLCUSTOM ORDER BY CUSCODE)"),
                 "ZS,LS,-");
        // The list is read again and shows the new initials.
        QCOMPARE(frm->model()->text(1, "IMCODE"), QStringLiteral("LS"));

        // A filter that matches nobody empties the list without deleting a row.
        frm->RefreshRecord(" WHERE CUSCODE='none'");
        click(frm.get(), "BitBtn1");
        expectLast(Kind::Warning, "当前没有往来单位记录。", "系统警告");
    }

    void searchWithQuotes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("quote, partial") << "O'Br" << false << QStringList("K00001");
        QTest::newRow("quote, exact") << "O'Brien" << true << QStringList("K00001");
        // The whole text is just a search term: it matches no name, and the table still has its
        // two rows at the end.
        QTest::newRow("injection") << "'; DROP TABLE ZLCUSTOM; --" << false << QStringList();
        QTest::newRow("blank lists all") << "  " << false << QStringList({"K00001", "K00002"});
        // Text before a bar names the field to search. Rows without a bar search 客户名称.
        QTest::newRow("initials in lower case") << "拼音简码|sm" << false << QStringList("K00002");
        QTest::newRow("initials exact, lower case")
            << "拼音简码|obr" << true << QStringList("K00001");
    }
    void searchWithQuotes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, exact);
        QFETCH(QStringList, codes);
        addCustomer("K00001", "O'Brien");
        addCustomer("K00002", "Smith");
        // addCustomer stores no initials, so they are set here in upper case. Lower-case input has
        // to find them all the same.
        dm->exec("UPDATE ZLCUSTOM SET IMCODE=UPPER(CUSNAME) WHERE CUSCODE='K00002'");
        dm->exec("UPDATE ZLCUSTOM SET IMCODE='OBR' WHERE CUSCODE='K00001'");
        openList();
        const QString field = typed.contains('|') ? typed.section('|', 0, 0) : "客户名称";
        // "拼音简码|sm" leaves "sm". Without a bar, section returns the whole text, blanks included.
        typed = typed.section('|', -1);
        frm->fieldBox()->setCurrentIndex(frm->fieldBox()->findText(field));
        child<QLineEdit>(frm.get(), "edtKey")->setText(typed);
        child<QCheckBox>(frm.get(), "cbxLike")->setChecked(exact);
        click(frm.get(), "btnSearch");
        QCOMPARE(shownCodes(), codes);
        // A search without a hit shows an empty list and no message.
        QCOMPARE(fx->prompter.messages.size(), 0);
        QCOMPARE(value("SELECT COUNT(*) FROM ZLCUSTOM"), "2");
    }

    void categoryFilterTakesTheWholeBranch()
    {
        // Three levels below 华东 and a separate 华南, with one customer in each, so the list shows
        // exactly which levels a selection takes in.
        const int a = addClass(0, "华东");
        const int a1 = addClass(a, "浙江");
        const int a1a = addClass(a1, "杭州");
        const int b = addClass(0, "华南");
        addCustomer("K00001", "甲", a);
        addCustomer("K00002", "乙", a1);
        addCustomer("K00003", "丙", a1a);
        addCustomer("K00004", "丁", b);
        openList();
        QTreeWidget *tree = frm->tree();
        QCOMPARE(shownCodes().size(), 4);
        auto select = [&](const QString &name) {
            // value(0) gives null if the name is not found, where first() must not be called on an
            // empty list. Changing the current item is enough to filter the list; no button is
            // pressed.
            tree->setCurrentItem(
                tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        };
        select("华东");
        QCOMPARE(shownCodes(), QStringList({"K00001", "K00002", "K00003"}));
        select("浙江");
        QCOMPARE(shownCodes(), QStringList({"K00002", "K00003"}));
        select("华南");
        QCOMPARE(shownCodes(), QStringList("K00004"));
        // The root lifts the filter and brings all four customers back.
        select("所有类别");
        QCOMPARE(shownCodes().size(), 4);
    }

    void emptyListMessages()
    {
        openList();
        // The text for btnMod differs from that of the other two, so each button is paired with
        // its own.
        const QList<QPair<QString, QString>> cases = {
            {"btnMod", "当前没有客户资料记录。"},
            {"btnView", "当前没有客户记录。"},
            {"btnDel", "当前没有客户记录。"},
        };
        for (const auto &c : cases) {
            click(frm.get(), c.first);
            expectLast(Kind::Warning, c.second, "系统警告");
        }
        // Printing and importing share this button name: here it reads 导入, and it must stay usable
        // when the list is empty.
        QVERIFY(child<QToolButton>(frm.get(), "btnPrint")->isEnabled());
        QCOMPARE(child<QToolButton>(frm.get(), "btnPrint")->text(), QStringLiteral("导入"));
    }
};

// Each test file is a program of its own, with its own main and QApplication.
QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
