/*
 * Drives the delivery-note list (TfrmSXCH) and the receipt list (TfrmSXSK) through their commands
 * and checks the message shown, the rows listed and the state stored. Notes and receipts go in
 * through the builder helpers, a command runs on the selected row, and note() reads the outcome
 * back from BUSBILL and SKFKBILL. The scripted prompter records the messages and takes its replies
 * from a queue: a queued answer serves one question, and with an empty queue the reply is no. A
 * test therefore queues true just before the command it wants carried out. init() and cleanup()
 * give each test function its own fixture and data module.
 */
#include "AppFixture.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "DeliveryBillService.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TestDecimal.h"
#include "TfrmSXCH.h"
#include "TfrmSXSK.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>

namespace {
using Kind = Prompter::MessageKind;

// What the database holds for one delivery note, together with the receipts that point to it. The
// defaults stand for a note that was not found.
struct Note
{
    bool isSh = false;
    bool isOver = false;
    Decimal geted;
    int receipts = 0;
    QString receiptNote;
    QDate receiptDate;
    bool exists = false;
};
} // namespace

class TestDocumentLists5 : public QObject
{
    Q_OBJECT

private:
    // Declared before dm because dm is built on the fixture's session and settings; members are
    // destroyed in reverse order, so dm goes first here too.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    // Read once when the test object is built, so notes, receipts and search ranges within a run
    // share the same dates.
    const QDate today = QDate::currentDate();
    const QDate firstOfMonth = QDate(today.year(), today.month(), 1);

    // A note of 客户甲 with one line of `ys` and `geted` taken at entry; audited from the list
    // (the money taken becomes an audited receipt of the note's date) and settled as asked.
    QString addBill(const QDate &date, const char *ys, const char *geted, bool isSh = false,
                    bool isOver = false, const QString &man = "李四")
    {
        TestDataBuilder::NoteDraft n = TestDataBuilder(*dm).note();
        n.date(date).customer("C01", "客户甲").handler(man).amount(ys).received(geted);
        // isOver takes precedence: a settled draft is made by settled() alone, whatever isSh says.
        // With neither flag the note stays pending.
        if (isOver)
            n.settled();
        else if (isSh)
            n.audited();
        return n.add();
    }
    // A pending receipt of 客户甲 dated today.
    QString addReceipt(const QString &bill, const char *amount, const QDate &date = {})
    {
        // An omitted date arrives as a null QDate, which is not valid, so the receipt falls back
        // to today.
        return TestDataBuilder(*dm)
            .receipt(bill)
            .customer("C01", "客户甲")
            .amount(amount)
            .date(date.isValid() ? date : today)
            .add();
    }
    // Queries the tables directly instead of a list model, so the checks see what was stored and
    // not what a window still shows. An unknown code returns the defaults, where isSh and isOver
    // are false as well; only exists tells a missing note from a pending one.
    Note note(const QString &code)
    {
        Note n;
        QSqlQuery q =
            dm->exec("SELECT ISSH, ISOVER, GETEDMONEY FROM BUSBILL WHERE BILLCODE=?", {code});
        if (!q.next())
            return n;
        n.exists = true;
        n.isSh = q.value(0).toBool();
        n.isOver = q.value(1).toBool();
        n.geted = dec(q.value(2));
        QSqlQuery r = dm->exec("SELECT BILLNOTE, DDATE FROM SKFKBILL WHERE BUSBILLCODE=?", {code});
        // The count covers all receipts of the note, but text and date are overwritten row by row
        // and the query has no ordering. They are meaningful only when receipts is 1.
        while (r.next()) {
            ++n.receipts;
            n.receiptNote = r.value(0).toString();
            n.receiptDate = r.value(1).toDate();
        }
        return n;
    }
    // Counts the note's rows in BUSBILL_2. -1 means the query returned no row, which keeps a
    // failed query apart from a note with 0 lines.
    int lines(const QString &code)
    {
        QSqlQuery q = dm->exec("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE=?", {code});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Keeps the row order of the model, so a comparison with an expected list checks the sorting
    // as well as the content.
    static QStringList codes(const RecordSetModel &m)
    {
        QStringList c;
        for (int r = 0; r < m.rowCount(); ++r)
            c << m.text(r, "BILLCODE");
        return c;
    }
    // Works for both list windows, as it needs only model() and grid(). When the code is not
    // listed, QVERIFY2 records the failure and returns from this helper only; the calling test
    // goes on.
    template <class List> static void select(List &list, const QString &code)
    {
        const int row = list.model()->findRow("BILLCODE", code);
        QVERIFY2(row >= 0, qPrintable(code));
        list.grid()->setCurrentRow(row);
    }
    // Text colour of the row's first cell. A row without a colour of its own yields an invalid
    // QColor, which equals QColor(); settled notes are checked that way.
    static QColor colour(TfrmSXCH &list, const QString &code)
    {
        const int row = list.model()->findRow("BILLCODE", code);
        return list.model()->data(list.model()->index(row, 0), Qt::ForegroundRole).value<QColor>();
    }
    // Needs at least one recorded message. A command that says nothing leaves the message of an
    // earlier command here.
    ScriptedPrompter::Message last() const { return fx->prompter.messages.last(); }

private Q_SLOTS:
    // Qt Test runs this before each test function. The user name is set before the data module is
    // created from the same session.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->session.CurrentUserName = "张三";
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        // Drops whatever start-up reported, so that messages.first() in a test is a message of
        // that test.
        fx->prompter.clear();
    }
    void cleanup()
    {
        // The data module was constructed on the fixture's session and settings, so it has to go
        // first.
        dm.reset();
        fx.reset();
    }

