/*
 * Runs delivery notes and receipts through their services on a database and checks the stored
 * rows, the money kept on the note and the messages of refused commands. A note is saved, audited,
 * paid by receipts and settled through the services, after which the helpers read the tables
 * directly, so a check does not rest on the service that wrote the rows. The date is pinned
 * through Tdm, which makes document codes predictable. The tests on collisions, stale copies and
 * parallel audits open further named connections that play other workstations.
 */
#include "AppError.h"
#include "AppFixture.h"
#include "DeliveryBillService.h"
#include "DirectTransaction.h"
#include "DocumentListService.h"
#include "FirebirdConnection.h"
#include "ReceiptService.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TestDecimal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <thread>

namespace {
const QString Op = QStringLiteral("管理员");
// Kept apart from NoteDate so that a check can tell which date was used. Codes are built from this
// one, as in XS.20240305-00001, although the note itself is dated 1 March.
const QDate Today(2024, 3, 5);
const QDate NoteDate(2024, 3, 1);

// A note of one line whose amount is the receivable; `geted` is the money taken at entry.
DeliveryBill makeNote(Decimal ys, Decimal geted)
{
    // The code stays unset here because saveNew returns it. A test that wants to change the note
    // has to put that code into billCode first, or load the note.
    DeliveryBill b;
    b.dDate = NoteDate;
    b.billMan = QStringLiteral("张三");
    b.cusCode = QStringLiteral("C0001");
    b.cusName = QStringLiteral("甲公司");
    b.operMan = Op;
    DeliveryBillLine l;
    l.sh = 1;
    l.spCode = QStringLiteral("P0001");
    l.spName = QStringLiteral("螺丝");
    // Price, discounted price and amount are equal because quantity and rate are both 1, so the
    // line agrees with itself: 100 at rate 1 for 1 piece is 100.
    l.spPrice = l.jkPrice = l.spMoney = ys;
    l.spQty = l.jk = Decimal::fromInt(1);
    b.lines = {l};
    b.billMoney = b.ysMoney = ys;
    b.billQty = Decimal::fromInt(1);
    b.getedMoney = geted;
    return b;
}

Receipt makeReceipt(const QString &busBillCode, Decimal amount)
{
    // The customer is the one makeNote uses, so the receipt fits its note. The amount is not
    // checked here, which lets a test pass zero or a negative one and leave the refusal to the
    // service.
    Receipt r;
    r.dDate = Today;
    r.skMan = QStringLiteral("李四");
    r.unitCode = QStringLiteral("C0001");
    r.unitName = QStringLiteral("甲公司");
    r.busBillCode = busBillCode;
    r.billMoney = amount;
    r.operMan = Op;
    return r;
}

// What the tables say about one note. `receipts` counts its receipts whether audited or not, while
// `auditedReceipts` adds up the audited ones only, so the sum can be compared with `geted`, the
// figure kept on the note.
struct NoteState
{
    bool isSh = false;
    bool isOver = false;
    Decimal geted;
    int receipts = 0;
    Decimal auditedReceipts;
};
} // namespace

class TestBillServices : public QObject
{
    Q_OBJECT

private:
    // Declared in the order in which they depend on one another: dm is built from the fixture's
    // session and settings, and both services are built from dm.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<DeliveryBillService> bills;
    std::unique_ptr<ReceiptService> receipts;

    // Reads BUSBILL and SKFKBILL with plain queries instead of loading through the services, so an
    // error in a service's load cannot hide an error in its save.
    NoteState state(const QString &code)
    {
        NoteState s;
        QSqlQuery q =
            dm->exec("SELECT ISSH, ISOVER, GETEDMONEY FROM BUSBILL WHERE BILLCODE=?", {code});
        // For a note that does not exist the defaults come back and its receipts are not looked
        // at. The result then looks like a pending note without money, so a test that cares must
        // check existence by other means.
        if (!q.next())
            return s;
        s.isSh = q.value(0).toBool();
        s.isOver = q.value(1).toBool();
        s.geted = dec(q.value(2));
        QSqlQuery r = dm->exec("SELECT ISSH, BILLMONEY FROM SKFKBILL WHERE BUSBILLCODE=?", {code});
        while (r.next()) {
            ++s.receipts;
            if (r.value(0).toBool())
                s.auditedReceipts += dec(r.value(1));
        }
        return s;
    }
    // Gives the first column of the first row, or -1 when there is no row. COUNT and SUM always
    // return a row, and a SUM over nothing is NULL, which reads as 0.
    int count(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = dm->exec(sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Another workstation: a second connection to the same database in this process.
    QString openSecond(const QString &name)
    {
        // The caller must close the connection by the same name. The returned name goes to a
        // service's constructor or to QSqlDatabase::database.
        FirebirdConnection::open(name, dm->localParams().target());
        return name;
    }

private Q_SLOTS:
    // QtTest calls this before each test function and, for a table-driven test, before each data
    // row. Each row therefore starts with its own fixture, which is why the first note of a row
    // can be expected to be number 00001.
    void init()
    {
        // The amount rules are pure arithmetic and need no database.
        static const QByteArrayList pure = {"lineAmounts", "amountTypedBackwards", "totals"};
        if (pure.contains(QTest::currentTestFunction()))
            return;
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        // A failure here ends init, and the last text shown by the prompter is given as the
        // reason.
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        // Has to be in place before the first save, since the codes the tests expect contain this
        // date.
        dm->setToday([] { return Today; });
        bills = std::make_unique<DeliveryBillService>(*dm);
        receipts = std::make_unique<ReceiptService>(*dm);
    }
    void cleanup()
    {
        // Released in the reverse order of creation, because the services work on dm and dm on the
        // fixture. After a test without a database the pointers are null and the resets do
        // nothing.
        receipts.reset();
        bills.reset();
        dm.reset();
        fx.reset();
    }

    // A note entered by a user must name a stored customer, new or changed; a customer deleted
    // after the note was opened is caught by the save.
    void enteredNoteNeedsAStoredCustomer_data()
    {
        QTest::addColumn<QString>("cusCode");
        // An empty text means the save has to succeed; otherwise it is the exact message expected.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("stored") << "C0001" << QString();
        QTest::newRow("blank (composed text in the read-only field)")
            << "  " << DeliveryBillService::NoCustomer;
        QTest::newRow("not stored") << "C0002" << DeliveryBillService::UnknownCustomer;
    }
    void enteredNoteNeedsAStoredCustomer()
    {
        QFETCH(QString, cusCode);
        QFETCH(QString, refusal);
        // The only customer in the table. C0002 is left out on purpose for the row that names a
        // customer not stored.
        TestDataBuilder(*dm).customer("C0001").name("甲公司").add();
        DeliveryBill b = makeNote(dec("10"), Decimal());
        b.cusCode = cusCode;
        const DeliveryBill stored = makeNote(dec("10"), Decimal());
        // A valid note that the change below works on. It also counts in the total at the end: one
        // note when the entered one is refused, two when it is stored.
        const QString pending = bills->saveNew(stored, DeliveryBillService::SaveFrom::Entry);
        b.billCode = pending;
        // The same note goes through both ways of saving. It already carries the code of the
        // pending note, and the count of two in the accepted case shows that saveNew stores a
        // further note under a code of its own.
        for (bool isNew : {true, false}) {
            try {
                if (isNew)
                    bills->saveNew(b, DeliveryBillService::SaveFrom::Entry);
                else
                    bills->saveChange(b, DeliveryBillService::SaveFrom::Entry);
                QVERIFY2(refusal.isEmpty(), "stored without a customer");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), refusal);
            }
        }
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL"), refusal.isEmpty() ? 2 : 1);
        // After a refused change the pending note still names C0001, so the refusal came before
        // anything was replaced or was undone.
        QCOMPARE(bills->load(pending)->cusCode, refusal.isEmpty() ? cusCode : "C0001");
    }

