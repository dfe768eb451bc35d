/*
 * Drives the product, customer and employee selection dialogs through their widgets and checks
 * which records they list, page through and hand back. A kind string ("sp", "cus", or anything
 * else for employees) picks the record builder, the dialog and the code column together, so one
 * data-driven test can cover all three dialogs. Tests insert records through the shared data
 * module, have the dialog read them, then compare the rows held in its model. The fixture's
 * prompter stands in for the user: it records messages and wait texts, and supplies queued answers
 * and dialog handlers, which must be queued before the click that needs them.
 */
#include "AppFixture.h"
#include "ClassTree.h"
#include "DataGrid.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectEmp.h"
#include "TfrmSelectSp.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>

using Kind = Prompter::MessageKind;

class TestSelection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    // Built from the session and settings inside fx, so fx has to exist first and go last. The
    // declaration order gives the same sequence if the object is destroyed without cleanup().
    std::unique_ptr<Tdm> dm;

    // The returned id serves as parentId for a subcategory or as classId in addRecord(); parentId
    // 0 makes a top-level category.
    int addClass(const QString &table, int parentId, const QString &name)
    {
        return TestDataBuilder(*dm).category(table, name, parentId);
    }
    // Fields: code, name, second, third, fourth, initials, state, category.
    void addRecord(const QString &kind, const QString &code, const QString &name, const QString &a,
                   const QString &b, const QString &c, const QString &initials, bool inUse = true,
                   int classId = 0)
    {
        TestDataBuilder data(*dm);
        if (kind == QLatin1String("sp")) {
            auto draft = data.product(code);
            draft.name(name).model(a).barcode(b).note(c).pinyin(initials).category(classId);
            // Brand and colour are derived from a and b so that they can be searched without extra
            // parameters: A2 with "250ml" and "13800" gets brand "250ml牌" and colour "13800色", the
            // keywords used in keywordSearch_data().
            draft.brand(a + "牌").color(b + "色");
            if (!inUse)
                draft.disabled();
            draft.add();
        } else if (kind == QLatin1String("cus")) {
            auto draft = data.customer(code);
            // For customers c is the third contact value, which the "cus address" row searches;
            // for products and employees c is the note.
            draft.name(name).contact(a, b, c).pinyin(initials).category(classId);
            if (!inUse)
                draft.disabled();
            draft.add();
        } else {
            auto draft = data.employee(code);
            draft.name(name).contact(a, b).note(c).pinyin(initials).category(classId);
            if (!inUse)
                draft.disabled();
            draft.add();
        }
    }
    // The caller owns the dialog. Held in a test's local variable, it is destroyed before
    // cleanup() resets the data module it works on.
    std::unique_ptr<TfrmSelectBase> dialog(const QString &kind)
    {
        if (kind == QLatin1String("sp"))
            return std::make_unique<TfrmSelectSp>(*dm, fx->prompter);
        if (kind == QLatin1String("cus"))
            return std::make_unique<TfrmSelectCustom>(*dm, fx->prompter);
        return std::make_unique<TfrmSelectEmp>(*dm, fx->prompter);
    }
    static QString codeField(const QString &kind)
    {
        return kind == QLatin1String("sp")    ? QStringLiteral("SPCODE")
               : kind == QLatin1String("cus") ? QStringLiteral("CUSCODE")
                                              : QStringLiteral("EMPCODE");
    }
    // Reads just the rows now in the model, that is the current page, and sorts them, so
    // comparisons with this helper say nothing about list order.
    static QStringList codes(const TfrmSelectBase &d, const QString &field)
    {
        QStringList out;
        for (int row = 0; row < d.model()->rowCount(); ++row)
            out << d.model()->text(row, field);
        out.sort();
        return out;
    }
    // Two records in use and one disabled that matches every keyword of the first.
    void addThree(const QString &kind)
    {
        // A3 repeats A1's texts and its initials "KLTY" contain "KL", so a search that ignored the
        // disabled state would return A1 and A3 where the tests expect A1 alone.
        addRecord(kind, "A1", "可乐", "500ml", "6901234", "冰镇", "KL");
        addRecord(kind, "A2", "O'Brien茶", "250ml", "13800", "常温", "OBC");
        addRecord(kind, "A3", "可乐停用", "500ml", "6901234", "冰镇", "KLTY", false);
    }
    // Finds the button by object name at any depth. A failed QVERIFY2 returns from this helper
    // only: the null pointer is not used and the test is marked failed, but the calling test
    // function carries on.
    void click(QWidget *w, const QString &name)
    {
        auto *b = w->findChild<QPushButton *>(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        // Tests count messages or expect none, so anything reported while the data module opened
        // must not be left in the list.
        fx->prompter.clear();
    }
    void cleanup()
    {
        // The data module goes first, while the session and settings it was built from still
        // exist.
        dm.reset();
        fx.reset();
    }

    void keywordSearch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        const QStringList first{"A1"}, second{"A2"}, none;
        for (const char *kind : {"sp", "cus", "emp"}) {
            // newRow() returns a reference to a row that can't be copied, and a lambda with a
            // deduced return type would drop the reference; hence the pointer, dereferenced at
            // each use. The row name is a temporary, which is fine because newRow() copies it.
            // Names come out as "sp code", "cus code" and so on.
            auto row = [kind](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, what)));
            };
            *row("code") << kind << "A1" << first;
            *row("name") << kind << "可" << first;
            *row("second column") << kind << "500" << first;
            *row("third column") << kind << "690" << first;
            *row("quote") << kind << "O'Brien" << second;
            *row("injection") << kind << "'; DROP TABLE ZLSPINFO; --" << none;
            *row("initials") << kind << "KL" << first;
            // Initials are typed in lower case as often as not.
            *row("initials lower case") << kind << "kl" << first;
        }
        // Products: the note, brand, colour and the initials in any letter case.
        QTest::newRow("sp note") << "sp"
                                 << "冰镇" << first;
        // This text exists only in the brand that addRecord() composes for A2, so a hit proves the
        // brand column is searched; the colour row below works the same way.
        QTest::newRow("sp brand") << "sp"
                                  << "250ml牌" << second;
        QTest::newRow("sp colour") << "sp"
                                   << "13800色" << second;
        // A product keyword is taken as typed: "_" is no wildcard, and a keyword wider than the
        // code column searches the wider columns instead of failing.
        QTest::newRow("sp wildcard typed") << "sp"
                                           << "_1" << none;
        QTest::newRow("sp longer than a code") << "sp" << QString(80, QLatin1Char('x')) << none;
        QTest::newRow("cus address") << "cus"
                                     << "常温" << second;
    }
    void keywordSearch()
    {
        QFETCH(QString, kind);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        addThree(kind);
        auto d = dialog(kind);
        // The full list is checked before the search. Without that, the rows expecting no match
        // would also pass on a dialog that had loaded nothing.
        d->load();
        // The disabled record is never listed, not even when it matches.
        QCOMPARE(codes(*d, codeField(kind)), QStringList({"A1", "A2"}));
        d->keywordEdit()->setText(keyword);
        d->searchKeyword();
        QCOMPARE(codes(*d, codeField(kind)), expected);
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));

        // A blank keyword keeps the previous list.
        d->keywordEdit()->setText("   ");
        // For the "quote" row the list must stay at A2: going back to A1 and A2 would mean the
        // blank text was run as a search for everything.
        d->searchKeyword();
        QCOMPARE(codes(*d, codeField(kind)), expected);
    }

    // With the Chinese input method on, the Enter after "kl" only commits the letters; that one
    // key press searches too. A composed Chinese name waits for the user's own Enter.
    void initialsCommittedByTheInputMethodSearch()
    {
        addThree("sp");
        auto d = dialog("sp");
        d->load();
        QInputMethodEvent chinese;
        chinese.setCommitString(QStringLiteral("可"));
        QApplication::sendEvent(d->keywordEdit(), &chinese);
        // Gives a search posted to the event loop the chance to run before the check. Had "可" been
        // searched, the list would have shrunk to A1.
        QCoreApplication::processEvents();
        QCOMPARE(codes(*d, codeField("sp")), QStringList({"A1", "A2"}));
        // The next commit string is inserted into what the field holds, so without clearing it the
        // keyword would be a mix of "可" and "kl".
        d->keywordEdit()->clear();
        QInputMethodEvent initials;
        initials.setCommitString(QStringLiteral("kl"));
        QApplication::sendEvent(d->keywordEdit(), &initials);
        // Polls instead of comparing once, so the search may run from the event loop after
        // sendEvent() has returned.
        QTRY_COMPARE(codes(*d, codeField("sp")), QStringList{"A1"});
    }

    void categoryListsNodeAndDescendants()
    {
        // Two top-level categories, with one child under the first. E4 sits in the child but is
        // disabled, so the first branch should list E1 from the node itself and E2 from its child.
        const int drinks = addClass("ZLEMPLOYEECLASS", 0, "销售部");
        const int north = addClass("ZLEMPLOYEECLASS", drinks, "北区");
        const int office = addClass("ZLEMPLOYEECLASS", 0, "办公室");
        addRecord("emp", "E1", "甲", "", "", "", "J", true, drinks);
        addRecord("emp", "E2", "乙", "", "", "", "Y", true, north);
        addRecord("emp", "E3", "丙", "", "", "", "B", true, office);
        addRecord("emp", "E4", "丁", "", "", "", "D", false, north);
        TfrmSelectEmp d(*dm, fx->prompter);
        d.load();
        QCOMPARE(codes(d, "EMPCODE"), QStringList({"E1", "E2", "E3"}));
        auto found = d.tree()->findItems("销售部", Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        // Changing the current item is enough to list again; no load() or RefreshRecord() follows.
        d.tree()->setCurrentItem(found.first());
        QCOMPARE(codes(d, "EMPCODE"), QStringList({"E1", "E2"}));
        // A search replaces the category term.
        d.keywordEdit()->setText("丙");
        // E3 belongs to the other branch, so it can be found only if the selected category no
        // longer restricts the list.
        d.searchKeyword();
        QCOMPARE(codes(d, "EMPCODE"), QStringList({"E3"}));
        // The first top-level item stands for all categories: choosing it brings back the three
        // employees in use and drops the keyword "丙".
        d.tree()->setCurrentItem(d.tree()->topLevelItem(0));
        QCOMPARE(codes(d, "EMPCODE"), QStringList({"E1", "E2", "E3"}));
    }

    void choosingProducts()
    {
        TfrmSelectSp d(*dm, fx->prompter);
        d.prepare("XS");
        QCOMPARE(d.FBillType, QStringLiteral("XS"));
        // isHidden() reflects the label's own state. isVisible() would also be false merely
        // because the dialog is not on screen.
        QVERIFY(!d.findChild<QLabel *>("lbEmpty")->isHidden());
        d.choose();
        QCOMPARE(fx->prompter.messages.size(), 1);
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Warning);
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("没有商品信息。"));
        click(&d, "btnSelectAll");
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("没有商品信息。"));
        QVERIFY(!d.FIsSelect);

        addThree("sp");
        // Makes three products in use, A1, A2 and A4, so the valid rows are 0 to 2; the disabled
        // A3 takes up no row.
        addRecord("sp", "A4", "雪碧", "", "", "", "XB");
        d.RefreshRecord();
        // Drops the two "no products" warnings from above, so that the isEmpty() check below
        // speaks for this choose() alone.
        fx->prompter.clear();
        // Nothing ticked: the current row is the one choice.
        d.grid()->setCurrentRow(2);
        d.choose();
        QVERIFY(d.FIsSelect);
        QCOMPARE(d.selectedRows(), QList<int>({2}));
        // Compared with the model's own row 2 instead of a fixed code, so the test doesn't depend
        // on the order of the list.
        QCOMPARE(d.text("SPCODE"), d.model()->text(2, "SPCODE"));
        QVERIFY(fx->prompter.messages.isEmpty());

        // A second dialog starts without the choice made in the first one.
        TfrmSelectSp all(*dm, fx->prompter);
        all.prepare("XS");
        click(&all, "btnSelectAll");
        QCOMPARE(all.selectedRows(), QList<int>({0, 1, 2}));
        click(&all, "btnClearAll");
        QVERIFY(all.selectedRows().isEmpty());
    }

    void choosingCustomerNeedsRows()
    {
        TfrmSelectCustom d(*dm, fx->prompter);
        d.load();
        d.choose();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("没有客户信息。"));
        QVERIFY(!d.FIsSelect);
        addThree("cus");
        d.RefreshRecord();
        // Looks the row up by code, since its position in the list is not fixed here.
        d.grid()->setCurrentRow(d.model()->findRow("CUSCODE", "A2"));
        d.choose();
        QVERIFY(d.FIsSelect);
        QCOMPARE(d.text("CUSNAME"), QStringLiteral("O'Brien茶"));
    }

    void paging()
    {
        // Set before the dialogs read anything. With two rows a page, the three products in use
        // fill pages of 2, 1 and 0 rows.
        fx->session.iPageSize = 2;
        TfrmSelectSp empty(*dm, fx->prompter);
        empty.prepare("XS");
        // Reading a page adds a wait text, so an unchanged count after the click shows that
        // nothing was read.
        const int waits = fx->prompter.waitTexts.size();
        // An empty first page is not read again.
        click(&empty, "btnUpPage");
        QCOMPARE(fx->prompter.waitTexts.size(), waits);

        addThree("sp");
        addRecord("sp", "A4", "雪碧", "", "", "", "XB");
        TfrmSelectSp d(*dm, fx->prompter);
        d.prepare("XS");
        QCOMPARE(d.model()->rowCount(), 2);
        const QString firstCode = d.model()->text(0, "SPCODE");
        // Changed directly in the database, so the dialog can show the new name only by reading
        // the page again.
        dm->exec("UPDATE ZLSPINFO SET SPNAME='新名' WHERE SPCODE=?", {firstCode});
        // "<<上一页" on page 1 reads page 1 again.
        click(&d, "btnUpPage");
        QCOMPARE(d.pageIndex(), 0);
        QCOMPARE(d.model()->text(0, "SPNAME"), QStringLiteral("新名"));
        QCOMPARE(d.findChild<QLabel *>("lbPage")->text(), QStringLiteral("第1页"));

        click(&d, "btnNextPage");
        QCOMPARE(d.pageIndex(), 1);
        QCOMPARE(d.model()->rowCount(), 1);
        // Page index 2 is past the data but can still be entered, because the page before it had a
        // row. The next click finds the current page empty and stays at 2.
        click(&d, "btnNextPage");
        QCOMPARE(d.model()->rowCount(), 0);
        click(&d, "btnNextPage"); // an empty page is the end
        QCOMPARE(d.pageIndex(), 2);
        click(&d, "btnUpPage");
        QCOMPARE(d.pageIndex(), 1);
        // The label counts from 1 while pageIndex() counts from 0, and lbCount gives the rows on
        // this page (1), not the total of 3.
        QCOMPARE(d.findChild<QLabel *>("lbPage")->text(), QStringLiteral("第2页"));
        QCOMPARE(d.findChild<QLabel *>("lbCount")->text(), QStringLiteral("当前1条"));
    }

    void pageSizeKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ownKey");
        QTest::newRow("customers keep their own key") << "cus" << true;
        QTest::newRow("employees") << "emp" << false;
        QTest::newRow("products") << "sp" << false;
    }
    void pageSizeKeys()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ownKey);
        addThree(kind);
        auto d = dialog(kind);
        d->load();
        // Read before the change, to tell afterwards whether the general key was written.
        const int before = fx->settings->readInteger(Settings::Key::iPageSize);
        // Answers the input prompt that btnModPage opens, so it has to be queued before the click.
        fx->prompter.inputs << "1";
        click(d.get(), "btnModPage");
        QCOMPARE(fx->session.iPageSize, 1);
        // Two records are in use, so a single row proves that the list was read again with the new
        // size.
        QCOMPARE(d->model()->rowCount(), 1);
        // With ownKey true, the selection key becomes 1 and the general key keeps its value; with
        // false it is the reverse. The session's page size becomes 1 either way.
        QCOMPARE(fx->settings->readInteger(Settings::Key::iPageSize_Select) == 1, ownKey);
        QCOMPARE(fx->settings->readInteger(Settings::Key::iPageSize) == before, ownKey);
    }

    void addButtonRunsTheEntryAndListsAgain()
    {
        TfrmSelectCustom d(*dm, fx->prompter);
        d.load();
        auto *btnAdd = d.findChild<QPushButton *>("btnAdd");
        // The customer entry window opens; the customer saved in it is listed at once.
        QVERIFY(btnAdd->isEnabled());
        QString opened;
        // Runs in place of the user while btnAdd->click() is in progress, which is why it can
        // capture locals by reference. It stores the customer directly instead of filling in the
        // window, then returns Accepted as if the entry had been saved.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            opened = QString::fromLatin1(dialog.metaObject()->className());
            addRecord("cus", "K9", "新客户", "", "", "", "XKH");
            return int(QDialog::Accepted);
        });
        btnAdd->click();
        QCOMPARE(opened, QStringLiteral("TfrmEditCustom"));
        QCOMPARE(codes(d, "CUSCODE"), QStringList({"K9"}));

        // Products: only for operators who may manage them.
        TfrmSelectSp sp(*dm, fx->prompter);
        QVERIFY(sp.findChild<QPushButton *>("btnAdd")->isEnabled());
        // The button starts out enabled, and this call alone must disable it, without the dialog
        // being loaded.
        sp.setAddAllowed(false);
        QVERIFY(!sp.findChild<QPushButton *>("btnAdd")->isEnabled());
    }
};

// Creates a QApplication, which the dialogs need because they are widgets; a guiless main would
// not do here.
QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