    // Pending → audited → settled → pending → deleted, with the refusals in between, and the
    // row's colour following the state.
    void lifeCycleThroughCommands()
    {
        // Dated the first of the month, not today, so that the receipt made by the audit can be
        // seen to take the note's date.
        const QString xs1 = addBill(firstOfMonth, "100", "50");
        TfrmSXCH list(*dm, fx->prompter);
        // Showing the window loads the rows. Tests that never show it call RefreshRecord()
        // instead.
        list.show();
        QCOMPARE(codes(*list.model()), QStringList{xs1});
        select(list, xs1);
        QCOMPARE(list.detailModel()->rowCount(), 1);
        QCOMPARE(colour(list, xs1), QColor(Qt::red));

        // No answer is queued: auditing a single note does not depend on a confirmation.
        list.ConfirRecord();
        QCOMPARE(last().text, QString("审核成功"));
        Note n = note(xs1);
        QVERIFY(n.isSh && !n.isOver);
        QCOMPARE(n.receipts, 1);
        QCOMPARE(n.receiptNote, DeliveryBillService::ListReceiptNote);
        QCOMPARE(n.receiptDate, firstOfMonth);
        // Orange marks audited but unsettled, between the red of a pending note and the default
        // colour of a settled one.
        QCOMPARE(colour(list, xs1), QColor(0xFF, 0x80, 0x00));

        list.ConfirRecord();
        QCOMPARE(last().text, QString("单据已经处于审核状态，不需执行此操作。"));
        list.DelRecord();
        QCOMPARE(last().kind, Kind::Warning);
        QCOMPARE(last().text, QString("单据已审核不能删除，请点击去审后再删除。"));
        QVERIFY(note(xs1).exists);

        list.settleCurrent(); // "否": the question names the note and the amount written off
        QCOMPARE(last().kind, Kind::Question);
        // The amount is 100 less the 50 received, so 50.00 is written off.
        QVERIFY2(last().text.contains(xs1) && last().text.contains("50.00 元"),
                 qPrintable(last().text));
        QVERIFY(!note(xs1).isOver);
        fx->prompter.answers.enqueue(true);
        list.settleCurrent();
        QCOMPARE(last().text, QString("结算成功。"));
        n = note(xs1);
        QVERIFY(n.isSh && n.isOver);
        // The write-off counts as received: 50 taken at entry + 50 written off = 100.
        QCOMPARE(n.geted, dec("100"));
        QCOMPARE(colour(list, xs1), QColor());
        list.settleCurrent();
        QCOMPARE(last().text, QString("当前单据已经结算，不需要再执行此操作。"));

        addReceipt(xs1, "10");
        // The audit's receipt of 50, the write-off of 50 and the new receipt of 10 would go.
        list.CancelRecord();
        // The pending receipt is counted too, although its 10 never entered the note's received
        // total: 50 + 50 + 10 = 110.00, while that total is still 100 below.
        QCOMPARE(last().text, QString("去审将删除该单据的 3 张收款单，共 110.00 元，是否继续？"));
        QVERIFY(note(xs1).isSh);
        fx->prompter.answers.enqueue(true);
        list.CancelRecord();
        QCOMPARE(last().text, QString("去审成功。"));
        n = note(xs1);
        // Unauditing a settled note clears both flags in one step; it need not be unsettled first.
        QVERIFY(!n.isSh && !n.isOver);
        QCOMPARE(n.geted, dec("100")); // the received total stays
        QCOMPARE(n.receipts, 0);       // every receipt of the note goes
        list.CancelRecord();
        QCOMPARE(last().text, QString("单据已经处于未审核状态，不需执行此操作。"));
        list.settleCurrent();
        QCOMPARE(last().text, QString("当前单据未审核，请审核后再结算。"));

        list.DelRecord(); // the question is answered "否"
        QVERIFY(note(xs1).exists);
        fx->prompter.answers.enqueue(true);
        list.DelRecord();
        QVERIFY(!note(xs1).exists);
        // Deleting the note also removes its lines from BUSBILL_2, and the list and its detail
        // grid empty without a refresh by the test.
        QCOMPARE(lines(xs1), 0);
        QVERIFY(list.model()->isEmpty());
        QCOMPARE(list.detailModel()->rowCount(), 0);
    }

