/*
 * Checks the rules of a bill draft through its public calls: text goes into cells with setText,
 * recalculate or setRateOfAll derives the dependent cells, and text, totals, lines and snapshot
 * show the outcome. putLine fills a row the way typing does and does not recalculate, so a test
 * that needs amounts has to ask for them itself. The tests share no state; one that needs a draft
 * builds its own. Starting prices come from a static function that needs no draft, and the last
 * test puts the table model over a draft while a model tester watches its signals.
 */
#include "AppError.h"
#include "BillDraft.h"
#include "BillLinesModel.h"
#include "NumberLimits.h"
#include "TestDecimal.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
using D = BillDraft;

// A line of P1 with price, quantity, rate, discounted price and amount as typed; "" leaves the
// cell empty.
void putLine(BillDraft &draft, int row, const QStringList &numbers)
{
    // QVERIFY returns on failure, which is why this helper is void. The return leaves putLine
    // only: the failure is recorded, and the calling test goes on with a partly filled row.
    QVERIFY(draft.setText(row, D::ColSpCode, "P1"));
    QVERIFY(draft.setText(row, D::ColSpName, "商品P1"));
    const int cols[] = {D::ColSpPrice, D::ColSpQty, D::ColJk, D::ColJkPrice, D::ColSpMoney};
    // Cells are set in the order of cols, and a shorter list leaves the rest untouched: {"10",
    // "3", "0.8"} sets price, quantity and rate and does not reach the discounted price or the
    // amount.
    for (int i = 0; i < numbers.size(); ++i)
        QVERIFY2(draft.setText(row, cols[i], numbers[i]), qPrintable(numbers[i]));
}

// Reads the cells in the order putLine writes them, so an expected list lines up with the typed
// one. Index 4 is the amount, which recalculation() compares with the total.
QStringList numbersOf(const BillDraft &draft, int row)
{
    QStringList texts;
    for (int c : {D::ColSpPrice, D::ColSpQty, D::ColJk, D::ColJkPrice, D::ColSpMoney})
        texts << draft.text(row, c);
    return texts;
}

// A null outPrice makes a product without a sale price, which is not the same input as a price of
// 0. field1 is the text behind the second price level, field2 the one behind the third.
D::Product product(const char *outPrice, const QString &field1, const QString &field2)
{
    D::Product p;
    p.spCode = "P1";
    p.spOutPrice = outPrice ? std::optional(dec(outPrice)) : std::nullopt;
    p.spField1 = field1;
    p.spField2 = field2;
    return p;
}
} // namespace

