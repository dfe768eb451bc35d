#include "AppError.h"
#include "AppFixture.h"
#include "BillLinesGrid.h"
#include "ButtonEdit.h"
#include "DeliveryBillService.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TestDecimal.h"
#include "TfrmSXCHBill.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectSp.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

class TestSXCHBillWindow : public QObject
{
    Q_OBJECT

private:
    // Declared before dm, so that even without cleanup() the members are destroyed in the right
    // order: dm first, then the fixture it was built on.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    QStringList opened; // the pickers the window opened

    // A new note for customer C1 with P1 (10.00 × 3) and P2 (20.00 × 1), discount 5, the money
    // taken at entry as given: total 50.00, receivable 45.00.
    void writeNote(TfrmSXCHBill &bill, const QString &received)
    {
        QVERIFY(bill.prepareAdd());
        // The named field is the line edit inside a ButtonEdit, so the button is reached through
        // its parent. The click opens the customer picker, which the handler set in init() answers
        // with C1. This has to come before the product button, which refuses to work without a
        // customer.
        qobject_cast<ButtonEdit *>(bill.field("edtCusName")->parentWidget())->button()->click();
        QCOMPARE(bill.field("edtCusName")->text(), QStringLiteral("C1)甲公司"));
        QCOMPARE(bill.field("edtCusAddr")->text(), QStringLiteral("河边路1号"));
        bill.productButton()->click();
        BillLinesGrid *g = bill.grid();
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpCode), QStringLiteral("P1"));
        QCOMPARE(g->cellText(1, BillLinesGrid::ColSpCode), QStringLiteral("P2"));
        // The cursor lands in the quantity column, ready for typing. The cast gives both sides the
        // same type, which QCOMPARE requires.
        QCOMPARE(g->currentColumn(), int(BillLinesGrid::ColSpQty));
        // The picked lines are priced and totalled at once, in the session's formats.
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpQty), QStringLiteral("1.00"));
        // Picked lines start at quantity 1, so the total is 1 × 10.00 + 1 × 20.00 = 30.00. With no
        // discount yet, the receivable is the same.
        QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("30.00"));
        QCOMPARE(bill.field("edtYSMoney")->text(), QStringLiteral("30.00"));
        g->setCellText(0, BillLinesGrid::ColSpQty, "3");
        bill.field("edtYHMoney")->setText("5");
        bill.field("edtGetedMoney")->setText(received);
        // The cell and fields above were set from code, so the totals are brought up to date
        // explicitly before they are checked: 3 × 10 + 1 × 20 = 50, quantity 3 + 1 = 4, receivable
        // 50 − 5 = 45. The received money does not lower the receivable, which is why 45.00 holds
        // for any value the callers pass.
        bill.RecalcGrid();
        QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("50.00"));
        QCOMPARE(bill.field("edtBillQty")->text(), QStringLiteral("4.00"));
        QCOMPARE(bill.field("edtYSMoney")->text(), QStringLiteral("45.00"));
    }

    QString storedNote()
    {
        DeliveryBill b;
        b.dDate = QDate(2024, 3, 1);
        b.billMan = "李四";
        b.cusCode = "C1";
        b.cusName = "甲公司";
        b.operMan = "管理员";
        for (int sh : {1, 2}) {
            DeliveryBillLine l;
            l.sh = sh;
            l.spCode = QString("P%1").arg(sh);
            l.spName = "商品" + l.spCode;
            l.spPrice = l.jkPrice = l.spMoney = Decimal::fromInt(10 * sh);
            l.spQty = l.jk = Decimal::fromInt(1);
            b.lines << l;
        }
        b.billMoney = b.ysMoney = dec("30");
        b.billQty = dec("2");
        return DeliveryBillService(*dm).saveNew(b);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY(dm->DataModuleCreate());
        Session &s = dm->session();
        s.CurrentUserName = "管理员";
        s.DefaultEmp = "张三";
        s.PriceSet = s.CountSet = s.MoneySet = "0.00";
        dm->setToday([] { return QDate(2024, 3, 5); });
        fx->prompter.clear();
        // The user's part of the pickers: the customer picker takes its first customer, the
        // product picker every product listed.
        opened.clear();
        fx->prompter.anyDialog = [this](QDialog &dialog) {
            opened << dialog.objectName();
            if (auto *custom = qobject_cast<TfrmSelectCustom *>(&dialog)) {
                custom->load();
                custom->choose();
            } else if (auto *sp = qobject_cast<TfrmSelectSp *>(&dialog)) {
                sp->selectAll();
                sp->choose();
            }
            return dialog.result();
        };
        TestDataBuilder data(*dm);
        data.product("P1").name("商品P1").unit("箱").cost("6.5").price("10").add();
        data.product("P2").name("商品P2").unit("箱").cost("6.5").price("20").add();
        data.customer("C1").name("甲公司").contact(QString(), QString(), "河边路1号").add();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    void newNoteIsSaved()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "10");
        QCOMPARE(bill.billManEdit()->text(), QStringLiteral("张三"));
        // SaveAndSh is not set in this test, so the save asks about auditing instead of doing it
        // at once. The note stays unaudited, which isSh confirms below.
        bill.saveButton()->click(); // the question whether to audit is answered 否
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("单据保存成功，审核后单据正式生效，是否审核？"));
        QCOMPARE(bill.billCode(), QStringLiteral("XS.20240305-00001"));
        QVERIFY(!bill.saveButton()->isEnabled());
        QVERIFY(bill.newButton()->isEnabled());

        // Reads the note back through a separate service object, so these checks see what was
        // stored and not what the window still displays.
        const DeliveryBill b = *DeliveryBillService(*dm).load(bill.billCode());
        QCOMPARE(b.cusCode, QStringLiteral("C1"));
        QCOMPARE(b.cusName, QStringLiteral("甲公司"));
        QCOMPARE(b.billMan, QStringLiteral("张三"));
        QCOMPARE(b.operMan, QStringLiteral("管理员"));
        QCOMPARE(b.billMoney, dec("50"));
        QCOMPARE(b.billQty, dec("4"));
        QCOMPARE(b.yhMoney, dec("5"));
        QCOMPARE(b.ysMoney, dec("45"));
        QCOMPARE(b.getedMoney, dec("10"));
        QVERIFY(!b.isSh);
        QCOMPARE(b.lines.size(), 2);
        QCOMPARE(b.lines[0].sh, 1);
        QCOMPARE(b.lines[0].spQty, dec("3"));
        QCOMPARE(b.lines[0].spMoney, dec("30"));
        // The cost amount is the quantity times the product's cost price: 3 × 6.5 = 19.5.
        QCOMPARE(b.lines[0].spInMoney, dec("19.5"));
        QCOMPARE(b.lines[1].spCode, QStringLiteral("P2"));

        // New starts the next note from scratch.
        bill.newButton()->click();
        QVERIFY(bill.billCode().isEmpty());
        QVERIFY(bill.grid()->cellText(0, BillLinesGrid::ColSpCode).isEmpty());
        QCOMPARE(bill.field("edtYSMoney")->text(), QStringLiteral("0.00"));
    }

    // The receivable is 45 in every row. Receiving exactly 45 settles the note; 50 does not,
    // although it covers the debt. A receipt is expected for any money received, so the row with 0
    // has none.
    void saveAndAudit_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("receipt");
        QTest::newRow("all of it") << "45" << true << true;
        QTest::newRow("more than owed") << "50" << false << true;
        QTest::newRow("nothing") << "0" << false << false;
    }
    void saveAndAudit()
    {
        QFETCH(QString, received);
        QFETCH(bool, settled);
        QFETCH(bool, receipt);
        // Makes the save button store and audit in one go, without the question that
        // newNoteIsSaved() meets.
        dm->session().SaveAndSh = 1;
        dm->session().SavedPopPrint = 1; // no print window hooked in: nothing happens
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, received);
        bill.saveButton()->click();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("单据信息已保存并审核入账成功。"));
        QVERIFY(bill.auditedStampShown());
        QVERIFY(!bill.saveButton()->isEnabled());
        QVERIFY(!bill.auditButton()->isEnabled());

        const DeliveryBill b = *DeliveryBillService(*dm).load(bill.billCode());
        QVERIFY(b.isSh);
        QCOMPARE(b.shMan, QStringLiteral("管理员"));
        QCOMPARE(b.isOver, settled);
        // The receipt for money taken at entry is a separate record, found by the number of the
        // note it belongs to.
        QSqlQuery q = dm->exec("SELECT BILLMONEY, BILLNOTE, ISSH FROM SKFKBILL WHERE BUSBILLCODE=?",
                               {bill.billCode()});
        // next() is true only if a first row exists, so this compares the presence of a receipt
        // with the expectation. The second next() below makes sure there is exactly one.
        QCOMPARE(q.next(), receipt);
        if (receipt) {
            // Compared as decimals, so that the way the database writes the amount does not
            // matter: 45 and 45.00 are equal.
            QCOMPARE(Decimal::fromText(q.value(0).toString()), Decimal::fromText(received));
            QCOMPARE(q.value(1).toString().trimmed(), DeliveryBillService::EntryReceiptNote);
            QVERIFY(q.value(2).toBool());
            QVERIFY(!q.next());
        }
    }

    // The print window opens for the stored note: by the print button, and by itself after a save
    // when SavedPopPrint asks for it; an unsaved note cannot be printed.
    void printOpensForStoredNote()
    {
        dm->session().SavedPopPrint = 1;
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        // The button depends on a print window being hooked in, not on the note: it is enabled
        // below while nothing is stored yet. PrintBill() therefore checks by itself that the note
        // exists.
        QVERIFY(!bill.printButton()->isEnabled());
        QStringList printed;
        bill.setPrintWindow([&printed](const QString &code) { printed << code; });
        QVERIFY(bill.printButton()->isEnabled());
        writeNote(bill, "0");
        bill.PrintBill();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("单据不存在，原因：没保存或已被删除。"));
        QVERIFY(printed.isEmpty());
        bill.saveButton()->click();
        // The hook was called exactly once, with the number the save has just assigned. The audit
        // question in between was answered 否, so an unaudited note is printed too.
        QCOMPARE(printed, QStringList{bill.billCode()});
        // Replaces the hook with one that fails. The window has to catch the AppError and show its
        // text behind a fixed prefix, instead of letting it escape from the click.
        bill.setPrintWindow([](const QString &) { throw AppError(QStringLiteral("打印机缺纸")); });
        bill.printButton()->click();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("打印出错，错误信息：打印机缺纸"));
    }

    void editPendingNote()
    {
        const QString code = storedNote();
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareEdit(code));
        QCOMPARE(bill.windowTitle(), QStringLiteral("编辑销售送货单"));
        QCOMPARE(bill.billCode(), code);
        QCOMPARE(bill.field("edtCusName")->text(), QStringLiteral("C1)甲公司"));
        // The employee comes from the stored note; the session's default 张三 must not replace it.
        QCOMPARE(bill.billManEdit()->text(), QStringLiteral("李四"));
        BillLinesGrid *g = bill.grid();
        QCOMPARE(g->cellText(1, BillLinesGrid::ColSpMoney), QStringLiteral("20.00"));
        // The note has two lines, so the empty row after them already carries the next line
        // number.
        QCOMPARE(g->cellText(2, BillLinesGrid::ColSh), QStringLiteral("3"));

        // Removing the first line asks first; the second keeps its number.
        g->setCurrentCell(0, BillLinesGrid::ColSpName);
        bill.gridMenu()->actions().first()->trigger(); // answered 否
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpCode), QStringLiteral("P1"));
        // The queued yes serves the next question only. The trigger before it had nothing queued
        // and left the line in place.
        fx->prompter.answers.enqueue(true);
        bill.gridMenu()->actions().first()->trigger();
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("是否要删除选中的信息行？删除后不能恢复。"));
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpCode), QStringLiteral("P2"));
        // Removing P1 updates the total without a call to RecalcGrid(): 30 − 10 = 20.
        QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("20.00"));

        bill.saveButton()->click();
        const DeliveryBill b = *DeliveryBillService(*dm).load(code);
        QCOMPARE(b.lines.size(), 1);
        // Line numbers are not closed up on saving: the one remaining line is stored as number 2.
        QCOMPARE(b.lines[0].sh, 2);
        QCOMPARE(b.lines[0].spCode, QStringLiteral("P2"));
        QCOMPARE(b.billMoney, dec("20"));
        QCOMPARE(b.ysMoney, dec("20"));
        QCOMPARE(b.billMan, QStringLiteral("李四"));
    }

    void auditedNoteIsNotEdited()
    {
        const QString code = storedNote();
        DeliveryBillService(*dm).audit(code, "管理员");
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(!bill.prepareEdit(code));
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
        // A number that is not stored is refused as well, with false as the result.
        QVERIFY(!bill.prepareEdit("XS.20240305-09999"));
    }

    void viewNote_data()
    {
        QTest::addColumn<bool>("audited");
        QTest::newRow("pending") << false;
        QTest::newRow("audited") << true;
    }
    void viewNote()
    {
        QFETCH(bool, audited);
        const QString code = storedNote();
        if (audited)
            DeliveryBillService(*dm).audit(code, "管理员");
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareView(code));
        QCOMPARE(bill.windowTitle(), QStringLiteral("查看销售送货单"));
        QCOMPARE(bill.auditedStampShown(), audited);
        QCOMPARE(bill.grid()->cellText(1, BillLinesGrid::ColSpCode), QStringLiteral("P2"));
        QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("30.00"));
        QVERIFY(!bill.saveButton()->isEnabled());
        QVERIFY(!bill.auditButton()->isEnabled());
        QVERIFY(bill.field("edtCusAddr")->isReadOnly());
        QVERIFY(!bill.grid()->isColumnEditable(BillLinesGrid::ColSpQty));
        // No picker opens while viewing.
        qobject_cast<ButtonEdit *>(bill.field("edtCusName")->parentWidget())->button()->click();
        // The click on the customer button went nowhere: init() emptied this list, and the picker
        // handler would have added a name.
        QVERIFY(opened.isEmpty());
        QVERIFY(!bill.prepareView("XS.20240305-09999"));
    }

    // The entry window is shown modally through the prompter, and only once its note is read.
    void opensThroughThePrompter()
    {
        const QString code = storedNote();
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        // Empties what the prompter has recorded, so that the count below covers this test's
        // dialogs.
        fx->prompter.clear();
        QDialog *shown = nullptr;
        QString title;
        // Answers the next dialog in place of a user. It notes which dialog was run and its title
        // at that moment, then returns Rejected as if the window had been closed.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            shown = &dialog;
            title = dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        bill.ViewRecord(code);
        QCOMPARE(fx->prompter.dialogsRun, 1);
        QCOMPARE(shown, static_cast<QDialog *>(&bill));
        QCOMPARE(title, QStringLiteral("查看销售送货单"));
        bill.EditRecord("XS.20240305-09999");
        // The note does not exist, so the window is not run and the count stays at 1.
        QCOMPARE(fx->prompter.dialogsRun, 1);
    }

    // Closing asks before a written or changed note is thrown away, and only then.
    void closingAsksBeforeDiscarding_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("asked");
        QTest::newRow("new, untouched") << "new" << false;
        QTest::newRow("new, customer picked") << "customer" << true;
        QTest::newRow("new, saved") << "saved" << false;
        QTest::newRow("stored, unchanged") << "stored" << false;
        QTest::newRow("stored, quantity changed") << "changed" << true;
        QTest::newRow("stored, lines cleared") << "cleared" << true;
        QTest::newRow("viewed") << "view" << false;
    }
    // Brings the window into the given state, then closes it twice where a question is expected:
    // first answered 否, so the window must stay, then answered yes, so it must go.
    void closingAsksBeforeDiscarding()
    {
        QFETCH(QString, state);
        QFETCH(bool, asked);
        const QString code = storedNote();
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        if (state == "stored" || state == "changed" || state == "cleared")
            QVERIFY(bill.prepareEdit(code));
        else if (state == "view")
            QVERIFY(bill.prepareView(code));
        else
            QVERIFY(bill.prepareAdd());
        if (state == "customer")
            qobject_cast<ButtonEdit *>(bill.field("edtCusName")->parentWidget())->button()->click();
        if (state == "saved") {
            // Starts the note again through its own prepareAdd(), so the call made above for new
            // notes does no harm.
            writeNote(bill, "0");
            bill.saveButton()->click();
        }
        if (state == "changed")
            bill.grid()->setCellText(0, BillLinesGrid::ColSpQty, "5");
        if (state == "cleared") {
            // Clearing the grid asks for confirmation; without a queued yes the lines would stay
            // and the state would be an unchanged note.
            fx->prompter.answers.enqueue(true);
            bill.clearGrid();
            QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("0.00"));
        }
        // The window must be visible before it is closed, since visibility is what tells whether
        // the close went through. The prompts from the preparation are dropped next, so that the
        // list holds nothing but the closing question.
        bill.show();
        fx->prompter.clear();
        bill.findChild<QPushButton *>("btnClose")->click(); // 否 when asked: the note stays
        QCOMPARE(bill.isVisible(), asked);
        const QString question =
            QStringLiteral("单据内容已修改但尚未保存，关闭后这些修改将丢失。确定要关闭吗？");
        QCOMPARE(fx->prompter.texts(), asked ? QStringList{question} : QStringList());
        if (asked) {
            fx->prompter.answers.enqueue(true);
            // The second way out must ask the same question as the close button; this time the
            // queued yes lets the window close.
            bill.reject(); // Esc
            QVERIFY(!bill.isVisible());
        }
    }

    // Keyword entry in the code column finds pinyin initials and codes in any letter case.
    void keywordEntryIgnoresLetterCase_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("initials, lower case") << "kkkl";
        QTest::newRow("initials, mixed case") << "kKkL";
        QTest::newRow("code, lower case") << "cola-1";
        QTest::newRow("name") << "可口";
    }
    void keywordEntryIgnoresLetterCase()
    {
        QFETCH(QString, keyword);
        TestDataBuilder(*dm).product("COLA-1").name("可口可乐").pinyin("KKKL").price("3.5").add();
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareAdd());
        // A customer is chosen first, as for every entry of products.
        qobject_cast<ButtonEdit *>(bill.field("edtCusName")->parentWidget())->button()->click();
        BillLinesGrid *g = bill.grid();
        g->setCellText(0, BillLinesGrid::ColSpCode, keyword);
        // Emits the grid's signal directly, so no visible window or key event is needed. The
        // keyword in the cell is then replaced by the code of the product found.
        Q_EMIT g->enterPressed(0, BillLinesGrid::ColSpCode);
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpCode), QStringLiteral("COLA-1"));
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpName), QStringLiteral("可口可乐"));
        // The keyword matches one product, so one row is filled. At quantity 1 the total is its
        // price, 3.50.
        QVERIFY(g->cellText(1, BillLinesGrid::ColSpCode).isEmpty());
        QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("3.50"));
    }

    // A keyword that matches nothing says so once; no empty picker opens.
    void unmatchedKeywordOpensOneWindow()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareAdd());
        qobject_cast<ButtonEdit *>(bill.field("edtCusName")->parentWidget())->button()->click();
        opened.clear();
        fx->prompter.clear();
        BillLinesGrid *g = bill.grid();
        g->setCellText(0, BillLinesGrid::ColSpCode, "zzz9");
        Q_EMIT g->enterPressed(0, BillLinesGrid::ColSpCode);
        QVERIFY(opened.isEmpty());
        QCOMPARE(
            fx->prompter.texts(),
            QStringList{"没有找到与“zzz9”相符的商品，请修改后重新输入，或点击“选”按钮选择商品。"});
        QVERIFY(g->cellText(0, BillLinesGrid::ColSpName).isEmpty());
    }

    // A number typed into a cell is shown in the session's format once the cell is left.
    void typedNumbersAreFormatted()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        BillLinesGrid *g = bill.grid();
        bill.show();
        g->setFocus();
        g->editCell(0, BillLinesGrid::ColSpPrice);
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "12.5");
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpPrice), QStringLiteral("12.50"));
        QTest::qWait(0);
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpMoney), QStringLiteral("37.50"));
        QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("57.50"));
    }

    void savingIsRefused()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareAdd());
        // Products need a customer first.
        bill.productButton()->click();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("请选择送货客户名称。"));
        QVERIFY(opened.isEmpty());
        bill.saveButton()->click();
        // Entry 0 is the message from the product button. Saving without a customer warns and then
        // opens the customer picker, which the handler answers, so the field is filled afterwards.
        // mid() returns a shorter list when there is no second message, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(fx->prompter.texts().mid(1, 1), QStringList{"请选择客户。"});
        QCOMPARE(bill.field("edtCusName")->text(), QStringLiteral("C1)甲公司"));
        // Lines without an amount are incomplete.
        bill.productButton()->click();
        bill.grid()->setCellText(0, BillLinesGrid::ColSpMoney, "");
        bill.grid()->setCellText(1, BillLinesGrid::ColSpMoney, "");
        bill.saveButton()->click();
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息"));
        // A refused save assigns no number and leaves the button enabled, so the user can complete
        // the lines and try again.
        QVERIFY(bill.billCode().isEmpty());
        QVERIFY(bill.saveButton()->isEnabled());
    }

    // A number that does not read would be stored as 0 without a word: the save names the field,
    // puts the cursor there and stores nothing. A cell says it as soon as it is left, and keeps
    // the text and the cursor; the save then stops at the same cell.
    void malformedNumberRefusesTheSave_data()
    {
        QTest::addColumn<QString>("field"); // a header field, or "row,column" of the grid
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("received") << "edtGetedMoney"
                                  << "100..00"
                                  << "收款金额“100..00”不是有效的数字。";
        QTest::newRow("discount") << "edtYHMoney"
                                  << "abc"
                                  << "优惠金额“abc”不是有效的数字。";
        QTest::newRow("freight") << "edtWLMoney"
                                 << "1-2"
                                 << "运输费用“1-2”不是有效的数字。";
        QTest::newRow("quantity") << "0,9"
                                  << "1..5"
                                  << "第1行数量“1..5”不是有效的数字。";
        QTest::newRow("price") << "1,8"
                               << "."
                               << "第2行单价“.”不是有效的数字。";
    }
    void malformedNumberRefusesTheSave()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "10");
        const bool inGrid = field.contains(',');
        const int row = field.section(',', 0, 0).toInt();
        const int column = field.section(',', 1, 1).toInt();
        BillLinesGrid *g = bill.grid();
        if (inGrid) {
            bill.show();
            g->editCell(row, column);
            auto *editor = g->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, text);
            fx->prompter.clear();
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCOMPARE(fx->prompter.texts(), QStringList{message});
            QCOMPARE(editor->text(), text);
            QCOMPARE(g->editingCell(), std::make_pair(row, column));
        } else {
            bill.field(qPrintable(field))->setText(text);
        }
        bill.saveButton()->click();
        QCoreApplication::processEvents();
        QCOMPARE(fx->prompter.lastText(), message);
        if (inGrid) {
            QCOMPARE(g->currentRow(), row);
            QCOMPARE(g->currentColumn(), column);
        } else {
            QCOMPARE(bill.focusWidget(), bill.field(qPrintable(field)));
        }
        QVERIFY(bill.billCode().isEmpty());
        QSqlQuery q = dm->exec("SELECT COUNT(*) FROM BUSBILL");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // A cell reads a number exactly as the header fields do. Full-width digits and the "。" a
    // Chinese input method types for "." are the digits and the point; "1e5" and a quantity of
    // 15 digits are refused whole instead of becoming 15 or being cut.
    void cellsReadNumbersAsFieldsDo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("quantity"); // the cell after Enter
        QTest::addColumn<QString>("message");  // empty: taken
        QTest::newRow("plain") << "2.5"
                               << "2.50"
                               << "";
        QTest::newRow("point of the input method") << "。5"
                                                   << "0.50"
                                                   << "";
        QTest::newRow("full-width") << "１２．５"
                                    << "12.50"
                                    << "";
        QTest::newRow("exponent") << "1e5"
                                  << "3.00"
                                  << "第1行数量“1e5”不是有效的数字。";
        QTest::newRow("15 digits") << "123456789012345"
                                   << "3.00"
                                   << "数值超出范围。";
        QTest::newRow("fifth decimal") << "1.23456"
                                       << "3.00"
                                       << "第1行数量“1.23456”的小数超过4位，请改正。";
        // 600000 × 200.00 is more than a line's amount may be.
        QTest::newRow("line amount") << "600000"
                                     << "3.00"
                                     << "第1行金额将超出范围（最大为99999999.99），请改正。";
    }
    void cellsReadNumbersAsFieldsDo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        BillLinesGrid *g = bill.grid();
        QVERIFY(g->setCellText(0, BillLinesGrid::ColSpPrice, "200"));
        bill.show();
        g->editCell(0, BillLinesGrid::ColSpQty);
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        bool ascii = true;
        for (const QChar c : typed)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(editor, typed);
        } else {
            // What an input method commits into the field.
            QInputMethodEvent committed;
            committed.setCommitString(typed);
            QApplication::sendEvent(editor, &committed);
        }
        fx->prompter.clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(fx->prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            // Nothing typed is changed; Escape gives the cell back its value.
            QCOMPARE(editor->text(), typed);
            QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpQty), quantity);
        const Decimal qty = *Decimal::parse(quantity);
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpMoney), (qty * dec("200")).format("0.00"));
        QCOMPARE(bill.field("edtBillMoney")->text(), (qty * dec("200") + dec("20")).format("0.00"));
    }

    // Clicking another cell does not get past a refused text: the cell keeps it, and the save
    // stops at it too.
    void clickElsewhereKeepsTheRefusedCell()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        BillLinesGrid *g = bill.grid();
        bill.show();
        QApplication::setActiveWindow(&bill);
        g->editCell(0, BillLinesGrid::ColSpQty);
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "1e5");
        fx->prompter.clear();
        const QRect other = g->visualRect(g->model()->index(1, BillLinesGrid::ColSpNote));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, other.center());
        QCoreApplication::processEvents();
        QCOMPARE(fx->prompter.texts(), QStringList{"第1行数量“1e5”不是有效的数字。"});
        QCOMPARE(g->editingCell(), std::make_pair(0, int(BillLinesGrid::ColSpQty)));
        QCOMPARE(editor->text(), QStringLiteral("1e5"));
        bill.saveButton()->click();
        QCoreApplication::processEvents();
        QVERIFY(bill.billCode().isEmpty());
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("第1行数量“1e5”不是有效的数字。"));
    }

    // Header fields read what a Chinese input method types, as the cells do.
    void headerFieldsReadFullWidth()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        bill.show();
        QLineEdit *discount = bill.field("edtYHMoney");
        discount->setFocus();
        discount->selectAll();
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("７。５"));
        QApplication::sendEvent(discount, &committed);
        QCOMPARE(bill.field("edtYSMoney")->text(), QStringLiteral("42.50"));
        QTest::keyClick(discount, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(discount->text(), QStringLiteral("7.50"));
        QVERIFY(fx->prompter.texts().isEmpty());
        bill.saveButton()->click();
        QCOMPARE(DeliveryBillService(*dm).load(bill.billCode())->yhMoney, dec("7.5"));
    }

    // An emptied cell leaves its line without an amount, and the totals agree with the lines.
    void emptiedPriceEmptiesTheLine()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        BillLinesGrid *g = bill.grid();
        bill.show();
        g->editCell(0, BillLinesGrid::ColSpPrice);
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpPrice), QString());
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpMoney), QString());
        QCOMPARE(bill.field("edtBillMoney")->text(), QStringLiteral("20.00"));
        QCOMPARE(bill.field("edtBillQty")->text(), QStringLiteral("1.00"));
    }

    // Numbers too large for a line or a field are refused where they are typed, with the text
    // kept as typed; before, the recalculation on key release threw out of the event handler
    // and ended the program with the unsaved note.
    void numberBeyondRangeIsRefusedAtEntry()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        bill.show();
        BillLinesGrid *g = bill.grid();
        QVERIFY(g->setCellText(0, BillLinesGrid::ColSpPrice, "200"));
        g->editCell(0, BillLinesGrid::ColSpQty);
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "9999999999999");
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("数值超出范围。"));
        QCOMPARE(editor->text(), QStringLiteral("9999999999999"));
        QCOMPARE(g->editingCell(), std::make_pair(0, int(BillLinesGrid::ColSpQty)));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpQty), QStringLiteral("3.00"));

        // Header fields: the text stays as typed and is refused when the field is left.
        fx->prompter.clear();
        QLineEdit *received = bill.field("edtGetedMoney");
        received->clear();
        received->setFocus();
        QTest::keyClicks(received, "1234567890123456");
        QTest::keyClick(received, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(received->text(), QStringLiteral("1234567890123456"));
        QCOMPARE(fx->prompter.texts(), QStringList(QStringLiteral("数值超出范围。")));

        // A whole-bill rate that makes a line overflow is taken back; the lines keep their rates.
        QVERIFY(g->setCellText(0, BillLinesGrid::ColSpQty, "99999"));
        bill.RecalcGrid();
        fx->prompter.clear();
        QLineEdit *rate = bill.field("edtJK");
        rate->setFocus();
        QTest::keyClicks(rate, "9");
        QCOMPARE(fx->prompter.texts(),
                 QStringList(QStringLiteral("第1行金额将超出范围（最大为99999999.99），请改正。")));
        QCOMPARE(g->cellText(0, BillLinesGrid::ColJk), QStringLiteral("1.00"));
        QVERIFY(rate->text().isEmpty());
        // The window goes on: the note saves with the last accepted numbers.
        QVERIFY(g->setCellText(0, BillLinesGrid::ColSpQty, "3"));
        received->setText("0");
        bill.RecalcGrid();
        bill.saveButton()->click();
        QVERIFY(!bill.billCode().isEmpty());
    }

    // Another desk changed the note while it was open here: the save is refused and the window
    // offers to show what is stored now.
    void staleNoteOffersToReread()
    {
        const QString code = storedNote();
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareEdit(code));
        dm->exec("UPDATE BUSBILL SET CUSMAN='王五' WHERE BILLCODE=?", {code});
        bill.field("edtCusMan")->setText("赵六");
        fx->prompter.answers.enqueue(true);
        bill.saveButton()->click();
        // One box says that the save failed and why; the base adds no second "保存失败".
        const QStringList shown = fx->prompter.texts();
        QVERIFY2(
            shown.contains(QStringLiteral("保存失败：") + DeliveryBillService::ChangedMeanwhile),
            qPrintable(shown.join('|')));
        QVERIFY(!shown.contains(QStringLiteral("保存失败")));
        QCOMPARE(bill.field("edtCusMan")->text(), QStringLiteral("王五"));
        QCOMPARE(DeliveryBillService(*dm).load(code)->cusMan, QStringLiteral("王五"));
        bill.field("edtCusMan")->setText("赵六");
        bill.saveButton()->click();
        QCOMPARE(DeliveryBillService(*dm).load(code)->cusMan, QStringLiteral("赵六"));
    }

    // After saving, the note is locked: a scanned barcode must not change lines that are never
    // stored.
    void scanAfterSaveIsRefused()
    {
        // Gives P1 a barcode, so that the scan below would find a product if the note were still
        // open for entry.
        dm->exec("UPDATE ZLSPINFO SET SPSN='690001' WHERE SPCODE='P1'");
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        bill.saveButton()->click();
        QVERIFY(!bill.saveButton()->isEnabled());
        const QString qty = bill.grid()->cellText(0, BillLinesGrid::ColSpQty);
        bill.barcodeEdit()->setText("690001");
        // Triggers what the scanner's closing Enter would, without a key event, so the window need
        // not be shown.
        QMetaObject::invokeMethod(bill.barcodeEdit(), "returnPressed");
        QCOMPARE(bill.grid()->cellText(0, BillLinesGrid::ColSpQty), qty);
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("单据已经保存，不能再修改。继续录入请点击“新建”。"));
    }

    // With a pinyin input method on, Qt hands the composed text even to a read-only field: a
    // note was saved with an empty customer. Only the pickers fill these fields, and the keyboard
    // reaches the pickers.
    void pickOnlyFieldsTakeNoTypedText()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareAdd());
        bill.show();
        for (const char *name : {"edtCusName", "edtBillMan"}) {
            QLineEdit *field = bill.field(name);
            const QString before = field->text();
            field->setFocus();
            QVERIFY2(!field->testAttribute(Qt::WA_InputMethodEnabled), name);
            QInputMethodEvent composing(QStringLiteral("zhang"), {});
            QApplication::sendEvent(field, &composing);
            QInputMethodEvent committed;
            committed.setCommitString(QStringLiteral("张三"));
            QApplication::sendEvent(field, &committed);
            QTest::keyClicks(field, "ab1");
            QTest::keyClick(field, Qt::Key_Backspace);
            QCOMPARE(field->text(), before);
        }
        // Enter, F2 and space open the customer picker from its field.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_F2, Qt::Key_Space}) {
            bill.field("edtCusName")->clear();
            opened.clear();
            QTest::keyClick(bill.field("edtCusName"), key);
            QCOMPARE(opened, QStringList{"TfrmSelectCustom"});
            QCOMPARE(bill.field("edtCusName")->text(), QStringLiteral("C1)甲公司"));
        }
    }

    // A clerk without a mouse: Tab goes through the header in reading order, customer and money
    // fields included, and then to the barcode field and the grid; Ctrl+Tab leaves the grid.
    void tabReachesEveryField()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareAdd());
        bill.show();
        bill.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bill));
        bill.dateEdit()->setFocus();
        QStringList visited;
        for (int i = 0; i < 60; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            const QString name = focus->objectName().isEmpty() && focus->parentWidget()
                                     ? focus->parentWidget()->objectName()
                                     : focus->objectName();
            // Tab first walks the sections of the date (year, month, day).
            if (!visited.isEmpty() && visited.last() == name && name == QStringLiteral("dtpDate")) {
                QTest::keyClick(focus, Qt::Key_Tab);
                continue;
            }
            if (visited.contains(name))
                break;
            visited << name;
            if (name == QStringLiteral("strGrid"))
                QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
            else
                QTest::keyClick(focus, Qt::Key_Tab);
        }
        const QStringList expected = {
            "dtpDate",      "edtMyBillCode", "edtBillMan", "edtBillNote",   "edtCusName",
            "edtCusAddr",   "edtCusPhone",   "edtCusMan",  "edtDBillCode",  "edtFPCode",
            "edtMoneyType", "btnMoneyType",  "edtShType",  "btnShType",     "edtCarNo",
            "btnCarNo",     "edtWLMoney",    "edtYHMoney", "edtGetedMoney", "edtJK",
            "edtSn",        "chkKeyboard",   "strGrid",    "btnSave"};
        QCOMPARE(visited.mid(0, expected.size()), expected);
    }

    // Codes, numbers, dates and barcodes are typed with the input method off ("SN2024A001" would
    // arrive as "SNY024啊"); names and notes keep it.
    void latinFieldsSwitchTheInputMethodOff()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareAdd());
        bill.show();
        for (const char *name : {"edtSn", "edtWLMoney", "edtYHMoney", "edtGetedMoney", "edtJK",
                                 "edtDBillCode", "edtFPCode"}) {
            bill.field(name)->setFocus();
            QVERIFY2(!bill.field(name)->testAttribute(Qt::WA_InputMethodEnabled), name);
        }
        QVERIFY(!bill.dateEdit()->testAttribute(Qt::WA_InputMethodEnabled));
        for (const char *name : {"edtCusAddr", "edtBillNote", "edtMoneyType"})
            QVERIFY2(bill.field(name)->testAttribute(Qt::WA_InputMethodEnabled), name);
        // The code cell of the grid too (codes and pinyin initials), not the note cell.
        bill.grid()->editCell(0, BillLinesGrid::ColSpCode);
        const QList<QLineEdit *> editors = bill.grid()->viewport()->findChildren<QLineEdit *>();
        QCOMPARE(editors.size(), 1);
        QLineEdit *editor = editors.first();
        QVERIFY(!editor->testAttribute(Qt::WA_InputMethodEnabled));
    }

    // The keys follow the buttons: a saved note's Ctrl+S saves nothing more, Ctrl+N starts the
    // next note only once New is on.
    void shortcutsFollowTheButtons()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        bill.show();
        bill.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bill));
        bill.field("edtBillNote")->setFocus();
        QVERIFY(bill.saveButton()->toolTip().contains(QStringLiteral("Ctrl+S")));
        fx->prompter.answers.enqueue(false); // not audited now
        QTest::keyClick(bill.field("edtBillNote"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!bill.billCode().isEmpty());
        QVERIFY(!bill.saveButton()->isEnabled());
        const int messages = fx->prompter.texts().size();
        QTest::keyClick(bill.field("edtBillNote"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fx->prompter.texts().size(), messages);
        QCOMPARE(dm->exec("SELECT COUNT(*) FROM BUSBILL").next(), true);
        QVERIFY(bill.newButton()->isEnabled());
        QTest::keyClick(bill.field("edtBillNote"), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(bill.billCode().isEmpty());
        QVERIFY(bill.saveButton()->isEnabled());
    }

    // The service refuses what the window can no longer send: a note without a stored customer.
    void noteNeedsAStoredCustomer()
    {
        TfrmSXCHBill bill(*dm, fx->prompter, false);
        writeNote(bill, "0");
        dm->exec("DELETE FROM ZLCUSTOM WHERE CUSCODE='C1'");
        bill.saveButton()->click();
        QVERIFY(fx->prompter.texts().contains(QStringLiteral("保存失败：") +
                                              DeliveryBillService::UnknownCustomer));
        QVERIFY(!fx->prompter.texts().contains(QStringLiteral("保存失败")));
        QSqlQuery q = dm->exec("SELECT COUNT(*) FROM BUSBILL");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included because
// a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSXCHBillWindow)
#include "tst_sxchbill.moc"