    // Decimals changed in 系统设置 reach a list that is already open, from its next query on.
    void changedDecimalsReachOpenLists()
    {
        const QString xs1 = addBill(firstOfMonth, "100", "50");
        TfrmSXCH list(*dm, fx->prompter);
        list.RefreshRecord();
        const RecordSetModel &m = *list.model();
        const int row = m.findRow(QStringLiteral("BILLCODE"), xs1);
        const int col = m.fieldIndex(QStringLiteral("GETEDMONEY"));
        QCOMPARE(m.displayText(row, col), QStringLiteral("50.00"));
        // Changes the format in the session only. The open list picks it up when RefreshRecord()
        // runs its query again; row and col stay valid because the single note is still the only
        // row.
        fx->session.MoneySet = QStringLiteral("0.000");
        list.RefreshRecord();
        QCOMPARE(list.model()->displayText(row, col), QStringLiteral("50.000"));
    }

    // Commands on an empty list say so; entry commands need their window.
    void emptyListAndHooks()
    {
        TfrmSXCH list(*dm, fx->prompter);
        list.RefreshRecord();
        // Pairs of command and expected refusal, held as member pointers so that one loop runs
        // them all on the same empty window.
        const QList<std::pair<void (TfrmSXCH::*)(), QString>> cases = {
            {&TfrmSXCH::ConfirRecord, "当前没有销售送货单据。"},
            {&TfrmSXCH::CancelRecord, "当前没有销售送货单据。"},
            {&TfrmSXCH::EditRecord, "当前没有记录。"},
            {&TfrmSXCH::DelRecord, "当前没有记录。"},
            {&TfrmSXCH::PrintRecord, "没有数据可打印。"},
            {&TfrmSXCH::receiptForBill, "当前没有货单据记录。"},
            {&TfrmSXCH::viewReceipts, "当前没有货单据记录。"},
            {&TfrmSXCH::settleCurrent, "当前没有货单据记录。"},
        };
        for (const auto &[command, text] : cases) {
            (list.*command)();
            QCOMPARE(last().text, text);
        }
        QCOMPARE(fx->prompter.messages.first().kind, Kind::Info);

        // Adding, editing and viewing stay disabled until setEntryWindow() supplies the callback
        // that opens the entry window.
        for (const char *name : {"btnAdd", "btnMod", "btnView"})
            QVERIFY(!list.toolButton(name)->isEnabled());
        QStringList opened;
        QString added;
        // Stands in for the entry window: it logs code and operation, and for otAdd stores a note
        // while the command is still running. AddRecord() must therefore query again after the
        // callback returns for the new note to appear.
        list.setEntryWindow([&](const QString &code, TOpType op) {
            opened << QString("%1:%2").arg(code).arg(int(op));
            if (op == otAdd)
                added = addBill(today, "10", "0");
        });
        QVERIFY(list.toolButton("btnAdd")->isEnabled());
        list.AddRecord();
        QCOMPARE(codes(*list.model()), QStringList{added}); // shown at once
        select(list, added);
        list.EditRecord();
        list.ViewRecord();
        // Adding passes an empty code with operation 0; editing and viewing pass the selected code
        // with 1 and 2.
        QCOMPARE(opened, (QStringList{":0", added + ":1", added + ":2"}));

        list.ConfirRecord();
        list.EditRecord();
        QCOMPARE(last().text, QString("已审核的单据不能修改，请点击去审后再修改。"));
        // The refused edit did not reach the callback, so the count is still 3.
        QCOMPARE(opened.size(), 3);
    }

