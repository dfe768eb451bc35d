/*
 * Drives the receipt entry window through its real fields and buttons, then checks the prompts
 * shown, the state of the window and the rows in BUSBILL and SKFKBILL. Before a test runs, init()
 * builds a new application and data module holding customer C1, employee E1 and the open note N1,
 * with 100 receivable and 40 received, so 60 is still owed. Dialogs go to pick(), which plays the
 * user, while yes/no questions take answers from a queue that a test fills before the click that
 * asks. The later tests cover the neighbouring windows: note picker, receipt history, column
 * captions and price history.
 */
#include "AppFixture.h"
#include "BillLinesGrid.h"
#include "ButtonEdit.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TestDecimal.h"
#include "TfrmQueryPrice.h"
#include "TfrmSXCHBill.h"
#include "TfrmSXSKBill.h"
#include "TfrmSelectBill.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectEmp.h"
#include "TfrmViewSKDetail.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

namespace {
using Kind = Prompter::MessageKind;

} // namespace

// The dialog log and the takePrice switch are shared between pick() and the tests. init() resets
// them, so a test may change them freely without affecting the next one.
class TestReceiptWindow : public QObject
{
    Q_OBJECT

private:
    // dm is constructed from the session and settings in fx, so fx has to outlive it. The
    // declaration order gives that on destruction too, since members are destroyed in reverse.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    // The user's part of the pickers: each takes its first row; the price history its first
    // price, unless takePrice is off.
    QStringList opened;
    // Off stands for a user who looks at the price history and closes it without choosing.
    bool takePrice = true;
    // Grows with each price history that is opened. A test that opens it twice finds the rows of
    // both openings here until init() clears the list.
    QStringList listedPrices;
    // Answers a dialog by its concrete type and hands back its result. The three pickers are
    // loaded here before choosing; the price history is not, so its rows must already be there
    // when it arrives. A dialog of another type is logged by name and otherwise left alone.
    int pick(QDialog &dialog)
    {
        opened << dialog.objectName();
        if (auto *custom = qobject_cast<TfrmSelectCustom *>(&dialog)) {
            custom->load();
            custom->choose();
        } else if (auto *emp = qobject_cast<TfrmSelectEmp *>(&dialog)) {
            emp->load();
            emp->choose();
        } else if (auto *bill = qobject_cast<TfrmSelectBill *>(&dialog)) {
            bill->load();
            bill->choose(0);
        } else if (auto *history = qobject_cast<TfrmQueryPrice *>(&dialog)) {
            for (int r = 0; r < history->model()->rowCount(); ++r)
                listedPrices << history->model()->text(r, QStringLiteral("SPPRICE"));
            if (takePrice)
                history->choosePrice();
        }
        // A QDialog starts with result 0, which equals Rejected, so a picker in which nothing was
        // chosen reports itself as cancelled.
        return dialog.result();
    }
    // Fixed so that results built from the date can be compared literally, such as the receipt
    // code SK.20240305-00001.
    const QDate today = QDate(2024, 3, 5);