// The bill being entered, without a window or a database: its rules and its table model.
class TestBillDraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() {}

    void recalculation_data()
    {
        QTest::addColumn<bool>("fromAmount");
        QTest::addColumn<QStringList>("in");  // price, qty, rate, discounted, amount
        QTest::addColumn<QStringList>("out"); // the same after recalculation
        // 10 × 0.8 gives 8.00 and 3 × 8.00 gives 24.00. In the row after this one 10.005 rounds
        // half up to 10.01, and 3 × 10.01 is 30.03; the unrounded price would give 30.015, shown
        // as 30.02.
        QTest::newRow("forwards") << false << QStringList{"10", "3", "0.8", "", ""}
                                  << QStringList{"10.00", "3.00", "0.80", "8.00", "24.00"};
        // The amount is the quantity times the discounted price as shown, not as computed.
        QTest::newRow("rounded price") << false << QStringList{"10.005", "3", "1", "", ""}
                                       << QStringList{"10.005", "3.00", "1.00", "10.01", "30.03"};
        // Backwards, the amount is kept and the price follows: 25 / 3 rounds to 8.33, and 8.33 /
        // 0.8 = 10.4125 gives 10.41. Without the rounding in between it would be 10.42. The amount
        // stays 25.00 although 3 × 8.33 is 24.99.
        QTest::newRow("backwards") << true << QStringList{"10", "3", "0.8", "8.00", "25"}
                                   << QStringList{"10.41", "3.00", "0.80", "8.33", "25.00"};
        // Nothing can be divided by a quantity or rate of 0, so both are replaced by 1 and the
        // amount becomes the price: 12 / 1 / 1 = 12.00 in place of the typed 10.
        QTest::newRow("backwards zeros") << true << QStringList{"10", "0", "0", "", "12"}
                                         << QStringList{"12.00", "1.00", "1.00", "12.00", "12.00"};
        // With no amount to work back from, the line is calculated forwards even though fromAmount
        // is true: 2 × 10.00 = 20.00.
        QTest::newRow("backwards, no amount")
            << true << QStringList{"10", "2", "1", "", ""}
            << QStringList{"10.00", "2.00", "1.00", "10.00", "20.00"};
        // A line without a price, quantity or rate has no amount: the totals agree with it.
        QTest::newRow("emptied price") << false << QStringList{"", "3", "1", "6.00", "18.00"}
                                       << QStringList{"", "3.00", "1.00", "", ""};
        // Unlike the rate of 0 when working backwards, an empty rate is not replaced by 1. It
        // stays empty, and so do the discounted price and the amount.
        QTest::newRow("no rate") << false << QStringList{"10", "3", "", "", ""}
                                 << QStringList{"10.00", "3.00", "", "", ""};
    }
    void recalculation()
    {
        QFETCH(bool, fromAmount);
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        BillDraft draft;
        // Line 2 stands below an empty line and is recalculated all the same.
        putLine(draft, 1, in);
        draft.recalculate(fromAmount);
        QCOMPARE(numbersOf(draft, 1), out);
        const BillDraft::Totals t = draft.totals(Decimal());
        // A line whose amount came out empty adds nothing, so the total equals Decimal(). The byte
        // array from toLatin1() lives until the end of the full expression, which keeps the
        // pointer valid inside dec().
        QCOMPARE(t.billMoney, out[4].isEmpty() ? Decimal() : dec(out[4].toLatin1().constData()));
    }

    // The cell being typed in keeps what is typed while its line follows.
    void cellBeingTypedIsKept()
    {
        BillDraft draft;
        putLine(draft, 0, {"10", "3", "1", "", "25"});
        // The second argument names the row and column being edited. Forwards, 3 × 10.00 would
        // turn the amount into 30.00; the named cell keeps its 25, read back as 25.00.
        draft.recalculate(false, {0, D::ColSpMoney});
        QCOMPARE(numbersOf(draft, 0), QStringList({"10.00", "3.00", "1.00", "10.00", "25.00"}));
    }

    void totals()
    {
        BillDraft draft;
        draft.setFormats("0.00", "0.", "0.00");
        // Row 1 stays empty between the two lines, so a total that stopped at the first gap would
        // miss row 2. Each line comes to 24.00; 2 × 24.00 = 48.00, less the 4 passed to totals(),
        // leaves 44.00.
        for (int r : {0, 2})
            putLine(draft, r, {"10", "3", "0.8"});
        draft.recalculate(false);
        const BillDraft::Totals t = draft.totals(dec("4"));
        QCOMPARE(t.billQty.format("0."), "6");
        QCOMPARE(t.billMoney.format("0.00"), "48.00");
        QCOMPARE(t.ysMoney.format("0.00"), "44.00");
    }

    void priceRules_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("field1");
        QTest::addColumn<QString>("last"); // "" when no earlier bill
        QTest::addColumn<QString>("price");
        QTest::newRow("sale price") << "送货单价"
                                    << "9"
                                    << ""
                                    << "10";
        // A level the rules do not know falls back on the sale price 10; it neither fails nor
        // takes field1.
        QTest::newRow("unknown level") << "批发价"
                                       << "9"
                                       << ""
                                       << "10";
        // Blanks around the level name are ignored. Compared as it stands, the text would match no
        // level and the sale price 10 would come out.
        QTest::newRow("level two") << " 送货单价二 "
                                   << "9"
                                   << ""
                                   << "9";
        QTest::newRow("level two, price format") << "送货单价二"
                                                 << "8.555"
                                                 << ""
                                                 << "8.56";
        // An empty text counts as 0: the product is placed at 0, not refused.
        QTest::newRow("level two, empty") << "送货单价二"
                                          << ""
                                          << ""
                                          << "0";
        QTest::newRow("level two, blanks") << "送货单价二"
                                           << "  "
                                           << ""
                                           << "0";
        QTest::newRow("earlier bill wins") << "送货单价二"
                                           << "9"
                                           << "7.5"
                                           << "7.5";
        // The price format applies to an earlier bill's price too. 7.125 rounds half up to 7.13;
        // rounding halves to the even digit would give 7.12.
        QTest::newRow("earlier bill, price format") << "送货单价"
                                                    << "9"
                                                    << "7.125"
                                                    << "7.13";
    }
    void priceRules()
    {
        QFETCH(QString, level);
        QFETCH(QString, field1);
        QFETCH(QString, last);
        QFETCH(QString, price);
        // field2 holds 8.5, a price no row expects, so reading the third level's text by mistake
        // shows up as a wrong result.
        const D::Product p = product("10", field1, "8.5");
        const std::optional<Decimal> lastPrice =
            last.isEmpty() ? std::nullopt : std::optional(dec(last.toLatin1().constData()));
        QCOMPARE(D::startingPrice(p, level, lastPrice, "0.00"), dec(price.toLatin1().constData()));
    }
    void priceRulesRefuseText()
    {
        // A level price that is no number is a conversion error, even when a last price exists.
        const D::Product p = product("10", "9", "abc");
        QVERIFY_THROWS_EXCEPTION(AppError, D::startingPrice(p, "送货单价三", dec("7"), "0.00"));
        // The same product gives 10 here: its unusable third price does no harm when no level asks
        // for it. A product without a sale price starts at Decimal() and raises no error.
        QCOMPARE(D::startingPrice(p, std::nullopt, std::nullopt, "0.00"), dec("10"));
        QCOMPARE(D::startingPrice(product(nullptr, "", ""), "送货单价", std::nullopt, "0.00"),
                 Decimal());
    }

    // What a cell refuses leaves the bill as it was.
    void refusals_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Messages count rows from 1 and name the column by its caption, so row 0 appears as 第1行
        // and the captions set in refusals() are part of the expected text.
        QTest::newRow("exponent") << int(D::ColSpQty) << "1e5"
                                  << "第1行数量“1e5”不是有效的数字。";
        // 10,000,000 is past the largest quantity. 9,999,999, used further down, is accepted as a
        // quantity and fails only on the amount it leads to.
        QTest::newRow("quantity too large") << int(D::ColSpQty) << "10000000"
                                            << "数值超出范围。";
        QTest::newRow("price too large") << int(D::ColSpPrice) << "100000000"
                                         << "数值超出范围。";
        QTest::newRow("fifth decimal") << int(D::ColJk) << "0.00001"
                                       << "第1行折扣“0.00001”的小数超过4位，请改正。";
        // At 100.00 a quantity of 9,999,999 is beyond a line's amount.
        QTest::newRow("quantity makes amount too large")
            << int(D::ColSpQty) << "9999999"
            << "第1行金额将超出范围（最大为99999999.99），请改正。";
        // 100 × 9,999,999 = 999,999,900 is too large as a discounted price and, at quantity 1, as
        // an amount too. The message has to name the discounted price.
        QTest::newRow("rate makes price too large")
            << int(D::ColJk) << "9999999"
            << "第1行折后价将超出范围（最大为99999999.9999），请改正。";
        QTest::newRow("amount too large") << int(D::ColSpMoney) << "100000000"
                                          << "数值超出范围。";
        // Working backwards from an amount over a tiny rate would make the price too large.
        QTest::newRow("amount over tiny rate")
            << int(D::ColSpMoney) << "99999999"
            << "第1行单价将超出范围（最大为99999999.9999），请改正。";
    }
    void refusals()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        BillDraft draft;
        draft.setCaptions({"序号", "商品编码", "商品名称", "规格型号", "单位", "条形码", "品牌",
                           "颜色", "单价", "数量", "折扣", "折后价", "金额", "备注", ""});
        // The tiny rate serves the backwards case: 99,999,999 / 1 / 0.0001 = 999,999,990,000 is
        // far past the price limit, while at rate 1 the price would be 99,999,999 and fit.
        putLine(draft, 0, {"100", "1", column == D::ColSpMoney ? "0.0001" : "1"});
        draft.recalculate(false);
        const QString before = draft.snapshot();
        QString why;
        QVERIFY(!draft.setText(0, column, text, &why));
        QCOMPARE(why, message);
        QCOMPARE(draft.snapshot(), before);
    }

    // The lines together may not exceed one amount's limit: the receivable has it.
    void billTotalStaysInRange()
    {
        BillDraft draft;
        putLine(draft, 0, {"1000", "90000", "1"});
        putLine(draft, 1, {"1000", "1", "1"});
        draft.recalculate(false);
        QCOMPARE(draft.text(0, D::ColSpMoney), "90000000.00");
        QString why;
        // 90,000,000 + 10,000 × 1000 = 100,000,000 passes the limit by one cent, though the second
        // line alone would fit. A quantity of 9,999 brings the bill to 99,999,000 and is accepted
        // below.
        QVERIFY(!draft.setText(1, D::ColSpQty, "10000", &why));
        QCOMPARE(why, "合计金额将超出范围（最大为99999999.99），请改正。");
        QVERIFY(!draft.setText(1, D::ColSpMoney, "10000000", &why));
        QVERIFY(draft.setText(1, D::ColSpQty, "9999"));
        // setText has not recalculated the second line, whose amount still reads 1000.00, but the
        // check goes by the new quantity: 99,000,000 + 9,999 × 1100 = 109,998,900. With the old
        // quantity of 1 the sum would be 99,001,100 and pass.
        QVERIFY(!draft.setRateOfAll("1.1", &why));
        QCOMPARE(why, "合计金额将超出范围（最大为99999999.99），请改正。");
        QCOMPARE(draft.text(0, D::ColJk), "1.00");
        QCOMPARE(draft.text(1, D::ColSpMoney), "1000.00");
    }

    void scannedAgain()
    {
        BillDraft draft;
        draft.setFormats("0.00", "0.", "0.00");
        // -1 tells the caller that no line holds the product yet; otherwise the result is the row
        // whose quantity was raised. The code is matched without its surrounding blanks.
        QCOMPARE(draft.addOneOf("P1"), -1);
        putLine(draft, 3, {"10", "2.5", "1"});
        QCOMPARE(draft.addOneOf(" P1 "), 3);
        QCOMPARE(draft.text(3, D::ColSpQty), "3.5");
        // A blank quantity counts as 0.
        QVERIFY(draft.setText(3, D::ColSpQty, ""));
        QCOMPARE(draft.addOneOf("P1"), 3);
        QCOMPARE(draft.text(3, D::ColSpQty), "1");
        // At the largest quantity the scan is refused, not wrapped or cut.
        QVERIFY(draft.setText(3, D::ColSpPrice, "0"));
        QVERIFY(draft.setText(3, D::ColSpQty, "9999999"));
        // The price was set to 0 so that the quantity limit alone can refuse. At a price of 10 the
        // next quantity, 10,000,000, would also push the amount to 100,000,000, past its own
        // limit.
        QVERIFY_THROWS_EXCEPTION(AppError, draft.addOneOf("P1"));
        QCOMPARE(draft.text(3, D::ColSpQty), "9999999");
    }

    void wholeBillRate()
    {
        BillDraft draft;
        putLine(draft, 0, {"10", "3", "1"});
        putLine(draft, 1, {"20", "1", "1"});
        // setRateOfAll recalculates by itself: neither line had an amount before, and no
        // recalculate() follows. 10 × 0.9 = 9.00, times 3 is 27.00.
        QVERIFY(draft.setRateOfAll("0.9"));
        QCOMPARE(numbersOf(draft, 0), QStringList({"10.00", "3.00", "0.90", "9.00", "27.00"}));
        QCOMPARE(draft.text(1, D::ColSpMoney), "18.00");
        QCOMPARE(draft.text(2, D::ColJk), ""); // rows without a product stay empty
        // A rate that makes a line overflow changes no line.
        QVERIFY(draft.setText(1, D::ColSpQty, "4000000"));
        QString why;
        // At rate 2 the first line would fit with 3 × 20 = 60, the second would not with 4,000,000
        // × 40 = 160,000,000. The first line must keep 0.90 although the refusal comes from a line
        // below it.
        QVERIFY(!draft.setRateOfAll("2", &why));
        QCOMPARE(why, "第2行金额将超出范围（最大为99999999.99），请改正。");
        QCOMPARE(draft.text(0, D::ColJk), "0.90");
        // An empty rate is accepted. It clears the rate, and with it the amount that can no longer
        // be worked out.
        QVERIFY(draft.setRateOfAll(""));
        QCOMPARE(draft.text(0, D::ColJk), "");
        QCOMPARE(draft.text(0, D::ColSpMoney), "");
    }

    void linesAndState()
    {
        BillDraft draft;
        draft.markClean();
        QVERIFY(!draft.isModified());
        QVERIFY(!draft.isComplete());
        putLine(draft, 0, {"10", "3", "1"});
        QVERIFY(draft.isModified());
        QVERIFY(!draft.isComplete()); // no amount yet
        draft.recalculate(false);
        QVERIFY(draft.isComplete());
        QVERIFY(draft.setText(0, D::ColSpNote, " 轻放 "));
        QVERIFY(draft.setText(0, D::ColSpInPrice, "6.5"));
        const QList<DeliveryBillLine> lines = draft.lines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].spMoney, dec("30"));
        // spInMoney is the quantity times the purchase price, 3 × 6.5 = 19.5, with no further
        // recalculate() needed. The note keeps its blanks, unlike the code passed to addOneOf.
        QCOMPARE(lines[0].spInMoney, dec("19.5"));
        QCOMPARE(lines[0].spNote, " 轻放 ");
        draft.markClean();
        QVERIFY(!draft.isModified());
        // Back to what was marked clean: nothing of the user's to lose.
        QVERIFY(draft.setText(0, D::ColSpQty, "4"));
        QVERIFY(draft.isModified());
        // The state is compared with the marked one, not latched by the first edit. Recalculation
        // had left this cell as 3.00, so typing that text brings the marked state back.
        QVERIFY(draft.setText(0, D::ColSpQty, "3.00"));
        QVERIFY(!draft.isModified());

        // A stored note longer than the grid keeps every line; the empty rows continue the
        // numbering.
        QList<DeliveryBillLine> stored;
        for (int i = 0; i < BillDraft::LineRows + 5; ++i) {
            DeliveryBillLine l;
            l.sh = i + 1;
            l.spCode = QString("P%1").arg(i);
            l.spMoney = dec("1");
            stored << l;
        }
        draft.load(stored);
        QCOMPARE(draft.lines().size(), BillDraft::LineRows + 5);
        stored = stored.mid(0, 2);
        stored[1].sh = 7;
        draft.load(stored);
        QCOMPARE(draft.rowCount(), BillDraft::LineRows);
        QCOMPARE(draft.text(2, D::ColSh), "8");
        draft.removeLine(0);
        QCOMPARE(draft.text(0, D::ColSh), "7");
        QCOMPARE(draft.rowCount(), BillDraft::LineRows - 1);
    }

    // The table model stays consistent through every change of the draft.
    void model()
    {
        BillDraft draft;
        BillLinesModel model(draft);
        // The tester rechecks the model whenever it signals a change, so it has to exist before
        // the draft is touched. In QtTest mode an inconsistency fails the test.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy refused(&model, &BillLinesModel::refused);
        QCOMPARE(model.rowCount(), BillDraft::LineRows);
        QCOMPARE(model.columnCount(), int(BillDraft::ColumnCount));
        putLine(draft, 0, {"10", "3", "1"});
        draft.recalculate(false);
        QCOMPARE(model.data(model.index(0, D::ColSpMoney)).toString(), "30.00");
        QCOMPARE(model.data(model.index(0, D::ColSpMoney), Qt::TextAlignmentRole).toInt() &
                     Qt::AlignRight,
                 int(Qt::AlignRight));
        // A full-width digit, as Chinese input methods produce, is taken as the plain digit.
        QVERIFY(model.setData(model.index(0, D::ColSpQty), "２"));
        QCOMPARE(draft.line(0).spQty, dec("2"));
        QVERIFY(!model.setData(model.index(0, D::ColSpQty), "1e5"));
        QCOMPARE(refused.size(), 1);
        // This draft has no captions yet, so the message leaves the column name out;
        // refusals_data() shows the form with one. The text is the signal's second argument.
        QCOMPARE(refused[0][1].toString(), "第1行“1e5”不是有效的数字。");
        QVERIFY(model.setHeaderData(D::ColSpQty, Qt::Horizontal, "数量"));
        QCOMPARE(model.headerData(D::ColSpQty, Qt::Horizontal).toString(), "数量");
        QVERIFY(model.flags(model.index(0, D::ColSpQty)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(0, D::ColSh)) & Qt::ItemIsEditable));
        QVERIFY(!(model.flags(model.index(0, D::ColSpInPrice)) & Qt::ItemIsEditable));
        model.setReadOnly(true);
        QVERIFY(!(model.flags(model.index(0, D::ColSpQty)) & Qt::ItemIsEditable));
        draft.removeLine(0);
        QCOMPARE(model.rowCount(), BillDraft::LineRows - 1);
        // The table is one row short after the removal. Clearing, loading and setting the rate all
        // run under the tester, and the table is back at LineRows although a single line was
        // loaded.
        draft.clearLines();
        draft.load({DeliveryBillLine()});
        draft.setRateOfAll("0.5");
        QCOMPARE(model.rowCount(), BillDraft::LineRows);
    }
};

// The draft and its model need no windows, so the test runs on a QCoreApplication. The moc output
// is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBillDraft)
#include "tst_billdraft.moc"