    // "为当前送货单收款" proposes what is still outstanding and only for audited unsettled notes.
    void receiptForBill()
    {
        const QString xs1 = addBill(today, "100", "30");
        const QString xs2 = addBill(today, "100", "100", true, true);
        TfrmSXCH list(*dm, fx->prompter);
        QVERIFY(!list.findChild<QAction *>("mmReceipt")->isEnabled());
        QStringList asked;
        // Records the arguments as one string: note code, customer as code and name joined by ")",
        // and the proposed amount as formatted text.
        list.setReceiptWindow(
            [&](const QString &bill, const QString &customer, const QString &amount) {
                asked << bill + "|" + customer + "|" + amount;
            });
        QVERIFY(list.findChild<QAction *>("mmReceipt")->isEnabled());
        list.RefreshRecord();
        select(list, xs1);
        list.receiptForBill();
        QCOMPARE(last().text, QString("当前单据未审核，请审核后再做收款。"));
        list.ConfirRecord();
        list.receiptForBill();
        // 100 less the 30 taken at entry leaves 70.00. The refused call before the audit left no
        // entry.
        QCOMPARE(asked, QStringList{xs1 + "|C01)客户甲|70.00"});
        // Another desk received money on the note after this list was loaded: the proposal is
        // what is outstanding now, not what the list row says.
        dm->exec("UPDATE BUSBILL SET GETEDMONEY=90 WHERE BILLCODE=?", {xs1});
        select(list, xs1);
        list.receiptForBill();
        QCOMPARE(asked.last(), xs1 + "|C01)客户甲|10.00");
        // Removes the second proposal, so that a size of 1 below proves the settled note did not
        // open the receipt window.
        asked.removeLast();
        select(list, xs2);
        list.receiptForBill();
        QCOMPARE(last().text, QString("当前单据已结算完成，不需要作收款处理了。"));
        QCOMPARE(asked.size(), 1);
    }