    // The two columns of a note that an audit changes: the amount received so far and whether the
    // note is settled.
    struct NoteState
    {
        Decimal geted;
        bool isOver = false;
    };
    // Reads the stored row on each call, so a test sees what the window really wrote. An unknown
    // code gives a default NoteState and no failure.
    NoteState note(const QString &code)
    {
        QSqlQuery q = dm->exec("SELECT GETEDMONEY, ISOVER FROM BUSBILL WHERE BILLCODE=?", {code});
        if (!q.next())
            return {};
        return {dec(q.value(0)), q.value(1).toBool()};
    }
    // Written directly: money received without its receipts, and codes of their own, keep the
    // numbering of the receipts this window makes plain.
    void addNote(const QString &code, const QString &cusCode, const QString &cusName, bool isSh,
                 bool isOver, const char *ys, const char *geted, const QDate &date)
    {
        // The bound values follow the placeholders, not the column list, because BILLTYPE, BILLMAN
        // and YHMONEY are literals. ys is bound twice, for BILLMONEY and YSMONEY, so what a note
        // still owes is ys minus geted: 100 - 40 = 60 for N1.
        dm->exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, BILLMAN, CUSCODE, CUSNAME, "
                 "BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH, ISOVER) "
                 "VALUES (?, '销售送货', ?, '李四', ?, ?, ?, '0', ?, ?, ?, ?)",
                 {code, date, cusCode, cusName, QString::fromLatin1(ys), QString::fromLatin1(ys),
                  QString::fromLatin1(geted), isSh, isOver});
    }
    // An operator whose permissions are every catalogue entry except the named controls of the
    // receipt window.
    void loginOperatorWithout(const QStringList &denied)
    {
        // Has to run before the window is constructed: saveFlows() checks FisSh right after
        // construction. CurrentUserName is left as init() set it; the user code and the loaded
        // permissions are what change.
        TestDataBuilder(*dm).user("u1").allowAllExcept(denied, 202).add();
        dm->session().CurrentUserCode = QStringLiteral("u1");
        dm->permissions().load(*dm, QStringLiteral("u1"));
    }
    // A new receipt for customer C1 paying the note N1 with the amount.
    void writeReceipt(TfrmSXSKBill &w, const QString &amount)
    {
        // QVERIFY and QCOMPARE return from the function they stand in. A failure here is recorded
        // and ends this helper, while the calling test carries on with its next line.
        QVERIFY(w.prepareAdd());
        QCOMPARE(w.handlerEdit()->lineEdit()->text(), QStringLiteral("张三"));
        QCOMPARE(w.field("edtMoney")->text(), QStringLiteral("0.00"));
        // The customer is picked before the note because the note picker lists notes by customer
        // name. With one customer and one open note in the data, taking the first row gives C1 and
        // N1.
        w.customerEdit()->button()->click();
        QCOMPARE(w.customerEdit()->lineEdit()->text(), QStringLiteral("C1)甲公司"));
        w.billEdit()->button()->click();
        QCOMPARE(w.billEdit()->lineEdit()->text(), QStringLiteral("N1"));
        // Set last, as plain text and without formatting, so callers can pass an empty string or
        // something like "1.2.3" to reach the amount checks.
        w.field("edtMoney")->setText(amount);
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
        // These formats decide the texts the tests compare: a stored 10 comes back in the window
        // as "10.00".
        s.PriceSet = s.CountSet = s.MoneySet = "0.00";
        // With 0 a save asks whether to audit. saveFlows() overrides it with 1 for the rows that
        // audit without asking.
        s.SaveAndSh = 0;
        // The callback captures this test object, which is fine because dm is gone after cleanup()
        // while the object lives on.
        dm->setToday([this] { return today; });
        TestDataBuilder data(*dm);
        data.customer("C1").name("甲公司").add();
        data.employee("E1").name("王五").add();
        // Audited but not settled, which is what the note picker requires before it offers a note.
        addNote("N1", "C1", "甲公司", true, false, "100", "40", today);
        // Start each test with empty logs, since several tests compare the complete list of
        // prompts.
        fx->prompter.clear();
        opened.clear();
        listedPrices.clear();
        takePrice = true;
        fx->prompter.anyDialog = [this](QDialog &dialog) { return pick(dialog); };
    }
    void cleanup()
    {
        // dm goes first because it was built on the session and settings that fx owns.
        dm.reset();
        fx.reset();
    }

    // Received equal to receivable settles the note; more than that leaves it open.
    void auditSettlesExactly_data()
    {
        // geted is the total on the note afterwards, the 40 already received plus the amount: 60
        // gives 100 and settles it, 70 gives 110, and 20 gives 60.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("geted");
        QTest::addColumn<bool>("isOver");
        QTest::newRow("exact") << "60"
                               << "100" << true;
        QTest::newRow("over-paid") << "70"
                                   << "110" << false;
        QTest::newRow("partial") << "20"
                                 << "60" << false;
    }
    void auditSettlesExactly()
    {
        QFETCH(QString, amount);
        QFETCH(QString, geted);
        QFETCH(bool, isOver);
        TfrmSXSKBill w(*dm, fx->prompter);
        writeReceipt(w, amount);
        QStringList texts;
        // The over-payment question comes before the audit question, so its answer has to be
        // queued first. Of the three rows, 70 is the one above the 60 still owed.
        if (dec(amount.toLatin1().constData()) > dec("60")) {
            fx->prompter.answers.enqueue(true); // the over-payment is meant
            texts << QStringLiteral("本次收款金额 %1 超过该送货单尚未收取的金额 60.00，"
                                    "确定要按此金额保存吗？")
                         .arg(dec(amount.toLatin1().constData()).format("0.00"));
        }
        // This yes is for the audit question, which all three rows reach.
        fx->prompter.answers.enqueue(true);
        w.saveButton()->click();
        texts << "单据信息已成功存入草稿，审核后单据正式生效，是否审核？"
              << "单据信息已审核入账成功。";
        // Comparing the whole list also proves the order of the prompts and that no further one
        // appeared.
        QCOMPARE(fx->prompter.texts(), texts);
        QCOMPARE(w.field("edtCode")->text(), QStringLiteral("SK.20240305-00001"));
        const NoteState n = note("N1");
        // Compared as Decimal values, so the number of decimals in the stored text does not
        // matter.
        QCOMPARE(n.geted, Decimal::fromText(geted));
        QCOMPARE(n.isOver, isOver);
        QSqlQuery r =
            dm->exec("SELECT ISSH, SHMAN, SKMAN, UNITCODE, UNITNAME, BILLMONEY, BILLTYPE, "
                     "OPERMAN FROM SKFKBILL");
        QVERIFY(r.next());
        QVERIFY(r.value(0).toBool());
        QCOMPARE(r.value(1).toString(), QStringLiteral("管理员"));
        QCOMPARE(r.value(2).toString(), QStringLiteral("张三"));
        QCOMPARE(r.value(3).toString(), QStringLiteral("C1"));
        QCOMPARE(r.value(4).toString(), QStringLiteral("甲公司"));
        QCOMPARE(Decimal::fromVariant(r.value(5)), Decimal::fromText(amount));
        QCOMPARE(r.value(6).toString(), QStringLiteral("销售收款"));
        QCOMPARE(r.value(7).toString(), QStringLiteral("管理员"));
        // An audited receipt is final: it can be neither saved nor audited again, and a new one is
        // the way on.
        QVERIFY(!w.auditButton()->isEnabled());
        QVERIFY(!w.saveButton()->isEnabled());
        QVERIFY(w.newButton()->isEnabled());
    }

    // Save flows: with SaveAndSh the receipt is audited at once when the operator may audit, and
    // stays a draft when not; without SaveAndSh a "否" leaves a draft.
    void saveFlows_data()
    {
        QTest::addColumn<int>("saveAndSh");
        QTest::addColumn<bool>("mayAudit");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("audited");
        // The queued answer is false and the receipt is still audited, which shows that no
        // question was asked in this mode.
        QTest::newRow("SaveAndSh, may audit")
            << 1 << true << false << QStringList{"单据信息已保存并审核入账成功。"} << true;
        QTest::newRow("SaveAndSh, may not audit")
            << 1 << false << false << QStringList{"单据已成功存入草稿。"} << false;
        QTest::newRow("ask, no")
            << 0 << true << false
            << QStringList{"单据信息已成功存入草稿，审核后单据正式生效，是否审核？"} << false;
        QTest::newRow("ask, may not audit")
            << 0 << false << false << QStringList{"单据已成功存入草稿。"} << false;
    }
    void saveFlows()
    {
        QFETCH(int, saveAndSh);
        QFETCH(bool, mayAudit);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        QFETCH(bool, audited);
        dm->session().SaveAndSh = saveAndSh;
        // Done before the window is created, so that it starts with the reduced permissions.
        if (!mayAudit)
            loginOperatorWithout({QStringLiteral("btnSh")});
        TfrmSXSKBill w(*dm, fx->prompter);
        QCOMPARE(w.FisSh, mayAudit);
        writeReceipt(w, "60");
        QCOMPARE(w.auditButton()->isEnabled(), mayAudit);
        fx->prompter.answers.enqueue(answer);
        w.saveButton()->click();
        QCOMPARE(fx->prompter.texts(), texts);
        // An audit adds the 60 to the 40 already received; a draft leaves the note untouched at
        // 40.
        QCOMPARE(note("N1").geted, audited ? dec("100") : dec("40"));
        // Holds for all four rows: a receipt counts as saved whether or not it was audited.
        QCOMPARE(w.FIfsave, true);
    }

    // Without a mouse: Tab runs through the fields, the customer and the note are picked from
    // their fields, composed text never lands in them, and Ctrl+S saves.
    void keyboardOnly()
    {
        TfrmSXSKBill w(*dm, fx->prompter);
        QVERIFY(w.prepareAdd());
        w.show();
        w.activateWindow();
        // QApplication::focusWidget() can be null while no window of the application has focus,
        // and the loop below uses it without checking.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *customer = w.customerEdit()->lineEdit();
        // Composed text arrives as an input method event and not as key presses, so a field that
        // merely ignores keys could still take it.
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("甲公司"));
        QApplication::sendEvent(customer, &committed);
        QCOMPARE(customer->text(), QString());
        w.handlerEdit()->lineEdit()->setFocus();
        QStringList visited;
        for (int i = 0; i < 6; ++i) {
            QWidget *focus = QApplication::focusWidget();
            // Inside compound widgets the focus can sit on an inner editor with a name starting
            // with qt_. Its parent's name is recorded then, so the list shows the form's own field
            // names.
            visited << (focus->objectName().startsWith("qt_") ? focus->parentWidget()->objectName()
                                                              : focus->objectName());
            if (focus == customer || focus == w.billEdit()->lineEdit())
                QTest::keyClick(focus, Qt::Key_Return); // opens the picker, stays in the field
            // The focus is looked up again because Return may have opened a picker since the
            // variable was set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The handler has two stops, field and button, while the customer and note fields have one
        // each. That is why Return in the field has to open their pickers.
        QCOMPARE(visited, QStringList({"edtSKMan", "btnSKMan", "edtCusName", "edtBusBillCode",
                                       "edtMoney", "edtNote"}));
        QCOMPARE(customer->text(), QStringLiteral("C1)甲公司"));
        QCOMPARE(w.billEdit()->lineEdit()->text(), QStringLiteral("N1"));
        w.field("edtMoney")->setText("60");
        fx->prompter.answers.enqueue(false); // saved, not audited now
        QTest::keyClick(w.field("edtNote"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w.field("edtCode")->text().isEmpty());
    }

    // The checks run in order and nothing is written before they pass.
    void checksStopTheSave_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        // clear names the field emptied after a complete receipt was entered; an empty name leaves
        // them all filled, so the row tests the amount. The 5 stays below the 60 owed, which keeps
        // the over-payment question out of these rows.
        QTest::newRow("no handler") << "edtSKMan"
                                    << "5"
                                    << "请选择经手人。";
        QTest::newRow("no customer") << "edtCusName"
                                     << "5"
                                     << "请选择客户。";
        QTest::newRow("no note") << "edtBusBillCode"
                                 << "5"
                                 << "请选择需要收款的送货单。";
        QTest::newRow("no amount") << ""
                                   << ""
                                   << "请输入本次收款金额。";
        QTest::newRow("zero") << ""
                              << "0.00"
                              << "请正确输入本次收款金额，不能等于0";
        QTest::newRow("not a number") << ""
                                      << "1.2.3"
                                      << "“1.2.3”不是有效的金额。";
    }
    void checksStopTheSave()
    {
        QFETCH(QString, clear);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        TfrmSXSKBill w(*dm, fx->prompter);
        writeReceipt(w, amount);
        if (!clear.isEmpty())
            w.field(clear.toLatin1().constData())->clear();
        // The picker that a missing handler or customer opens picks nothing here.
        dm->exec("DELETE FROM ZLEMPLOYEE");
        // Drops what writing the receipt may have logged, so that the first text belongs to the
        // save.
        fx->prompter.clear();
        w.saveButton()->click();
        QVERIFY(!fx->prompter.texts().isEmpty());
        // Just the first prompt is compared, because a picker opened after the message may add its
        // own.
        QCOMPARE(fx->prompter.texts().first(), message);
        QSqlQuery q = dm->exec("SELECT COUNT(*) FROM SKFKBILL");
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
        // The button stays usable so the user can fill in what was missing and save again.
        QVERIFY(w.saveButton()->isEnabled());
    }

    // More than the note still owes (60) is allowed, but asked once first: "否" writes nothing and
    // keeps the amount for correcting, as with a slip like 99999999.
    void overPaymentIsAskedFirst_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answer");
        // The limit itself: exactly the 60 owed is not over-payment, while 60.01 below is.
        QTest::newRow("what is owed") << "60" << false << false;
        QTest::newRow("typing slip") << "99999999" << true << false;
        QTest::newRow("meant") << "60.01" << true << true;
    }
    void overPaymentIsAskedFirst()
    {
        QFETCH(QString, amount);
        QFETCH(bool, asked);
        QFETCH(bool, answer);
        TfrmSXSKBill w(*dm, fx->prompter);
        writeReceipt(w, amount);
        fx->prompter.clear();
        // The single answer goes to whichever question comes first. For 60 that is the audit
        // question, so a draft is left; for the other two it is the over-payment question.
        fx->prompter.answers.enqueue(answer); // the audit question that follows gets 否
        w.saveButton()->click();
        const QString question =
            QStringLiteral(
                "本次收款金额 %1 超过该送货单尚未收取的金额 60.00，确定要按此金额保存吗？")
                .arg(Decimal::fromText(amount).format("0.00"));
        // Counted, not compared as a whole list, because the rows that save also show the audit
        // question.
        QCOMPARE(fx->prompter.texts().count(question), asked ? 1 : 0);
        // Saved when there was nothing to ask, or when the question was answered with yes.
        const bool saved = !asked || answer;
        QSqlQuery q = dm->exec("SELECT BILLMONEY FROM SKFKBILL");
        QCOMPARE(q.next(), saved);
        if (saved)
            QCOMPARE(Decimal::fromVariant(q.value(0)), Decimal::fromText(amount));
        QCOMPARE(w.saveButton()->isEnabled(), !saved);
        // The field keeps the text as typed: 60 does not turn into 60.00, whether or not the save
        // went through.
        QCOMPARE(w.field("edtMoney")->text(), amount);
    }

    // Closing a receipt with something typed asks first; an untouched one just closes.
    void closingAsksBeforeDiscarding()
    {
        const QString question =
            QStringLiteral("单据内容已修改但尚未保存，关闭后这些修改将丢失。确定要关闭吗？");
        {
            // prepareAdd() fills in the default handler and the amount 0.00, and those values must
            // not count as something typed.
            TfrmSXSKBill w(*dm, fx->prompter);
            QVERIFY(w.prepareAdd());
            w.show();
            w.findChild<QPushButton *>("btnClose")->click();
            QVERIFY(!w.isVisible());
            QVERIFY(fx->prompter.texts().isEmpty());
        }
        TfrmSXSKBill w(*dm, fx->prompter);
        writeReceipt(w, "25");
        w.show();
        w.findChild<QPushButton *>("btnClose")->click(); // 否: the receipt stays
        QVERIFY(w.isVisible());
        QCOMPARE(fx->prompter.texts(), QStringList{question});
        QCOMPARE(w.field("edtMoney")->text(), QStringLiteral("25"));
        fx->prompter.answers.enqueue(true);
        // This attempt goes through close() and not the button. With a yes queued, the window has
        // to go.
        w.close();
        QVERIFY(!w.isVisible());
    }

    // The audit button is enabled on a receipt that was not saved, so the click itself has to
    // refuse. The received amount stays at 40 and does not become 50.
    void auditBeforeSaveIsRefused()
    {
        TfrmSXSKBill w(*dm, fx->prompter);
        writeReceipt(w, "10");
        w.auditButton()->click();
        QCOMPARE(fx->prompter.texts(), QStringList{"单据未保存，不能执行审核过程。"});
        QCOMPARE(note("N1").geted, dec("40"));
    }

    // The note was deleted between saving and auditing: the window says so and closes; the
    // receipt stays a draft.
    void auditOfReceiptWhoseNoteIsGone()
    {
        TfrmSXSKBill w(*dm, fx->prompter);
        writeReceipt(w, "10");
        // Declining the audit leaves a saved draft, the state needed before the note is deleted.
        fx->prompter.answers.enqueue(false);
        w.saveButton()->click();
        dm->exec("DELETE FROM BUSBILL WHERE BILLCODE='N1'");
        fx->prompter.clear();
        w.auditButton()->click();
        QCOMPARE(fx->prompter.texts(), QStringList({"找不到相关联的送货单，本次审核失败。",
                                                    "审核失败，请关闭窗口重试。"}));
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // The receipt must not be marked as audited when there was no note to credit its amount
        // to.
        QSqlQuery q = dm->exec("SELECT ISSH FROM SKFKBILL");
        QVERIFY(q.next());
        QVERIFY(!q.value(0).toBool());
    }

    // From "为当前送货单收款": the note's values stay when the window clears, the handler must be
    // chosen, and the window closes after its save.
    void prefilledFromNoteList()
    {
        TfrmSXSKBill w(*dm, fx->prompter);
        // Called before prepareAdd(), which would otherwise start the window with empty fields.
        w.prefill("N1", "C1)甲公司", "60.00");
        QVERIFY(w.prepareAdd());
        QCOMPARE(w.billEdit()->lineEdit()->text(), QStringLiteral("N1"));
        QCOMPARE(w.customerEdit()->lineEdit()->text(), QStringLiteral("C1)甲公司"));
        QCOMPARE(w.field("edtMoney")->text(), QStringLiteral("60.00"));
        // Blank although the session has a default handler, unlike a receipt started without a
        // prefill, where writeReceipt() finds that name filled in.
        QCOMPARE(w.handlerEdit()->lineEdit()->text(), QString());
        w.show();
        fx->prompter.answers.enqueue(true);
        w.saveButton()->click();
        // Just the employee picker was opened, since customer and note were already filled. It
        // supplies the handler, and the test clicks save a second time to finish.
        QCOMPARE(opened, QStringList{"TfrmSelectEmp"});
        QCOMPARE(w.handlerEdit()->lineEdit()->text(), QStringLiteral("王五"));
        fx->prompter.clear();
        fx->prompter.answers.enqueue(true);
        w.saveButton()->click();
        QCOMPARE(fx->prompter.texts().last(), QStringLiteral("单据信息已审核入账成功。"));
        QVERIFY(!w.isVisible());
        // The prefilled 60 plus the 40 already received reaches the 100 receivable, so the note is
        // settled as well.
        QCOMPARE(note("N1").geted, dec("100"));
        QVERIFY(note("N1").isOver);
    }

    // Changing a draft keeps its code and input time; viewing locks every field.
    void editAndView()
    {
        // Declared outside the block because the first window is destroyed there, and the code is
        // what the later windows open the receipt by.
        QString code;
        {
            TfrmSXSKBill w(*dm, fx->prompter);
            writeReceipt(w, "10");
            fx->prompter.answers.enqueue(false);
            w.saveButton()->click();
            code = w.field("edtCode")->text();
        }
        TfrmSXSKBill edit(*dm, fx->prompter);
        QVERIFY(edit.prepareEdit(code));
        QCOMPARE(edit.windowTitle(), QStringLiteral("编辑收款单"));
        QCOMPARE(edit.field("edtMoney")->text(), QStringLiteral("10.00"));
        QVERIFY(!edit.newButton()->isEnabled());
        edit.field("edtMoney")->setText("15");
        fx->prompter.clear();
        fx->prompter.answers.enqueue(false);
        edit.saveButton()->click();
        QSqlQuery q = dm->exec("SELECT BILLMONEY, BILLCODE FROM SKFKBILL");
        QVERIFY(q.next());
        QCOMPARE(Decimal::fromVariant(q.value(0)), dec("15"));
        QCOMPARE(q.value(1).toString(), code);
        // A second row would mean that the edit had inserted a new receipt and not updated the old
        // one.
        QVERIFY(!q.next());

        TfrmSXSKBill view(*dm, fx->prompter);
        // A failed prepareView() leaves the window usable: the next line opens an existing receipt
        // in the same object.
        QVERIFY(!view.prepareView("SK.missing"));
        QVERIFY(view.prepareView(code));
        QCOMPARE(view.windowTitle(), QStringLiteral("查看收款单"));
        QVERIFY(!view.saveButton()->isEnabled());
        QVERIFY(!view.auditButton()->isEnabled());
        QVERIFY(!view.field("edtMoney")->isEnabled());

        // The list opens the window modally through the prompter, and not for a missing receipt.
        TfrmSXSKBill shown(*dm, fx->prompter);
        fx->prompter.clear();
        QString title;
        // The title is read while the dialog is being run. The handler is not used up by the
        // missing code, so it is still queued for the second ViewRecord() call.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            title = dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        shown.ViewRecord("SK.missing");
        QCOMPARE(fx->prompter.dialogsRun, 0);
        shown.ViewRecord(code);
        QCOMPARE(fx->prompter.dialogsRun, 1);
        QCOMPARE(title, QStringLiteral("查看收款单"));
    }

    // Another desk changed the receipt while this window had it open: saving the window's copy
    // would silently undo that change, so the save is refused and the other desk's change stays.
    void editOfReceiptChangedMeanwhile()
    {
        QString code;
        {
            TfrmSXSKBill w(*dm, fx->prompter);
            writeReceipt(w, "10");
            fx->prompter.answers.enqueue(false);
            w.saveButton()->click();
            code = w.field("edtCode")->text();
        }
        TfrmSXSKBill edit(*dm, fx->prompter);
        QVERIFY(edit.prepareEdit(code));
        // Written after prepareEdit() has read the row, so the window now holds the old amount 10
        // while the table holds 20.
        dm->exec("UPDATE SKFKBILL SET BILLMONEY=20, BILLNOTE='desk2' WHERE BILLCODE=?", {code});
        edit.field("edtMoney")->setText("15");
        fx->prompter.clear();
        edit.saveButton()->click();
        // The join prints the prompts that did appear if the expected one is absent.
        QVERIFY2(fx->prompter.texts().contains(
                     QStringLiteral("保存失败：该收款单已被其他操作员修改，本次修改没有保存。")),
                 qPrintable(fx->prompter.texts().join('|')));
        QSqlQuery q = dm->exec("SELECT BILLMONEY, BILLNOTE FROM SKFKBILL WHERE BILLCODE=?", {code});
        QVERIFY(q.next());
        // Both columns are checked, because writing back the window's copy would undo the remark
        // as well as the amount.
        QCOMPARE(dec(q.value(0)), dec("20"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("desk2"));

        // Opened again on the stored receipt, the change goes through.
        TfrmSXSKBill again(*dm, fx->prompter);
        // This window reads the row with 20 in it, so nothing has changed since it was opened and
        // the 15 is accepted.
        QVERIFY(again.prepareEdit(code));
        again.field("edtMoney")->setText("15");
        fx->prompter.clear();
        fx->prompter.answers.enqueue(false);
        again.saveButton()->click();
        QSqlQuery stored = dm->exec("SELECT BILLMONEY FROM SKFKBILL WHERE BILLCODE=?", {code});
        QVERIFY(stored.next());
        QCOMPARE(dec(stored.value(0)), dec("15"));
    }

    // Only audited, unsettled notes of exactly that customer name, also of a second customer of
    // the same name.
    void billPickerOffersOpenNotesOfTheName()
    {
        // C2 shares its name with C1, so N2 must be offered too. N3 is not audited, N4 is settled,
        // and N5 has a name that merely begins with the one searched for.
        TestDataBuilder(*dm).customer("C2").name("甲公司").add();
        addNote("N2", "C2", "甲公司", true, false, "50", "0", today);
        addNote("N3", "C1", "甲公司", false, false, "50", "0", today);
        addNote("N4", "C1", "甲公司", true, true, "50", "50", today);
        addNote("N5", "C3", "甲公司分店", true, false, "50", "0", today);
        // An apostrophe would end the string literal if the name were pasted into the SQL text as
        // it is. The search must find this note all the same.
        addNote("N6", "C4", "O'Brien", true, false, "50", "0", today);
        TfrmSelectBill picker(*dm, fx->prompter);
        picker.FstrCusName = "甲公司";
        picker.load();
        QStringList codes;
        for (int r = 0; r < picker.model()->rowCount(); ++r)
            codes << picker.model()->text(r, "BILLCODE");
        QCOMPARE(codes, QStringList({"N1", "N2"}));
        // NOGET is what the note still owes: 100 receivable less 40 received.
        QCOMPARE(picker.model()->text(0, "NOGET"), QStringLiteral("60"));
        QVERIFY(!picker.FisSelect);
        picker.FstrCusName = "O'Brien";
        picker.load();
        QCOMPARE(picker.model()->rowCount(), 1);
        picker.choose(0);
        QVERIFY(picker.FisSelect);
        QCOMPARE(picker.billCode(), QStringLiteral("N6"));
    }

    // N1 starts without receipts even though 40 counts as received, because addNote() writes that
    // amount directly.
    void receiptHistory()
    {
        TfrmViewSKDetail history(*dm, fx->prompter);
        history.FBusBillCode = "N1";
        history.load();
        QCOMPARE(history.model()->rowCount(), 0);
        const QLabel *empty = history.grid()->findChild<QLabel *>("lbEmpty");
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("暂无收款单记录"));
        // isHidden() and not isVisible(): the window was not shown, so isVisible() would be false
        // whatever the label's own state.
        QVERIFY(!empty->isHidden());
        // Audited or not, but only those of this note.
        TestDataBuilder data(*dm);
        data.receipt("N1").amount("20").audited().add();
        data.receipt("N1").amount("20").add();
        data.receipt("N9").amount("5").add();
        history.load();
        QCOMPARE(history.model()->rowCount(), 2);
        QVERIFY(empty->isHidden());
        // The builder was given "20"; the text displayed follows the two-decimal money format.
        QCOMPARE(history.model()->displayText(0, history.model()->fieldIndex("BILLMONEY")),
                 QStringLiteral("20.00"));
    }

    // Titles the user gave the list's columns replace the entry windows' captions; a list that is
    // not open leaves them as designed.
    void captionsFollowTheList()
    {
        // The models are declared before the grids that use them, so they are destroyed after
        // them.
        RecordSetModel bills, lines, receipts;
        DataGrid billGrid, lineGrid, receiptGrid;
        billGrid.setModel(&bills);
        lineGrid.setModel(&lines);
        receiptGrid.setModel(&receipts);
        TfrmSXCHBill note(*dm, fx->prompter, false);
        note.setCaptionGrids(&billGrid, &lineGrid);
        // Finds a caption through the label's buddy, the field it belongs to, so the lookup does
        // not depend on the caption text. Without a matching label it returns an empty string.
        const auto labelOf = [](QWidget &window, const QString &field) {
            for (QLabel *label : window.findChildren<QLabel *>()) {
                if (label->buddy() && label->buddy()->objectName() == field)
                    return label->text();
            }
            return QString();
        };
        QCOMPARE(labelOf(note, "edtCusName"), QStringLiteral("客户名称"));
        // A list without a selected note has no lines loaded: the entry grid still takes the
        // list's titles, so its captions do not change from one opening to the next.
        lineGrid.setColumns({{"SPDW", "计量单位"}});
        lines.setFieldTitle("SPNOTE", "备注说明");
        note.setCaptionGrids(&billGrid, &lineGrid);
        // Titles are taken from two places: this one from the grid's columns, the next from the
        // model's field title.
        QCOMPARE(note.grid()->headerText(BillLinesGrid::ColSpDw), QStringLiteral("计量单位"));
        QCOMPARE(note.grid()->headerText(BillLinesGrid::ColSpNote), QStringLiteral("备注说明"));
        QSqlQuery q1 = dm->exec("SELECT * FROM BUSBILL");
        bills.load(q1);
        bills.setFieldTitle("CUSNAME", "购货单位");
        bills.setFieldTitle("GETEDMONEY", "已收");
        QSqlQuery q2 = dm->exec("SELECT * FROM BUSBILL_2");
        lines.load(q2);
        lines.setFieldTitle("SPNAME", "品名");
        note.setCaptionGrids(&billGrid, &lineGrid);
        QCOMPARE(labelOf(note, "edtCusName"), QStringLiteral("购货单位"));
        // GETEDMONEY was given a title in the list, yet this field keeps its designed caption.
        QCOMPARE(labelOf(note, "edtGetedMoney"), QStringLiteral("收款金额"));
        QCOMPARE(note.grid()->headerText(BillLinesGrid::ColSpName), QStringLiteral("品名"));

        QSqlQuery q3 = dm->exec("SELECT * FROM SKFKBILL");
        receipts.load(q3);
        receipts.setFieldTitle("BILLMONEY", "实收金额");
        TfrmSXSKBill receipt(*dm, fx->prompter);
        receipt.setCaptionGrid(&receiptGrid);
        QCOMPARE(labelOf(receipt, "edtMoney"), QStringLiteral("实收金额"));
        // The remark column was given no title, so its label stays as designed while the amount
        // label changes.
        QCOMPARE(labelOf(receipt, "edtNote"), QStringLiteral("摘要说明"));
    }

    // The price history lists this product's prices to this customer in the period; a chosen
    // price becomes the line's price and the line is recalculated; closing without a choice
    // changes nothing.
    void priceHistory()
    {
        TestDataBuilder data(*dm);
        data.product("P1").name("商品").price("10").add();
        // A month before today, which is outside the period the price history starts with. It
        // turns up below once the start date is moved back.
        data.note().customer("C1").date(today.addMonths(-1)).line("P1", "1", "7").add();
        // A line for the note N1 written directly above.
        dm->exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPPRICE, SPQTY, SPMONEY) "
                 "VALUES ('N1', 1, 'P1', '8.5', '1', '8.5')");

        TfrmSXCHBill bill(*dm, fx->prompter, false);
        QVERIFY(bill.prepareAdd());
        bill.priceButton()->click();
        // The checks run in order: the customer is asked for first, then the product of the
        // current line.
        QCOMPARE(fx->prompter.texts(), QStringList{"请选择送货客户。"});
        qobject_cast<ButtonEdit *>(bill.field("edtCusName")->parentWidget())->button()->click();
        BillLinesGrid *g = bill.grid();
        // The price button works on the current line, so a row has to be selected before its
        // product can be checked.
        g->setCurrentCell(0, BillLinesGrid::ColSpPrice);
        fx->prompter.clear();
        bill.priceButton()->click();
        QCOMPARE(fx->prompter.texts(), QStringList{"请选择该行的商品信息。"});

        g->setCellText(0, BillLinesGrid::ColSpCode, "P1");
        g->setCellText(0, BillLinesGrid::ColSpPrice, "10.00");
        g->setCellText(0, BillLinesGrid::ColSpQty, "2");
        g->setCellText(0, BillLinesGrid::ColJk, "1");
        takePrice = false;
        bill.priceButton()->click();
        // Just the price from N1, dated today, is listed for the starting period.
        QCOMPARE(listedPrices, QStringList{"8.5"});
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpPrice), QStringLiteral("10.00"));
        takePrice = true;
        bill.priceButton()->click();
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpPrice), QStringLiteral("8.50"));
        // Recalculated from the chosen price: 8.50 times the quantity 2.
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpMoney), QStringLiteral("17.00"));

        // Another period through "查询"; an empty period has nothing to choose.
        TfrmQueryPrice history(*dm, fx->prompter);
        history.open("P1", "C1");
        QCOMPARE(history.model()->rowCount(), 1);
        // Two months back takes in the older note as well, hence two rows.
        history.fromEdit()->setDate(today.addMonths(-2));
        history.search();
        QCOMPARE(history.model()->rowCount(), 2);
        // A month without sales, to reach choosePrice() with an empty list. It must say so and
        // leave FstrPrice empty.
        history.fromEdit()->setDate(QDate(2000, 1, 1));
        history.toEdit()->setDate(QDate(2000, 1, 31));
        history.search();
        fx->prompter.clear();
        history.choosePrice();
        QCOMPARE(fx->prompter.texts(), QStringList{"没有数据可选择。"});
        QVERIFY(history.FstrPrice.isEmpty());
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestReceiptWindow)
#include "tst_sxskbill.moc"