    void lineAmounts_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("priceFormat");
        QTest::addColumn<QString>("jkPrice");
        QTest::addColumn<QString>("amount");
        // 10 at 0.8 is 8, and 3 of them make 24. Results are compared as text, so 8 must come out
        // as "8" and not "8.00", although the format has two decimals.
        QTest::newRow("20% off") << "10"
                                 << "0.8"
                                 << "3"
                                 << "0.00"
                                 << "8"
                                 << "24";
        // The amount uses the discounted price as shown, not the exact product.
        QTest::newRow("price rounded first") << "3.333"
                                             << "1"
                                             << "3"
                                             << "0.00"
                                             << "3.33"
                                             << "9.99";
        // 1.005 becomes 1.01, and 1000 pieces make 1010. The large quantity makes the rule
        // visible: rounding the half to the even digit would give 1.00 and an amount of 1000.
        QTest::newRow("half away from zero") << "1.005"
                                             << "1"
                                             << "1000"
                                             << "0.00"
                                             << "1.01"
                                             << "1010";
        // The format "0." shows no decimals, so 9.6 turns into 10 before it is multiplied by 2.
        QTest::newRow("whole prices") << "9.6"
                                      << "1"
                                      << "2"
                                      << "0."
                                      << "10"
                                      << "20";
        // Pricing takes a negative quantity and passes its sign on to the amount, while the price
        // stays positive. Saving a note with such a line is refused, as refusedValues shows.
        QTest::newRow("returned goods") << "10"
                                        << "0.8"
                                        << "-2"
                                        << "0.00"
                                        << "8"
                                        << "-16";
        // The price keeps its four decimals under "0.0000". The product 0.3333 × 0.5 = 0.16665 is
        // then rounded to 0.17 by the money format.
        QTest::newRow("amount rounded to money") << "0.3333"
                                                 << "1"
                                                 << "0.5"
                                                 << "0.0000"
                                                 << "0.3333"
                                                 << "0.17";
    }
    void lineAmounts()
    {
        QFETCH(QString, price);
        QFETCH(QString, rate);
        QFETCH(QString, qty);
        QFETCH(QString, priceFormat);
        DeliveryBillLine l;
        l.spPrice = Decimal::fromText(price);
        l.jk = Decimal::fromText(rate);
        l.spQty = Decimal::fromText(qty);
        // The first format rounds the discounted price and the second the amount. The priced line
        // is the return value, so it has to be assigned back.
        l = DeliveryBillService::priced(l, priceFormat, QStringLiteral("0.00"));
        QTEST(l.jkPrice.toString(), "jkPrice");
        QTEST(l.spMoney.toString(), "amount");
    }

    void amountTypedBackwards_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("jkPrice");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qtyAfter");
        // 25 / 3 gives 8.33 after rounding, and the list price follows from that rounded figure:
        // 8.33 / 0.8 = 10.4125, shown as 10.41. Working from the exact quotient would give 10.42.
        QTest::newRow("25 over 3 at 0.8") << "25"
                                          << "3"
                                          << "0.8"
                                          << "8.33"
                                          << "10.41"
                                          << "3";
        // Both are divisors here. Each zero is replaced by 1, so the price is 7 / 1 / 1 = 7, and
        // the replacement is kept in the line that comes back.
        QTest::newRow("zero quantity and rate count as 1") << "7"
                                                           << "0"
                                                           << "0"
                                                           << "7"
                                                           << "7"
                                                           << "1";
    }
    void amountTypedBackwards()
    {
        QFETCH(QString, amount);
        QFETCH(QString, qty);
        QFETCH(QString, rate);
        QFETCH(QString, jkPrice);
        QFETCH(QString, price);
        QFETCH(QString, qtyAfter);
        DeliveryBillLine l;
        l.spMoney = Decimal::fromText(amount);
        l.spQty = Decimal::fromText(qty);
        l.jk = Decimal::fromText(rate);
        l = DeliveryBillService::pricedFromAmount(l, QStringLiteral("0.00"));
        QCOMPARE(l.jkPrice.toString(), jkPrice);
        QCOMPARE(l.spPrice.toString(), price);
        QCOMPARE(l.spQty.toString(), qtyAfter);
        // The rate is looked at as well as the quantity: a line returned with rate 0 would price
        // to nothing the next time it goes through priced.
        QVERIFY(!l.jk.isZero());
    }

    void totals()
    {
        DeliveryBillLine a, b;
        a.spQty = dec("3");
        a.spMoney = dec("24");
        b.spQty = dec("1.5");
        b.spMoney = dec("1.005"); // counts as shown: 1.01
        // The amounts add up to 24 + 1.01 = 25.01, and the discount of 4 leaves 21.01 receivable.
        // The format "0." applies to the quantity and "0.00" to the money.
        const auto t = DeliveryBillService::totals({a, b}, dec("4"), "0.", "0.00");
        QCOMPARE(t.billMoney, dec("25.01"));
        QCOMPARE(t.ysMoney, dec("21.01"));
        QCOMPARE(t.billQty, dec("5")); // 4.5 shown without decimals
        // The line has no cost price yet, so its cost is zero; with 0.29 it is 3 × 0.29 = 0.87.
        QCOMPARE(DeliveryBillService::costOf(a), Decimal());
        a.spInPrice = dec("0.29");
        QCOMPARE(DeliveryBillService::costOf(a), dec("0.87"));
    }

    // Header and lines come back exactly as stored; a change replaces all lines.
    void saveChangeAndLoad()
    {
        // The amount has more decimals than money is shown with. A line keeps 1234567.8901, while
        // the header counts it as 1234567.89, three times over: 3703703.67.
        DeliveryBill b = makeNote(dec("1234567.8901"), dec("0.29"));
        // The apostrophe would end a text literal in SQL, so the note only survives if it is
        // passed as a value.
        b.billNote = QStringLiteral("备注 O'Brien");
        DeliveryBillLine l2 = b.lines.first();
        l2.sh = 2;
        l2.spCode = QStringLiteral("P0002");
        l2.spQty = dec("3");
        l2.spInPrice = dec("0.29");
        DeliveryBillLine l4 = l2;
        l4.sh = 4;
        b.lines << l2 << l4;
        const QString code = bills->saveNew(b);
        QCOMPARE(code, QStringLiteral("XS.20240305-00001"));
        // Saving the same object again makes a second note, with the next number of that day.
        QCOMPARE(bills->saveNew(b), QStringLiteral("XS.20240305-00002"));

        std::optional<DeliveryBill> got = bills->load(code);
        QVERIFY(got);
        // The header's totals are the lines' amounts as shown (money format 0.00).
        QCOMPARE(got->billMoney, dec("3703703.67"));
        // One piece on the first line and three on each of the other two.
        QCOMPARE(got->billQty, dec("7"));
        QCOMPARE(got->ysMoney, dec("3703703.67"));
        QCOMPARE(got->getedMoney, dec("0.29"));
        QCOMPARE(got->billNote, b.billNote);
        QCOMPARE(got->billType, QStringLiteral("XS"));
        QCOMPARE(got->operMan, Op);
        QVERIFY(!got->isSh && !got->isOver && !got->isPrint);
        QCOMPARE(got->lines.size(), 3);
        QCOMPARE(got->lines[2].sh, 4);
        // The cost amount is worked out by the save, 3 × 0.29 = 0.87. The lines handed in did not
        // have it, so it is filled in below before the two lists are compared.
        QCOMPARE(got->lines[1].spInMoney, dec("0.87"));
        b.lines[1].spInMoney = b.lines[2].spInMoney = dec("0.87");
        QCOMPARE(got->lines, b.lines);

        got->lines.removeAt(1);
        got->getedMoney = dec("5");
        // Works on the copy just loaded, which carries the stored record version. A note changed
        // meanwhile would be refused here, as staleNoteSaveIsRefused shows.
        bills->saveChange(*got);
        const std::optional<DeliveryBill> changed = bills->load(code);
        QCOMPARE(changed->getedMoney, dec("5"));
        // The entry date belongs to the first save and must survive a change.
        QCOMPARE(changed->inputDate, got->inputDate);
        QCOMPARE(changed->lines.size(), 2);
        QCOMPARE(changed->lines[1].sh, 4);
    }

    // Whatever header a caller hands in, the stored totals are those of the lines.
    void headerTotalsComeFromLines()
    {
        DeliveryBill b = makeNote(dec("20"), dec("0"));
        b.billMoney = b.ysMoney = dec("999");
        b.billQty = dec("50");
        // The discount is the one sum the header contributes. The receivable is the lines' total
        // less this: 20 − 5 = 15, whatever ysMoney says.
        b.yhMoney = dec("5");
        const QString code = bills->saveNew(b);
        std::optional<DeliveryBill> got = bills->load(code);
        QCOMPARE(got->billMoney, dec("20"));
        QCOMPARE(got->billQty, dec("1"));
        QCOMPARE(got->ysMoney, dec("15"));

        // Price and quantity stay at 20 and 1, yet the total becomes 30. The save takes a line's
        // amount as it stands and does not price the line again.
        got->lines.first().spMoney = dec("30");
        got->ysMoney = dec("999");
        bills->saveChange(*got);
        QCOMPARE(bills->load(code)->billMoney, dec("30"));
        QCOMPARE(bills->load(code)->ysMoney, dec("25"));
    }

    // Values a note may not carry are refused with a message, and nothing is stored.
    void refusedValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The line is worth 12, so a discount of 500 would leave a receivable below zero. The
        // message shows both sums in the money format.
        QTest::newRow("discount beyond amount")
            << "yh"
            << "500"
            << "优惠金额 500.00 大于合计金额 12.00，\n应收金额不能为负数，请重新输入优惠金额。";
        QTest::newRow("negative discount") << "yh"
                                           << "-1"
                                           << "优惠金额不能为负数。";
        QTest::newRow("negative received") << "geted"
                                           << "-0.01"
                                           << "收款金额不能为负数。";
        QTest::newRow("negative freight") << "wl"
                                          << "-3"
                                          << "运输费用不能为负数。";
        QTest::newRow("received beyond limit") << "geted"
                                               << "100000000"
                                               << "收款金额超出允许的范围（最大 99999999.99）。";
        QTest::newRow("negative quantity") << "qty"
                                           << "-2"
                                           << "第 1 行商品（螺丝）的数量不能为负数。";
        QTest::newRow("negative price") << "price"
                                        << "-12"
                                        << "第 1 行商品（螺丝）的单价不能为负数。";
        QTest::newRow("negative rate") << "jk"
                                       << "-1"
                                       << "第 1 行商品（螺丝）的折扣不能为负数。";
        // The note's total would be negative as well, but the message names the line, which tells
        // the user where to correct.
        QTest::newRow("negative amount") << "money"
                                         << "-12"
                                         << "第 1 行商品（螺丝）的金额不能为负数。";
        QTest::newRow("quantity beyond limit")
            << "qty"
            << "10000000"
            << "第 1 行商品（螺丝）的数量超出允许的范围（最大 9999999.9999）。";
    }
    void refusedValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        DeliveryBill b = makeNote(dec("12"), dec("0"));
        const Decimal v = Decimal::fromText(value);
        // The short keys choose what is spoiled: yh, geted and wl are header values, the others
        // belong to the line. Each row breaks a single value of an otherwise valid note, so the
        // message can have one cause only.
        DeliveryBillLine &l = b.lines.first();
        if (field == "yh")
            b.yhMoney = v;
        else if (field == "geted")
            b.getedMoney = v;
        else if (field == "wl")
            b.wlMoney = v;
        else if (field == "qty")
            l.spQty = v;
        else if (field == "price")
            l.spPrice = v;
        else if (field == "jk")
            l.jk = v;
        else if (field == "money")
            l.spMoney = v;
        try {
            bills->saveNew(b);
            QFAIL("the note was stored");
        } catch (const AppError &e) {
            // QTEST compares with the column of that name in the current row.
            QTEST(e.message(), "message");
        }
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL"), 0);

        // A change is refused the same way and keeps the stored note.
        const QString code = bills->saveNew(makeNote(dec("12"), dec("0")));
        // The refused note is turned into a change of a valid one by giving it that note's code.
        // It still holds the bad value.
        b.billCode = code;
        QVERIFY_THROWS_EXCEPTION(AppError, bills->saveChange(b));
        QCOMPARE(bills->load(code)->lines, makeNote(dec("12"), dec("0")).lines);
    }

    void receiptAmountsRefused()
    {
        const QString code = bills->saveNew(makeNote(dec("100"), dec("0")));
        // Zero has a message of its own, separate from the one for negative amounts. The texts are
        // plain character strings here and need fromUtf8 before they are compared.
        for (const auto &[amount, message] : {
                 std::pair{"0", "请正确输入本次收款金额，不能等于0"},
                 std::pair{"-5", "本次收款金额不能为负数。"},
                 std::pair{"100000000", "本次收款金额超出允许的范围（最大 99999999.99）。"},
             }) {
            try {
                receipts->saveNew(makeReceipt(code, dec(amount)));
                QFAIL("the receipt was stored");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), QString::fromUtf8(message));
            }
        }
        // None of the three attempts may leave a receipt behind, even though the note they refer
        // to exists.
        QCOMPARE(count("SELECT COUNT(*) FROM SKFKBILL"), 0);
    }

    // The write-off of a settle: an audited receipt of its own kind for exactly what was
    // outstanding; an amount other than the one the user was shown refuses the settle; several
    // notes settle all or none.
    void settleWritesOff()
    {
        // Three different debts: 100 − 30 leaves 70 on a, b owes its full 50, and c has been paid
        // in full.
        const QString a = bills->saveNew(makeNote(dec("100"), dec("30")));
        const QString b = bills->saveNew(makeNote(dec("50"), dec("0")));
        const QString c = bills->saveNew(makeNote(dec("20"), dec("20")));
        // Auditing books the money taken at entry, so a and c each get a receipt and c, with 20 of
        // 20, is settled at once. Nothing was taken for b, which gets no receipt.
        for (const QString &code : {a, b, c})
            bills->audit(code, Op);
        // The code without a note is left out of the result like the settled one, and the
        // remaining notes come back in the order asked for.
        const QList<DeliveryBillService::Settlement> s = bills->settlements({a, b, c, "XS.none"});
        QCOMPARE(s.size(), 2); // c is settled already
        QCOMPARE(s[0].billCode, a);
        QCOMPARE(s[0].cusName, QStringLiteral("甲公司"));
        QCOMPARE(s[0].writeOff, dec("70"));
        QCOMPARE(s[1].writeOff, dec("50"));

        // After this audited receipt the list `s` is out of date for b, while its figure for a is
        // still right.
        receipts->audit(receipts->saveNew(makeReceipt(b, dec("10"))), Op);
        // b now owes 40, not the 50 the question named: nothing of the batch is settled.
        QVERIFY_THROWS_EXCEPTION(AppError, bills->settleAll(s, Op));
        // Note a is checked too. It comes first and its 70 was correct, so anything done for it
        // has to be undone when b is refused.
        QVERIFY(!state(a).isOver && !state(b).isOver);

        // Asks for the figures again, now 70 and 40, so the amounts agree with what is owed.
        bills->settleAll(bills->settlements({a, b}), Op);
        QVERIFY(state(a).isOver && state(b).isOver);
        QSqlQuery q = dm->exec("SELECT BILLMONEY, ISSH, BILLNOTE, SHMAN, DDATE FROM SKFKBILL "
                               "WHERE BUSBILLCODE=? AND BILLTYPE=?",
                               {a, DeliveryBillService::WriteOffType});
        QVERIFY(q.next());
        QCOMPARE(dec(q.value(0)), dec("70"));
        QVERIFY(q.value(1).toBool());
        QCOMPARE(q.value(2).toString(), DeliveryBillService::WriteOffNote);
        QCOMPARE(q.value(3).toString(), Op);
        QCOMPARE(q.value(4).toDate(), Today);
        // A second row would be a write-off left over from the refused batch.
        QVERIFY(!q.next());

        const DeliveryBillService::ReceiptTotals t = bills->receiptsOf({a, b, c});
        // a: 30 taken + 70 written off; b: 10 received + 40 written off; c: 20 taken.
        QCOMPARE(t.count, 5);
        QCOMPARE(t.money, dec("170"));
        // An empty list means no notes, not all notes.
        QCOMPARE(bills->receiptsOf({}).count, 0);
    }

    // A failing line leaves neither a header nor other lines behind, and a failing change keeps
    // the old lines.
    void failedSaveLeavesNothing()
    {
        DeliveryBill b = makeNote(dec("10"), dec("0"));
        DeliveryBillLine bad = b.lines.first();
        bad.sh = 2;
        // Only the second line is bad. Header and first line are acceptable by themselves, so
        // whatever was done for them has to be undone together with it.
        bad.spNote = QString(1001, QLatin1Char('x'));
        b.lines << bad;
        QVERIFY_THROWS_EXCEPTION(AppError, bills->saveNew(b));
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL_2"), 0);

        const QString code = bills->saveNew(makeNote(dec("10"), dec("0")));
        // b still holds the bad line. A change replaces all lines, so a failure halfway must bring
        // back the old ones as well as the old header.
        b.billCode = code;
        b.ysMoney = dec("99");
        QVERIFY_THROWS_EXCEPTION(AppError, bills->saveChange(b));
        // Neither the 99 handed in nor the 20 of the two new lines may show up here.
        QCOMPARE(bills->load(code)->ysMoney, dec("10"));
        QCOMPARE(bills->load(code)->lines.size(), 1);

        DeliveryBill empty = makeNote(dec("10"), dec("0"));
        empty.lines.clear();
        try {
            bills->saveNew(empty);
            QFAIL("a note without lines was stored");
        } catch (const AppError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息"));
        }
        // The one note is the valid one saved above; the note without lines added nothing.
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL"), 1);
    }

    // Steps: audit, auditEntry, unaudit, settle, change, delete, flagOver (settled flag forced on),
    // rc+N (a receipt of N saved and audited), rc-last (the last such receipt unaudited), rc-audit
    // (the receipt made by the note's audit unaudited). Only the last step may fail, with `error`;
    // the state is read afterwards.
    void lifeCycle_data()
    {
        QTest::addColumn<QString>("ys");
        QTest::addColumn<QString>("geted");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("isSh");
        QTest::addColumn<bool>("isOver");
        QTest::addColumn<QString>("getedAfter");
        QTest::addColumn<int>("receiptCount");
        QTest::addColumn<QString>("audited");
        // An empty text stands for a row in which no step fails.
        const QString none;
        QTest::newRow("saved is pending")
            << "100"
            << "40" << QStringList{} << none << false << false << "40" << 0 << "0";
        QTest::newRow("audit, nothing received")
            << "100"
            << "0" << QStringList{"audit"} << none << true << false << "0" << 0 << "0";
        // The 50 taken at entry is booked as one audited receipt. It does not reach 100, so the
        // note stays unsettled.
        QTest::newRow("audit, part received")
            << "100"
            << "50" << QStringList{"audit"} << none << true << false << "50" << 1 << "50";
        QTest::newRow("audit, all received")
            << "20"
            << "20" << QStringList{"auditEntry"} << none << true << true << "20" << 1 << "20";
        // Settled means equal, not at least: 25 against 20 leaves the flag off.
        QTest::newRow("audit, more received")
            << "20"
            << "25" << QStringList{"audit"} << none << true << false << "25" << 1 << "25";
        // In the rows with a message the state expected is that before the refused step, here the
        // one after the first audit.
        QTest::newRow("audit twice")
            << "20"
            << "0" << QStringList{"audit", "audit"} << "单据已经处于审核状态，不需执行此操作。"
            << true << false << "0" << 0 << "0";
        // One receipt comes from the audit (40) and one from the step (60). Together they meet the
        // 100 exactly and the note settles itself.
        QTest::newRow("receipt settles exactly")
            << "100"
            << "40" << QStringList{"audit", "rc+60"} << none << true << true << "100" << 2 << "100";
        QTest::newRow("over-payment stays unsettled")
            << "100"
            << "40" << QStringList{"audit", "rc+70"} << none << true << false << "110" << 2
            << "110";
        // 70 + 30 settled the note. Taking the 30 back leaves 70 and clears the flag, but the
        // receipt stays as an unaudited one: two receipts, 70 audited.
        QTest::newRow("receipt unaudit unsettles")
            << "100"
            << "70" << QStringList{"audit", "rc+30", "rc-last"} << none << true << false << "70"
            << 2 << "70";
        // Taking back the audit's own receipt also takes its 70 off the note, which then shows 0
        // received while remaining audited.
        QTest::newRow("unaudit the audit's receipt")
            << "100"
            << "70" << QStringList{"audit", "rc-audit"} << none << true << false << "0" << 1 << "0";
        // The note keeps 30 + 20 + 50 = 100 as money received although its three receipts are
        // deleted. The next audit depends on this figure.
        QTest::newRow("unaudit deletes receipts, keeps money")
            << "100"
            << "30" << QStringList{"audit", "rc+20", "rc+50", "unaudit"} << none << false << false
            << "100" << 0 << "0";
        // The 100 kept on the note comes back as a single receipt in place of three, and since it
        // equals the receivable the note is settled.
        QTest::newRow("audit again: one receipt for all")
            << "100"
            << "30" << QStringList{"audit", "rc+20", "rc+50", "unaudit", "audit"} << none << true
            << true << "100" << 1 << "100";
        QTest::newRow("unaudit pending")
            << "100"
            << "0" << QStringList{"unaudit"} << "单据已经处于未审核状态，不需执行此操作。" << false
            << false << "0" << 0 << "0";
        QTest::newRow("change audited")
            << "100"
            << "0" << QStringList{"audit", "change"} << "已审核的单据不能修改，请点击去审后再修改。"
            << true << false << "0" << 0 << "0";
        QTest::newRow("change after unaudit") << "20"
                                              << "20" << QStringList{"audit", "unaudit", "change"}
                                              << none << false << false << "20" << 0 << "0";
        // The flag is forced on by a direct update because a pending note does not get it through
        // the services. Saving a change turns it off.
        QTest::newRow("change clears settled") << "20"
                                               << "0" << QStringList{"flagOver", "change"} << none
                                               << false << false << "0" << 0 << "0";
        QTest::newRow("delete audited")
            << "100"
            << "10" << QStringList{"audit", "delete"} << "单据已审核不能删除，请点击去审后再删除。"
            << true << false << "10" << 1 << "10";
        // The 70 still outstanding is written off by an audited receipt of its own.
        QTest::newRow("settle") << "100"
                                << "30" << QStringList{"audit", "settle"} << none << true << true
                                << "100" << 2 << "100";
        // The write-off was 70, so 30 remains received and audited. The receipt itself is kept,
        // unaudited, which is why the count is still 2.
        QTest::newRow("settle, then unaudit the write-off")
            << "100"
            << "30" << QStringList{"audit", "settle", "rc-writeoff"} << none << true << false
            << "30" << 2 << "30";
        // 120 against 100 leaves nothing to write off, and a negative write-off is refused. The
        // code in the message is fixed because each row starts with its own fixture.
        QTest::newRow("settle overpaid")
            << "100"
            << "120" << QStringList{"audit", "settle"}
            << "单据 XS.20240305-00001 的已收金额大于应收金额，不能结算。" << true << false << "120"
            << 1 << "120";
        QTest::newRow("settle pending")
            << "100"
            << "30" << QStringList{"settle"} << "当前单据未审核，请审核后再结算。" << false << false
            << "30" << 0 << "0";
        QTest::newRow("settle settled")
            << "20"
            << "20" << QStringList{"audit", "settle"} << "当前单据已经结算，不需要再执行此操作。"
            << true << true << "20" << 1 << "20";
    }
    void lifeCycle()
    {
        QFETCH(QString, ys);
        QFETCH(QString, geted);
        QFETCH(QStringList, steps);
        QFETCH(QString, error);
        const QString code =
            bills->saveNew(makeNote(Decimal::fromText(ys), Decimal::fromText(geted)));
        // Codes of the receipts made by rc+N, in order, so that rc-last can find the latest one.
        QStringList made;
        QString failure;
        for (int i = 0; i < steps.size(); ++i) {
            const QString &s = steps[i];
            try {
                if (s == "audit")
                    bills->audit(code, Op);
                else if (s == "auditEntry")
                    bills->audit(code, Op, DeliveryBillService::AuditFrom::Entry);
                else if (s == "unaudit")
                    bills->unaudit(code, Op);
                else if (s == "settle")
                    bills->settle(code);
                else if (s == "change")
                    bills->saveChange(*bills->load(code));
                else if (s == "flagOver")
                    dm->exec("UPDATE BUSBILL SET ISOVER=TRUE WHERE BILLCODE=?", {code});
                else if (s == "delete")
                    bills->remove(code);
                else if (s.startsWith("rc+")) {
                    // mid(3) drops "rc+" and leaves the amount: "rc+60" gives 60.
                    made << receipts->saveNew(makeReceipt(code, Decimal::fromText(s.mid(3))));
                    receipts->audit(made.last(), Op);
                } else if (s == "rc-writeoff") {
                    // Looked up by its type, since the note also has the receipt made by its
                    // audit.
                    QSqlQuery q =
                        dm->exec("SELECT BILLCODE FROM SKFKBILL WHERE BUSBILLCODE=? AND BILLTYPE=?",
                                 {code, DeliveryBillService::WriteOffType});
                    QVERIFY(q.next());
                    receipts->unaudit(q.value(0).toString(), Op);
                } else if (s == "rc-last")
                    receipts->unaudit(made.last(), Op);
                else if (s == "rc-audit") {
                    // Takes the first receipt found without asking for its kind, so the step fits
                    // only a note whose single receipt came from the audit.
                    QSqlQuery q =
                        dm->exec("SELECT BILLCODE FROM SKFKBILL WHERE BUSBILLCODE=?", {code});
                    QVERIFY(q.next());
                    receipts->unaudit(q.value(0).toString(), Op);
                } else
                    QFAIL(qPrintable("unknown step " + s));
            } catch (const AppError &e) {
                // A refusal before the last step fails the test here, so a message cannot be
                // matched against the wrong step.
                QCOMPARE(i, steps.size() - 1);
                failure = e.message();
            }
        }
        // Checked outside the loop so that a refusal that did not happen is noticed too: `failure`
        // is then empty while the row expects a message.
        QCOMPARE(failure, error);
        const NoteState st = state(code);
        QTEST(st.isSh, "isSh");
        QTEST(st.isOver, "isOver");
        QTEST(st.geted.toString(), "getedAfter");
        QTEST(st.receipts, "receiptCount");
        QTEST(st.auditedReceipts.toString(), "audited");
    }

    // The receipt an audit makes for the money taken at entry.
    // The lists' searches: the period, a field that holds or equals a value (quotes and all, as a
    // value), a field name not plainly a column adds nothing, the audit and settled states.
    void listSearches_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("like");
        // For both states -1 means no restriction, 1 asks for the state and 0 for its opposite.
        QTest::addColumn<int>("audited");
        QTest::addColumn<int>("settled");
        QTest::addColumn<QStringList>("customers");
        // In sorted order, because the names found are sorted before the comparison.
        const QStringList both{"O'Brien", "甲公司"};
        QTest::newRow("period") << ""
                                << "" << false << -1 << -1 << both;
        // The quote is part of the text looked for and is found inside O'Brien.
        QTest::newRow("contains a quote") << "CUSNAME"
                                          << "'B" << true << -1 << -1 << QStringList{"O'Brien"};
        // The column name is accepted in mixed case, and the blanks around the value do not count.
        QTest::newRow("equals") << "CusName"
                                << " O'Brien " << false << -1 << -1 << QStringList{"O'Brien"};
        // Pasted into the statement, this text would make the condition true for each note. As a
        // value it is merely a name that nobody has.
        QTest::newRow("value stays a value")
            << "CUSNAME"
            << "' OR 1=1 OR CUSNAME='" << true << -1 << -1 << QStringList{};
        // Typed "%" and "_" are characters to find, not wildcards that match every note.
        QTest::newRow("percent sign") << "CUSNAME"
                                      << "%" << true << -1 << -1 << QStringList{};
        // As a wildcard, "_" would stand for the apostrophe and find O'Brien.
        QTest::newRow("underscore") << "CUSNAME"
                                    << "O_B" << true << -1 << -1 << QStringList{};
        QTest::newRow("backslash") << "CUSNAME"
                                   << "\\" << true << -1 << -1 << QStringList{};
        // Both notes are expected because the whole condition is dropped, value included, and not
        // because the "OR 1" took effect.
        QTest::newRow("not a column name") << "CUSNAME='x' OR 1"
                                           << "x" << false << -1 << -1 << both;
        QTest::newRow("audited") << ""
                                 << "" << false << 1 << -1 << QStringList{"甲公司"};
        QTest::newRow("pending") << ""
                                 << "" << false << 0 << -1 << QStringList{"O'Brien"};
        // The audited note has received 20 of 100, so neither note in the period is settled.
        QTest::newRow("settled") << ""
                                 << "" << false << -1 << 1 << QStringList{};
        QTest::newRow("unsettled") << ""
                                   << "" << false << -1 << 0 << both;
    }
    void listSearches()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, like);
        QFETCH(int, audited);
        QFETCH(int, settled);
        QFETCH(QStringList, customers);
        bills->audit(bills->saveNew(makeNote(dec("100"), dec("20"))), Op);
        DeliveryBill quoted = makeNote(dec("50"), dec("0"));
        quoted.cusName = QStringLiteral("O'Brien");
        bills->saveNew(quoted);
        DeliveryBill earlier = makeNote(dec("70"), dec("0"));
        // One day before the period begins. If this note slipped in, 甲公司 would be listed twice, or
        // once where it is not expected.
        earlier.dDate = QDate(2024, 2, 29);
        bills->saveNew(earlier);

        DocumentListService::Search search;
        search.beginDate = QStringLiteral("2024-03-01");
        search.endDate = QStringLiteral("2024-03-31");
        search.fieldName = field;
        search.fieldValue = value;
        search.like = like;
        search.audited = audited;
        search.settled = settled;
        RecordSetModel rows;
        DocumentListService::readPage(*dm, rows, DocumentListService::deliveryNotes(search), 0, 10);
        QStringList found;
        for (int r = 0; r < rows.rowCount(); ++r)
            found << rows.text(r, "CUSNAME").trimmed();
        // Makes the check independent of the order in which the list returns its rows.
        found.sort();
        QCOMPARE(found, customers);
        // What is still owed comes along: 100 receivable, 20 taken at entry.
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (rows.text(r, "CUSNAME").trimmed() == "甲公司")
                QCOMPARE(Decimal::fromVariant(rows.value(r, "NOGET")), dec("80"));
        }
    }

    // The notes a receipt may settle are the customer's audited, unsettled ones; a page holds at
    // most its size.
    void notesToSettleAndPages()
    {
        for (int i = 0; i < 3; ++i)
            bills->audit(bills->saveNew(makeNote(dec("100"), dec("0"))), Op);
        // Saved but not audited. It belongs to the same customer and must not be offered for
        // settling.
        bills->saveNew(makeNote(dec("100"), dec("0")));
        RecordSetModel rows;
        const ListStatement notes = DocumentListService::notesToSettle(QStringLiteral("甲公司"));
        // Page numbers start at 0. Two notes on the first page and one on the second make three,
        // so the pending one is missing from both.
        DocumentListService::readPage(*dm, rows, notes, 0, 2);
        QCOMPARE(rows.rowCount(), 2);
        DocumentListService::readPage(*dm, rows, notes, 1, 2);
        // The model is reused, and one row instead of three shows that a page replaces the rows
        // read before.
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(Decimal::fromVariant(rows.value(0, "NOGET")), dec("100"));
        DocumentListService::readPage(*dm, rows, DocumentListService::notesToSettle("乙公司"), 0,
                                      9);
        QCOMPARE(rows.rowCount(), 0);
    }

    void auditMakesReceipt_data()
    {
        QTest::addColumn<bool>("fromEntry");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("note");
        // An audit from the list dates the receipt like the note, 1 March, whereas an audit at
        // entry uses the computer's own date and not the pinned one. The receipt's note text
        // differs as well.
        QTest::newRow("list") << false << NoteDate << "【审核送货单时产生的收款】";
        QTest::newRow("entry") << true << QDate::currentDate() << "【开送货单时产生的收款】";
    }
    void auditMakesReceipt()
    {
        QFETCH(bool, fromEntry);
        const auto from = fromEntry ? DeliveryBillService::AuditFrom::Entry
                                    : DeliveryBillService::AuditFrom::List;
        QFETCH(QDate, date);
        QFETCH(QString, note);
        const QString code = bills->saveNew(makeNote(dec("100"), dec("50")));
        bills->audit(code, QStringLiteral("审核人"), from);
        QCOMPARE(bills->load(code)->shMan, QStringLiteral("审核人"));
        QSqlQuery q = dm->exec("SELECT BILLCODE FROM SKFKBILL WHERE BUSBILLCODE=?", {code});
        QVERIFY(q.next());
        const Receipt r = *receipts->load(q.value(0).toString());
        // The code carries the pinned date even where the receipt's own date is another one.
        QCOMPARE(r.billCode, QStringLiteral("SK.20240305-00001"));
        QCOMPARE(r.dDate, date);
        QCOMPARE(r.billNote, note);
        QCOMPARE(r.billType, QStringLiteral("销售收款"));
        QCOMPARE(r.billMoney, dec("50"));
        QVERIFY(r.isSh);
        // The person who took the money is the note's billMan. The customer comes from the note
        // too, but the operator is whoever audits and not the note's operMan.
        QCOMPARE(r.skMan, QStringLiteral("张三"));
        QCOMPARE(r.unitCode, QStringLiteral("C0001"));
        QCOMPARE(r.unitName, QStringLiteral("甲公司"));
        QCOMPARE(r.shMan, QStringLiteral("审核人"));
        QCOMPARE(r.operMan, QStringLiteral("审核人"));

        bills->unaudit(code, QStringLiteral("去审人"));
        // The field holds whoever audited or unaudited last, so the auditor's name is replaced.
        QCOMPARE(bills->load(code)->shMan, QStringLiteral("去审人"));
    }

    // The data builder of every other test stores what the windows would: line amounts priced by
    // the entry rule, totals less the discount, money taken at entry as one audited receipt, and
    // a note settled exactly when its receipts reach the receivable.
    void dataBuilderKeepsTheMoneyRight()
    {
        TestDataBuilder data(*dm);
        const QString product = data.product().name("螺丝").price("3.333").cost("2").add();
        const QString customer = data.customer().name("甲公司").add();
        QCOMPARE(product, QStringLiteral("S00001"));
        QCOMPARE(customer, QStringLiteral("K00001"));
        // The first line is 3.333 shown as 3.33, times 3 = 9.99; the second is 10 × 0.8 = 8.
        // Together 17.99, less 0.99, leaves 17 receivable. The cost of the first line is 3 × 2 =
        // 6.
        const QString code = data.note()
                                 .customer(customer)
                                 .line(product, "3")
                                 .line(product, "1", "10", "0.8")
                                 .discount("0.99")
                                 .received("10")
                                 .audited()
                                 .add();
        const std::optional<DeliveryBill> b = bills->load(code);
        QVERIFY(b);
        QCOMPARE(b->cusName, QStringLiteral("甲公司"));
        QCOMPARE(b->lines.size(), 2);
        QCOMPARE(b->lines[0].spName, QStringLiteral("螺丝"));
        QCOMPARE(b->lines[0].spMoney, dec("9.99"));
        QCOMPARE(b->lines[0].spInMoney, dec("6"));
        QCOMPARE(b->lines[1].spMoney, dec("8"));
        QCOMPARE(b->billMoney, dec("17.99"));
        QCOMPARE(b->ysMoney, dec("17"));
        NoteState s = state(code);
        // Audited but not settled: 10 of 17 has been received, and the audit booked it as one
        // receipt.
        QVERIFY(s.isSh && !s.isOver);
        QCOMPARE(s.geted, dec("10"));
        QCOMPARE(s.receipts, 1);
        QCOMPARE(s.auditedReceipts, dec("10"));

        // 10 + 7 reaches the 17 exactly, so this receipt settles the note.
        data.receipt(code).amount("7").audited().add();
        s = state(code);
        QVERIFY(s.isOver);
        QCOMPARE(s.geted, dec("17"));
        QCOMPARE(s.auditedReceipts, dec("17"));
        QVERIFY(state(data.note().amount("5").settled().add()).isOver);
        QVERIFY(!state(data.note().amount("5").add()).isSh);
    }

    void entryAuditNeedsLines()
    {
        // A header without its lines, as a save cut short left it: no service writes one.
        dm->exec("INSERT INTO BUSBILL (BILLCODE, ISSH, ISOVER, YSMONEY, GETEDMONEY) "
                 "VALUES ('XS.X', FALSE, FALSE, 0, 0)");
        // An audit at entry checks that the lines were stored and refuses a bare header.
        try {
            bills->audit("XS.X", Op, DeliveryBillService::AuditFrom::Entry);
            QFAIL("audited without lines");
        } catch (const AppError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("单据明细信息保存失败，不能审核，请在单据列表界面删"
                                    "除本单据后重新录入"));
        }
        bills->audit("XS.X", Op); // the list does not ask for lines
        // The header owes 0 and has received 0. The two are equal, so the audit settles it at
        // once.
        QVERIFY(state("XS.X").isSh && state("XS.X").isOver);
    }

    void deleteRemovesLines()
    {
        const QString keep = bills->saveNew(makeNote(dec("1"), dec("0")));
        const QString code = bills->saveNew(makeNote(dec("1"), dec("0")));
        bills->remove(code);
        QVERIFY(!bills->load(code));
        // The lines are in a table of their own and must go with the header, while those of the
        // other note stay.
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE=?", {code}), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE=?", {keep}), 1);
        // Gone meanwhile (another workstation deleted it): every command says so.
        const QString gone = QStringLiteral("单据不存在，原因：没保存或已被删除。");
        for (const auto &command : std::initializer_list<std::function<void()>>{
                 [&] { bills->remove(code); }, [&] { bills->audit(code, Op); },
                 [&] { bills->unaudit(code, Op); }, [&] { bills->settle(code); },
                 [&] {
                     // A complete note under the deleted code, so that the missing header is the
                     // only thing wrong with it.
                     DeliveryBill b = makeNote(dec("1"), dec("0"));
                     b.billCode = code;
                     bills->saveChange(b);
                 }}) {
            try {
                command();
                QFAIL("a missing note was accepted");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), gone);
            }
        }
        // The refused change must not have written its line under the code that is gone.
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE=?", {code}), 0);
    }

    void receiptGuards()
    {
        const QString note = bills->saveNew(makeNote(dec("100"), dec("0")));
        bills->audit(note, Op);
        Receipt r = makeReceipt(note, dec("30"));
        // The receipt takes over its new code, so the same object can be used for the change that
        // follows.
        r.billCode = receipts->saveNew(r);
        r.billMoney = dec("35");
        r.billNote = QStringLiteral("改");
        receipts->saveChange(r);
        QCOMPARE(receipts->load(r.billCode)->billMoney, dec("35"));
        // The receipt of 35 is not audited yet and does not lower the debt. Once it is audited,
        // 100 − 35 = 65 is left.
        QCOMPARE(*receipts->outstanding(note), dec("100"));
        receipts->audit(r.billCode, QStringLiteral("甲"));
        QCOMPARE(*receipts->outstanding(note), dec("65"));
        // An unknown note gives an empty optional, which differs from a debt of zero.
        QVERIFY(!receipts->outstanding("XS.none"));

        // QFAIL and QCOMPARE return from the lambda only. After a failure the test is marked as
        // failed, but the lines after the call still run.
        const auto refused = [&](const std::function<void()> &command, const QString &message) {
            try {
                command();
                QFAIL(qPrintable("accepted, expected " + message));
            } catch (const AppError &e) {
                QCOMPARE(e.message(), message);
            }
        };
        refused([&] { receipts->audit(r.billCode, Op); }, "单据已经处于审核状态，不需执行此操作。");
        refused([&] { receipts->saveChange(r); }, "已审核的单据不能修改，请点击去审后再修改。");
        refused([&] { receipts->remove(r.billCode); }, "单据已审核不能删除，请点击去审后再删除。");
        receipts->unaudit(r.billCode, QStringLiteral("乙"));
        QCOMPARE(receipts->load(r.billCode)->shMan, QStringLiteral("乙"));
        refused([&] { receipts->unaudit(r.billCode, Op); },
                "单据已经处于去审状态，不需执行此操作。");
        // An audit at entry of a code that was not stored has its own message, asking the user to
        // save first.
        refused([&] { receipts->audit("SK.none", Op, ReceiptService::AuditFrom::Entry); },
                "单据还没有保存，不能执行审核操作，请录好本张单据信息点保存");
        receipts->remove(r.billCode);
        QVERIFY(!receipts->load(r.billCode));
        // Taking the receipt back returned its 35, and deleting it afterwards changes nothing
        // more.
        QCOMPARE(state(note).geted, dec("0"));
    }

    // Nothing changes, and the message names the missing note.
    void receiptWhoseNoteWasDeleted()
    {
        const QString note = bills->saveNew(makeNote(dec("100"), dec("0")));
        const QString pending = receipts->saveNew(makeReceipt(note, dec("30")));
        // A pending note can be deleted although a receipt refers to it. The receipt stays behind,
        // as the checks below need.
        bills->remove(note);
        const auto refused = [&](const std::function<void()> &command, const QString &message) {
            try {
                command();
                QFAIL("accepted");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), message);
            }
        };
        // The same cause has two messages, one for an audit from the list and another for one at
        // entry.
        refused([&] { receipts->audit(pending, Op); }, "关联的送货单据已经不存在，审核失败。");
        refused([&] { receipts->audit(pending, Op, ReceiptService::AuditFrom::Entry); },
                "找不到相关联的送货单，本次审核失败。");
        QVERIFY(!receipts->load(pending)->isSh);

        const QString other = bills->saveNew(makeNote(dec("100"), dec("0")));
        bills->audit(other, Op);
        const QString audited = receipts->saveNew(makeReceipt(other, dec("30")));
        receipts->audit(audited, Op);
        // The service refuses to delete an audited note, so the row is removed directly to get an
        // audited receipt without its note.
        dm->exec("DELETE FROM BUSBILL WHERE BILLCODE=?", {other});
        refused([&] { receipts->unaudit(audited, Op); }, "关联的送货单据不存在，去审失败。");
        // The refused command leaves the receipt audited, so its state and its money do not drift
        // apart.
        QVERIFY(receipts->load(audited)->isSh);
        // An unaudited receipt of a missing note can still be deleted.
        receipts->remove(pending);
        QVERIFY(!receipts->load(pending));
    }

    // Another workstation stores a note with the code this save is about to take, after this
    // save's transaction began: the save takes the next code and stores its own lines under it.
    void codeCollisionTakesNextCode_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("note") << "BUSBILL";
        QTest::newRow("receipt") << "SKFKBILL";
    }
    void codeCollisionTakesNextCode()
    {
        QFETCH(QString, table);
        const QString other = openSecond("workstation2");
        const QString prefix = table == "BUSBILL" ? "XS." : "SK.";
        // The first code of the day, which the save would otherwise take.
        const QString taken = prefix + "20240305-00001";
        int calls = 0;
        // The save asks for the date while it works out a code, so this function is the place to
        // let the other workstation step in. It does so on the first call only; the repeated
        // attempt then finds 00001 taken and goes on to 00002.
        dm->setToday([&] {
            if (++calls == 1) {
                QSqlQuery q(QSqlDatabase::database(other));
                if (!q.exec(QStringLiteral("INSERT INTO %1 (BILLCODE, BILLNOTE) VALUES ('%2', "
                                           "'other')")
                                .arg(table, taken)))
                    qWarning() << q.lastError().text();
            }
            return Today;
        });
        // The receipt names a note that does not exist. Saving it succeeds all the same; the note
        // is looked for when the receipt is audited.
        const QString code = table == "BUSBILL" ? bills->saveNew(makeNote(dec("10"), dec("0")))
                                                : receipts->saveNew(makeReceipt("XS.1", dec("10")));
        FirebirdConnection::close(other);
        // The function set above refers to local variables of this test, while dm lives on until
        // cleanup. It has to be replaced before they go out of scope.
        dm->setToday([] { return Today; });
        // A single call would mean that no attempt was repeated and the collision did not take
        // place.
        QVERIFY(calls >= 2);
        QCOMPARE(code, prefix + "20240305-00002");
        QCOMPARE(count(QString("SELECT COUNT(*) FROM %1 WHERE BILLNOTE='other'").arg(table)), 1);
        if (table == "BUSBILL") {
            QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE=?", {code}), 1);
            // Lines under the other workstation's code would mean that the first attempt left
            // something behind.
            QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE=?", {taken}), 0);
        }
    }

    // A change written through the direct path that meets a code stored meanwhile by another
    // workstation is rolled back and run again; what it wrote in the first run is gone.
    void directChangeRunsAgainAfterCollision()
    {
        const QString other = openSecond("workstation2");
        BillConnection con(*dm);
        int attempts = 0;
        // The function can be run more than once, so what it writes must not rely on an earlier
        // run. The counter lives outside the transaction and is not rolled back with it.
        con.transactDirect([&](DirectTransaction &tr) {
            ++attempts;
            // Written before the collision, with the number of the attempt as its value, so the
            // sum at the end tells which runs survived.
            tr.execute("INSERT INTO BUSBILL_2 (BILLCODE, SH) VALUES ('XS.X-9', ?)", {attempts});
            if (attempts == 1) {
                QSqlQuery q(QSqlDatabase::database(other));
                QVERIFY(q.exec("INSERT INTO BUSBILL (BILLCODE, BILLNOTE) VALUES ('XS.X-1', "
                               "'other')"));
            }
            // The first run asks for XS.X-1, which the other connection has just stored, and the
            // second for XS.X-2.
            tr.execute("INSERT INTO BUSBILL (BILLCODE, BILLNOTE) VALUES (?, 'mine')",
                       {QStringLiteral("XS.X-%1").arg(attempts)});
        });
        FirebirdConnection::close(other);
        QCOMPARE(attempts, 2);
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL WHERE BILLCODE='XS.X-2' AND BILLNOTE='mine'"),
                 1);
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL WHERE BILLCODE='XS.X-1' AND BILLNOTE='other'"),
                 1);
        // The second run alone gives 2. If the row of the first had stayed, the sum would be 1 + 2
        // = 3.
        QCOMPARE(count("SELECT SUM(SH) FROM BUSBILL_2 WHERE BILLCODE='XS.X-9'"), 2);
    }

    // Two workstations audit receipts of one note at the same time: every amount counts once and
    // the note is settled when the last one arrives.
    void twoWorkstationsAuditReceipts()
    {
        const QString note = bills->saveNew(makeNote(dec("100"), dec("0")));
        bills->audit(note, Op);
        // Twenty receipts of 5 make up the 100 exactly. They are dealt out in turn, ten to each
        // thread.
        QStringList codes[2];
        for (int i = 0; i < 20; ++i)
            codes[i % 2] << receipts->saveNew(makeReceipt(note, dec("5")));
        const FirebirdTarget target = dm->localParams().target();
        QStringList errors[2];
        // Each thread opens, uses and closes its own connection, because Qt allows a database
        // connection to be used only in the thread that created it. Errors are collected in the
        // thread's own list, without a lock, and checked by the main thread afterwards.
        const auto workstation = [&](int n) {
            const QString name = QStringLiteral("workstation%1").arg(n);
            try {
                FirebirdConnection::open(name, target);
                // Both services share dm but work on the connection named here.
                ReceiptService service(*dm, name);
                for (const QString &code : std::as_const(codes[n]))
                    service.audit(code, Op);
            } catch (const AppError &e) {
                errors[n] << e.fullText();
            }
            FirebirdConnection::close(name);
        };
        std::thread a(workstation, 0), b(workstation, 1);
        // The lists of errors may be read only after both threads have ended.
        a.join();
        b.join();
        QCOMPARE(errors[0], QStringList());
        QCOMPARE(errors[1], QStringList());
        const NoteState st = state(note);
        // If one audit overwrote the sum written by the other, less than 100 would be left here
        // and the note would stay unsettled.
        QCOMPARE(st.geted, dec("100"));
        QCOMPARE(st.auditedReceipts, dec("100"));
        QVERIFY(st.isOver);
    }

    // Two desks edit the same pending note: the later save was made on a stale copy and must not
    // silently replace the first one. What another desk did counts as a change too: money
    // received and the note unaudited meanwhile would otherwise be overwritten.
    void staleNoteSaveIsRefused_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("changed") << "change";
        QTest::newRow("received and unaudited") << "receive-unaudit";
        QTest::newRow("printed elsewhere") << "print";
    }
    void staleNoteSaveIsRefused()
    {
        QFETCH(QString, meanwhile);
        const QString code = bills->saveNew(makeNote(dec("100"), dec("0")));
        const QString other = openSecond("desk2");
        // Loaded before the other desk acts, so it carries the record version of that moment.
        DeliveryBill mine = *bills->load(code);
        {
            DeliveryBillService desk2(*dm, other);
            if (meanwhile == "change") {
                DeliveryBill theirs = *desk2.load(code);
                theirs.billNote = QStringLiteral("desk2");
                desk2.saveChange(theirs);
            } else if (meanwhile == "receive-unaudit") {
                // Afterwards the note is pending again, as it was when loaded, but it has 30
                // received. Its state alone does not show that the copy is old.
                desk2.audit(code, Op);
                ReceiptService r2(*dm, other);
                r2.audit(r2.saveNew(makeReceipt(code, dec("30"))), Op);
                desk2.unaudit(code, Op);
            } else {
                // Even an update of one flag, made without the service, has to make the loaded
                // copy stale.
                dm->exec("UPDATE BUSBILL SET ISPRINT=TRUE WHERE BILLCODE=?", {code});
            }
        }
        FirebirdConnection::close(other);
        // Read after the other desk has finished. This is what must still be there once the stale
        // save has been refused.
        const DeliveryBill stored = *bills->load(code);
        mine.billNote = QStringLiteral("desk1");
        try {
            bills->saveChange(mine);
            QFAIL("a stale copy replaced the stored note");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), DeliveryBillService::ChangedMeanwhile);
        }
        QCOMPARE(bills->load(code)->billNote, stored.billNote);
        QCOMPARE(bills->load(code)->getedMoney, stored.getedMoney);
        // Read afresh, the same change goes through, and the next one needs the new version.
        DeliveryBill fresh = *bills->load(code);
        fresh.billNote = QStringLiteral("desk1");
        // The save returns the new version but leaves it to the caller to put it into the copy. A
        // second save of `fresh` needs it, as done below.
        const qint64 version = bills->saveChange(fresh);
        QCOMPARE(bills->load(code)->billNote, QStringLiteral("desk1"));
        QCOMPARE(bills->load(code)->recordVersion, version);
        fresh.recordVersion = version;
        bills->saveChange(fresh);
    }

    // A receipt whose note another desk unaudited meanwhile: auditing it would add its money to a
    // pending note whose next audit turns the whole received total into a receipt again.
    void receiptOnNoteUnauditedMeanwhile()
    {
        const QString note = bills->saveNew(makeNote(dec("100"), dec("20")));
        bills->audit(note, Op);
        const QString receipt = receipts->saveNew(makeReceipt(note, dec("30")));
        const QString other = openSecond("desk2");
        DeliveryBillService(*dm, other).unaudit(note, Op);
        FirebirdConnection::close(other);
        // The note's unaudit removed the receipt saved before it; one saved after it stays.
        const QString late = receipts->saveNew(makeReceipt(note, dec("30")));
        // The first receipt is gone and the second belongs to a pending note. Both audits must be
        // refused, and the message does not matter here.
        for (const QString &code : {receipt, late}) {
            try {
                receipts->audit(code, Op, ReceiptService::AuditFrom::Entry);
                QFAIL("money was received on a pending note");
            } catch (const AppError &) {
            }
        }
        bills->audit(note, Op);
        const NoteState st = state(note);
        // Had the late 30 been accepted, the note would hold 50, this audit would make a receipt
        // of 50, and the audited receipts would come to 80.
        QCOMPARE(st.geted, dec("20"));
        QCOMPARE(st.auditedReceipts, dec("20"));
    }
};

QTEST_GUILESS_MAIN(TestBillServices)
#include "tst_billservices.moc"