    // The current month by default; settled and unsettled read from their own buttons;
    // a field searched anywhere in its text.
    void filters()
    {
        const QString xs1 = addBill(firstOfMonth, "100", "100", true, true, "张三丰");
        // More is received than the note's 100, yet it is not settled. It must appear under
        // rbNotOver, which shows that the filter does not compare amounts.
        const QString xs2 = addBill(today, "100", "120", true, false, "李四");
        const QString xs3 = addBill(today, "100", "0", false, false, "小张");
        // One day before the current month, so the default list must leave it out. The searches
        // below do cover its date; there its handler 李四 or its audited state excludes it.
        addBill(firstOfMonth.addDays(-1), "100", "100", true, true);
        TfrmSXCH list(*dm, fx->prompter);
        list.show();
        QCOMPARE(codes(*list.model()), (QStringList{xs3, xs2, xs1}));

        list.findChild<QRadioButton *>("rbOver")->click();
        QCOMPARE(codes(*list.model()), QStringList{xs1});
        list.findChild<QRadioButton *>("rbNotOver")->click();
        // The pending xs3 is missing: this button lists audited notes that are not settled, not
        // simply all unsettled ones.
        QCOMPARE(codes(*list.model()), QStringList{xs2});
        list.findChild<QRadioButton *>("rbAll")->click();
        QCOMPARE(codes(*list.model()), (QStringList{xs3, xs2, xs1}));

        // With true the text may stand anywhere: 张 matches both 张三丰 and 小张. With false, as in the
        // next search, the whole field must match, and no handler is named just 张.
        list.SearchRecord(firstOfMonth.addMonths(-1).toString("yyyy-MM-dd"),
                          today.toString("yyyy-MM-dd"), "BILLMan", "张", true, bsAll);
        QCOMPARE(codes(*list.model()), (QStringList{xs3, xs1}));
        list.SearchRecord(firstOfMonth.addMonths(-1).toString("yyyy-MM-dd"),
                          today.toString("yyyy-MM-dd"), "BILLMan", "张", false, bsAll);
        QVERIFY(list.model()->isEmpty());
        // A field the window does not offer is no condition.
        list.SearchRecord(firstOfMonth.addMonths(-1).toString("yyyy-MM-dd"),
                          today.toString("yyyy-MM-dd"), "1=1 OR BILLMAN", "x", false, bsCancel);
        // With the field condition dropped, the dates and bsCancel still apply, and xs3 is the
        // only unaudited note.
        QCOMPARE(codes(*list.model()), QStringList{xs3});
    }

    // Each note of the page with the rules of the single command, in its own transaction.
    void batchAuditAndUnauditOfPage()
    {
        // Three starting points for one page: partly paid, fully paid, and already audited with
        // nothing received.
        const QString xs1 = addBill(today, "100", "20");
        const QString xs2 = addBill(today, "100", "100");
        const QString xs3 = addBill(today, "100", "0", true, false);
        TfrmSXCH list(*dm, fx->prompter);
        list.RefreshRecord();
        list.auditPage(); // "否"
        QVERIFY(!note(xs1).isSh);

        fx->prompter.answers.enqueue(true);
        list.auditPage();
        QCOMPARE(last().text, QString("批量审核成功。"));
        for (const QString &code : {xs1, xs2, xs3})
            QVERIFY(note(code).isSh);
        QCOMPARE(note(xs1).receipts, 1);
        // Fully paid at entry, so the audit itself settles it and settlePage() has nothing left to
        // do for it.
        QVERIFY(note(xs2).isOver);
        QCOMPARE(note(xs3).receipts, 0); // was audited before: untouched

        fx->prompter.answers.enqueue(true);
        list.settlePage();
        QCOMPARE(last().text, QString("单据结算成功。"));
        // The result message comes last, so the question is the one before it. Outstanding are 80
        // on xs1 and 100 on xs3, together 180.00 on 2 notes.
        QVERIFY2(fx->prompter.messages.at(fx->prompter.messages.size() - 2)
                     .text.contains("本次将结算 2 张单据，作为“结算核销”记入收款明细的未收金额共 "
                                    "180.00 元"),
                 qPrintable(fx->prompter.messages.at(fx->prompter.messages.size() - 2).text));
        QVERIFY(note(xs1).isOver && note(xs3).isOver);
        QCOMPARE(note(xs3).geted, dec("100"));

        fx->prompter.answers.enqueue(true);
        list.unauditPage();
        QCOMPARE(last().text, QString("批量去审成功。"));
        // One question for the page: the notes, and the receipts and money their unaudit deletes
        // (xs1: 20 taken and 80 written off; xs2: 100 taken; xs3: 100 written off).
        QCOMPARE(fx->prompter.messages.at(fx->prompter.messages.size() - 2).text,
                 QString("是否要将当前表格中的记录进行批量去审\n共 3 张单据，去审将删除它们的 4 "
                         "张收款单，共 300.00 元。"));
        for (const QString &code : {xs1, xs2, xs3}) {
            QVERIFY(!note(code).isSh && !note(code).isOver);
            QCOMPARE(note(code).receipts, 0);
        }
        QCOMPARE(colour(list, xs2), QColor(Qt::red));
    }

    // The write-off of a settle is listed with the receipts under its own kind; unauditing it
    // asks first, then takes the note back to unsettled.
    void writeOffUnauditAsks()
    {
        const QString xs1 = addBill(today, "100", "40", true);
        // Settles through the service, without a window or a question, and leaves a write-off
        // receipt of 100 - 40 = 60.
        DeliveryBillService(*dm).settle(xs1, QStringLiteral("张三"));
        TfrmSXSK list(*dm, fx->prompter);
        list.show();
        QSqlQuery q = dm->exec("SELECT BILLCODE FROM SKFKBILL WHERE BILLTYPE=?",
                               {DeliveryBillService::WriteOffType});
        QVERIFY(q.next());
        const QString writeOff = q.value(0).toString();
        select(list, writeOff);
        list.CancelRecord(); // "否"
        QCOMPARE(last().text, QString("该收款单是送货单 %1 结算时核销的未收金额 60.00 元。\n"
                                      "去审后该送货单将恢复为未结算，这笔金额重新计入应收款，"
                                      "是否继续？")
                                  .arg(xs1));
        QVERIFY(note(xs1).isOver);
        fx->prompter.answers.enqueue(true);
        list.CancelRecord();
        QCOMPARE(last().text, QString("去核成功"));
        QVERIFY(!note(xs1).isOver);
        // Taking back the 60 leaves the 40 received at entry.
        QCOMPARE(note(xs1).geted, dec("40"));
    }

    // Auditing and unauditing a receipt move its note's received total and settled flag.
    void receiptAuditChangesNote()
    {
        // Dated last month, so that the receipt its audit made for the 70 is not listed.
        const QString xs1 = addBill(firstOfMonth.addDays(-1), "100", "70", true, false);
        const QString sk1 = addReceipt(xs1, "30");
        // Points to a note code that has no BUSBILL row, for the refusal further down.
        const QString gone = addReceipt("XS.none", "5");
        addReceipt(xs1, "1", firstOfMonth.addDays(-1));
        TfrmSXSK list(*dm, fx->prompter);
        list.show();
        // The later receipt comes first, and the one dated last month falls outside the default
        // range.
        QCOMPARE(codes(*list.model()), (QStringList{gone, sk1}));
        QVERIFY(list.detailGrid()->isHidden());

        select(list, sk1);
        list.ConfirRecord();
        QCOMPARE(last().text, QString("审核成功"));
        Note n = note(xs1);
        // 70 + 30 reaches the note's 100, so auditing the receipt also settles the note.
        // Unauditing takes the 30 off again and clears the flag.
        QVERIFY(n.isOver);
        QCOMPARE(n.geted, dec("100"));
        list.DelRecord();
        QCOMPARE(last().text, QString("单据已审核不能删除，请点击去审后再删除。"));
        // An ordinary receipt is unaudited without a confirmation, unlike the write-off in
        // writeOffUnauditAsks().
        list.CancelRecord();
        QCOMPARE(last().text, QString("去核成功"));
        n = note(xs1);
        QVERIFY(!n.isOver);
        QCOMPARE(n.geted, dec("70"));
        list.CancelRecord();
        QCOMPARE(last().text, QString("单据已经处于去审状态，不需执行此操作。"));

        select(list, gone);
        list.ConfirRecord();
        QCOMPARE(last().kind, Kind::Info);
        QCOMPARE(last().text, QString("关联的送货单据已经不存在，审核失败。"));

        // Deletion asks first, and it is allowed because sk1 was unaudited above.
        fx->prompter.answers.enqueue(true);
        select(list, sk1);
        list.DelRecord();
        QCOMPARE(codes(*list.model()), QStringList{gone});
    }
};

// Supplies main() with the application object the windows need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDocumentLists5)
#include "tst_documentlists5.moc"
