/*
 * Drives the bill entry window against a database and a scripted prompter. Before each test,
 * init() sets up a new fixture, a data module, three products and four customers; the test then
 * builds a TestBill and works through its methods, buttons and grid. Messages are collected for
 * comparison, and a test that depends on an answer queues it before the call that asks. Session
 * settings decide which price is offered and whether saving also audits. Window sizes and column
 * widths pass from one window to the next through a file under the fixture's application path.
 */
#include "AppFixture.h"
#include "BillKeypadWidget.h"
#include "BillLinesGrid.h"
#include "DataGrid.h"
#include "IniFile.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmBaseBillForm.h"
#include "TfrmSelectSp.h"
#include "TfrmstrGridColSet.h"
#include "Transaction.h"
#include "WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// The smallest document window: captions, and a scan picker that answers from the test.
class TestBill final : public TfrmBaseBillForm
{
public:
    // The object name is also the name of the layout file, GridDB/frmSXCHBill.ini, which
    // layoutFile() and opensWithinTheScreen() work on. InitGrid() is called here because a virtual
    // call made while the base is being constructed would not reach this override.
    TestBill(Tdm &dm, Prompter &prompter) : TfrmBaseBillForm(dm, prompter)
    {
        setObjectName("frmSXCHBill");
        InitGrid();
    }
    // One caption for each column, in column order. The last one, over the purchase price, is left
    // empty; columnSettings() counts on that, since a column without a caption is not offered
    // there.
    void InitGrid() override
    {
        grid()->setHorizontalHeaderLabels({"序号", "商品编码", "商品名称", "规格型号", "单位",
                                           "条形码", "品牌", "颜色", "单价", "数量", "折扣",
                                           "折后价", "金额", "备注", ""});
    }
    // Answers in place of a choice by the user when several products share a barcode. It notes the
    // codes offered and returns pickRow as the chosen row, where -1 means nothing was picked.
    // offered grows with each call, so it has to be compared before the next shared scan.
    int pickScannedProduct(RecordSetModel &products, const QString &) override
    {
        for (int r = 0; r < products.rowCount(); ++r)
            offered << products.text(r, "SPCODE");
        return pickRow;
    }
    QStringList offered;
    int pickRow = -1;
};

QStringList column(const BillLinesGrid *grid, int col, int rows)
{
    QStringList texts;
    for (int r = 0; r < rows; ++r)
        texts << grid->cellText(r, col);
    return texts;
}
} // namespace

class TestBillForm : public QObject
{
    Q_OBJECT

private:
    // dm is built on the session and settings of fx and has to be destroyed first. cleanup() does
    // so explicitly, and the order of declaration gives the same result, as members are destroyed
    // in reverse.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    // sn is the barcode. outPrice, field1 and field2 become the sale price and the second and
    // third level prices; the levels are passed as text, so one can hold "abc" or nothing. The
    // cost of 6.5 comes back as the purchase price in priceRules().
    void addProduct(const QString &code, const QString &sn, const char *outPrice,
                    const char *field1, const char *field2)
    {
        TestDataBuilder(*dm)
            .product(code)
            .name("商品" + code)
            .model("箱装")
            .unit("箱")
            .barcode(sn)
            .brand("栖川")
            .color("红")
            .cost("6.5")
            .prices(outPrice, field1, field2)
            .note("备注")
            .add();
    }
    // Notes entered at the given times, which the services cannot back-date.
    void addBill(const QString &code, const QString &cusCode, const QString &inputDate,
                 const QString &spCode, const QString &jkPrice)
    {
        // The head and its one line are written in a single transaction. ISSH is FALSE, and
        // priceRules() still expects the line's JKPRICE to be found as an earlier price.
        Transaction tr(dm->database());
        dm->exec("INSERT INTO BUSBILL (BILLCODE, CUSCODE, INPUTDATE, BILLTYPE, ISSH) VALUES "
                 "(?, ?, ?, 'XS', FALSE)",
                 {code, cusCode, inputDate});
        dm->exec("INSERT INTO BUSBILL_2 (BILLCODE, SPCODE, JKPRICE, SH) VALUES (?, ?, ?, 1)",
                 {code, spCode, jkPrice});
        tr.commit();
    }
    void loadProducts(RecordSetModel &model)
    {
        // Sorting by code fixes the row numbers the tests pick by: row 0 is P1, row 1 is P2 and
        // row 2 is P3.
        QSqlQuery q = dm->exec("SELECT * FROM ZLSPINFO ORDER BY SPCODE");
        model.load(q);
    }
    // Places the products in the empty rows from the top, as a multiple pick does.
    void place(TestBill &bill, const QList<int> &rows, const QString &cusCode = "K0")
    {
        RecordSetModel model;
        loadProducts(model);
        bill.FillSpToGrid(cusCode, "XS", &model, rows);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY(dm->DataModuleCreate());
        // Whatever was shown while the data module started is dropped, because the tests compare
        // exact messages and their number.
        fx->prompter.clear();
        // P1 has three usable prices. P2 has a second price that is no number and shares its
        // barcode with P3, whose second and third prices are empty. Several tests depend on these
        // differences.
        addProduct("P1", "690001", "10", "9", "8.5");
        addProduct("P2", "690002", "20", "abc", "18");
        addProduct("P3", "690002", "30", "", "");
        TestDataBuilder data(*dm);
        // K0 has no level and K2's level has blanks around it. The codes K9 and KX used by the
        // price rules are not created here.
        for (const auto &[code, level] : QList<QPair<QString, QString>>{
                 {"K0", ""}, {"K1", "送货单价"}, {"K2", " 送货单价二 "}, {"K3", "送货单价三"}})
            data.customer(code).name("客户" + code).priceLevel(level).add();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    void priceRules_data()
    {
        QTest::addColumn<QString>("cusCode");
        QTest::addColumn<int>("sxPrice");
        QTest::addColumn<bool>("earlierBill");
        QTest::addColumn<QString>("price");
        // The customer's own earlier bill has 7.50; a later bill of another customer 6.25.
        const struct
        {
            const char *cus;
            const char *levelPrice;
        } levels[] = {
            {"K0", "10.00"}, {"K1", "10.00"}, {"K2", "9.00"}, {"K3", "8.50"}, {"KX", "10.00"}};
        // Five customers, three settings and two cases of earlier bills make 30 rows. Setting 1
        // keeps to the level price, 2 takes the latest bill of any customer and 3 the latest of
        // this one. Without an earlier bill, 2 and 3 fall back on the level price. KX is not on
        // file and gets the sale price.
        for (const auto &l : levels) {
            for (int sx = 1; sx <= 3; ++sx) {
                for (bool earlier : {false, true}) {
                    QString expected = l.levelPrice;
                    if (earlier && sx == 2)
                        expected = "6.25";
                    if (earlier && sx == 3)
                        expected = "7.50";
                    QTest::addRow("%s sx%d %s", l.cus, sx, earlier ? "bill" : "none")
                        << QString(l.cus) << sx << earlier << expected;
                }
            }
        }
    }
    void priceRules()
    {
        QFETCH(QString, cusCode);
        QFETCH(int, sxPrice);
        QFETCH(bool, earlierBill);
        QFETCH(QString, price);
        // XS.2 is newer than XS.1 but belongs to K9, so settings 2 and 3 give different prices.
        // XS.3 is the newest and the customer's own, but it is for P2: a lookup that ignored the
        // product would return 1.
        if (earlierBill) {
            addBill("XS.1", cusCode, "2026-01-05 09:00:00", "P1", "7.5");
            addBill("XS.2", "K9", "2026-02-01 09:00:00", "P1", "6.25");
            addBill("XS.3", cusCode, "2026-03-01 09:00:00", "P2", "1"); // another product
        }
        fx->session.SXPrice = sxPrice;
        TestBill bill(*dm, fx->prompter);
        // The blanks around the code have to be ignored: looked up as it stands, " K2 " would
        // match no customer and P1 would come out at 10.00, not 9.00.
        place(bill, {0}, " " + cusCode + " ");
        const BillLinesGrid *g = bill.grid();
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpPrice), price);
        QCOMPARE(g->cellText(0, BillLinesGrid::ColJkPrice), price);
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpQty), "1");
        QCOMPARE(g->cellText(0, BillLinesGrid::ColJk), "1");
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpInPrice), "6.5");
        // Placing a product sets quantity and rate to 1, so the discounted price equals the price,
        // but it does not work out the amount.
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpMoney), "");
        QCOMPARE(fx->prompter.messages.size(), 0);
    }

    // Only sales and returns take products; a level price that is not a number stops the
    // placing with the conversion error, and the lines placed before stay.
    void pickerRefusals()
    {
        TestBill bill(*dm, fx->prompter);
        RecordSetModel model;
        loadProducts(model);
        // The type SK is turned away without a message: the single one counted below comes from
        // the next call, which also shows that a type in lower case is accepted.
        bill.FillSpToGrid("K2", "SK", &model, {0, 1});
        QCOMPARE(bill.GetGridRowCount(), 0);
        bill.FillSpToGrid("K2", "xt", &model, {0, 1, 2});
        // P1 was placed, P2 failed on its second price "abc", and P3 was not reached although its
        // own price would have been accepted as 0.
        QCOMPARE(column(bill.grid(), BillLinesGrid::ColSpCode, 3), QStringList({"P1", "", ""}));
        QCOMPARE(fx->prompter.messages.size(), 1);
        QCOMPARE(fx->prompter.messages[0].kind, Prompter::MessageKind::Error);
        QVERIFY(fx->prompter.lastText().contains("abc"));
    }

    // A second or third price left empty in the product record is a price of 0, as an empty text
    // counts everywhere; it does not stop the product from being placed.
    void emptyLevelPriceCountsAsZero()
    {
        TestBill bill(*dm, fx->prompter);
        for (const char *customer : {"K2", "K3"}) {
            // A single pick goes to the line under the cursor. Putting the cursor back on row 0
            // makes the K3 pick overwrite the K2 line, so both are read from the same row.
            bill.grid()->setCurrentCell(0, BillLinesGrid::ColSpCode);
            place(bill, {2}, customer);
            QCOMPARE(bill.grid()->cellText(0, BillLinesGrid::ColSpCode), "P3");
            QCOMPARE(bill.grid()->cellText(0, BillLinesGrid::ColSpPrice), "0.00");
            QCOMPARE(bill.grid()->cellText(0, BillLinesGrid::ColJkPrice), "0.00");
        }
        QCOMPARE(fx->prompter.messages.size(), 0);
    }

    void pickerRows()
    {
        TestBill bill(*dm, fx->prompter);
        BillLinesGrid *g = bill.grid();
        // Two products chosen in the product picker go into the empty rows from the top,
        // skipping filled ones.
        g->setCellText(1, BillLinesGrid::ColSpCode, "手写");
        TfrmSelectSp picker(*dm, fx->prompter);
        picker.prepare("XS");
        for (int row : {0, 2})
            picker.grid()->view()->selectionModel()->select(picker.model()->index(row, 0),
                                                            QItemSelectionModel::Select |
                                                                QItemSelectionModel::Rows);
        // The selected picker rows 0 and 2 are P1 and P3. They land in grid rows 0 and 2, because
        // row 1 is taken by the code written by hand.
        bill.FillSpToGrid("K0", "XS", picker.model(), picker.selectedRows());
        QCOMPARE(column(g, BillLinesGrid::ColSpCode, 4), QStringList({"P1", "手写", "P3", ""}));
        QCOMPARE(column(g, BillLinesGrid::ColSpName, 3), QStringList({"商品P1", "", "商品P3"}));
        QCOMPARE(g->cellText(2, BillLinesGrid::ColSpPrice), "30.00");
        QCOMPARE(g->cellText(2, BillLinesGrid::ColSpNote), "备注");
        // A single pick replaces the line under the cursor, whatever it holds.
        g->setCurrentCell(1, BillLinesGrid::ColSpCode);
        place(bill, {0});
        QCOMPARE(column(g, BillLinesGrid::ColSpCode, 3), QStringList({"P1", "P1", "P3"}));
        QCOMPARE(g->cellText(1, BillLinesGrid::ColSpKg), "箱装");

        // Three picked with two rows left: two placed, then the no-room warning.
        for (int r = 3; r < BillLinesGrid::LineRows - 2; ++r)
            g->setCellText(r, BillLinesGrid::ColSpCode, "X");
        // The loop above leaves the last two rows free. P1 and P2 take them, and P3 is left out
        // with the warning. An error at P2 would stop this, but K0 has no level, so its "abc" does
        // not matter.
        place(bill, {0, 1, 2});
        QCOMPARE(bill.GetGridRowCount(), BillLinesGrid::LineRows);
        QCOMPARE(g->cellText(BillLinesGrid::LineRows - 1, BillLinesGrid::ColSpCode), "P2");
        QCOMPARE(fx->prompter.lastText(),
                 "当前表格行不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。");
    }

    void barcodeScan()
    {
        TestBill bill(*dm, fx->prompter);
        BillLinesGrid *g = bill.grid();
        fx->session.SXPrice = 1;
        // K3 is on the third level, so P1 comes in at 8.50. The blanks around the scanned code are
        // ignored.
        bill.FillSpToGrid_SN("K3", " 690001 ", "XS");
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpCode), "P1");
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpPrice), "8.50");
        // The same product again raises its line's quantity instead of adding a line.
        g->setCellText(0, BillLinesGrid::ColSpQty, "2.5");
        // The scan adds one to whatever quantity is there, fractions included: 2.5 + 1 = 3.5.
        bill.FillSpToGrid_SN("K3", "690001", "XS");
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpQty), "3.5");
        QCOMPARE(bill.GetGridRowCount(), 1);

        // A shared barcode offers exactly its products; nothing picked places nothing.
        bill.FillSpToGrid_SN("K0", "690002", "XS");
        QCOMPARE(bill.offered, QStringList({"P2", "P3"}));
        QCOMPARE(bill.GetGridRowCount(), 1);
        // From here on the picker answers with the second product offered, P3, which goes into the
        // next empty line.
        bill.pickRow = 1;
        bill.FillSpToGrid_SN("K0", "690002", "XS");
        QCOMPARE(g->cellText(1, BillLinesGrid::ColSpCode), "P3");

        // A product out of use is not found by its barcode.
        dm->exec("UPDATE ZLSPINFO SET SPSTATE=FALSE WHERE SPCODE='P1'");
        bill.barcodeEdit()->setText("690001");
        // P1 still stands in the first line, yet its quantity stays at 3.5: the barcode has to
        // lead to a product in use before an existing line is raised.
        bill.FillSpToGrid_SN("K0", "690001", "XS");
        QCOMPARE(fx->prompter.lastText(),
                 "系统找不到该商品条码，请确认商品资料中是否已录入该条码。");
        QCOMPARE(fx->prompter.messages.last().caption, "系统警告");
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpQty), "3.5");
        // A blank code is ignored without a message, so the count stays at the one warning above.
        bill.FillSpToGrid_SN("K0", "  ", "XS");
        QCOMPARE(fx->prompter.messages.size(), 1);
    }

    void removeClearCopy()
    {
        TestBill bill(*dm, fx->prompter);
        BillLinesGrid *g = bill.grid();
        for (int r = 0; r < 5; ++r)
            g->setCellText(r, BillLinesGrid::ColSpCode, QString("C%1").arg(r + 1));
        // Line numbers move with their lines: removing line 3 leaves 1, 2, 4, 5.
        g->setCurrentCell(2, BillLinesGrid::ColSpCode);
        bill.DeleteDetailInfo();
        // Empty rows keep their numbers as well, which is why the fifth row now shows 6. No row is
        // added for the removed one until clearGrid() restores the full length.
        QCOMPARE(column(g, BillLinesGrid::ColSh, 5), QStringList({"1", "2", "4", "5", "6"}));
        QCOMPARE(column(g, BillLinesGrid::ColSpCode, 5), QStringList({"C1", "C2", "C4", "C5", ""}));
        QCOMPARE(g->rowCount(), BillLinesGrid::LineRows - 1);
        QCOMPARE(bill.GetGridRowCount(), 4);

        bill.copyGrid();
        const QString copied = QApplication::clipboard()->text();
        // A heading and four filled lines, each ended by a line break; empty rows are not copied.
        // The line number is left out, so the heading starts with the product code. Empty cells
        // still get their tabs, which keeps the columns lined up when pasted.
        QCOMPARE(copied.count('\n'), 5);
        QVERIFY(copied.startsWith("商品编码\t商品名称\t"));
        QVERIFY(copied.contains("C4\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n"));

        // The first answer declines, and the four lines have to survive it; the second one
        // confirms. Clearing then brings back the removed row and numbers the lines from 1 again,
        // so row 199 reads 200.
        fx->prompter.answers.enqueue(false);
        bill.clearGrid();
        QCOMPARE(bill.GetGridRowCount(), 4);
        fx->prompter.answers.enqueue(true);
        bill.clearGrid();
        QCOMPARE(fx->prompter.lastText(), "确定要清除表格中的数据吗？");
        QCOMPARE(bill.GetGridRowCount(), 0);
        QCOMPARE(g->rowCount(), BillLinesGrid::LineRows);
        QCOMPARE(column(g, BillLinesGrid::ColSh, 4), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(g->cellText(199, BillLinesGrid::ColSh), "200");
    }

    void enterMoves()
    {
        TestBill bill(*dm, fx->prompter);
        bill.show();
        BillLinesGrid *g = bill.grid();
        g->setFocus();
        g->setCurrentCell(0, BillLinesGrid::ColSpQty);
        QList<int> visited;
        for (int i = 0; i < 5; ++i) {
            // An open cell editor holds the focus and has to get the key itself; with none open,
            // the grid gets it.
            if (QWidget *editor = QApplication::focusWidget(); editor && editor != g)
                QTest::keyClick(editor, Qt::Key_Return);
            else
                QTest::keyClick(g, Qt::Key_Return);
            QCoreApplication::processEvents();
            // Row and column are packed as row × 100 + column, so 101 is row 1, column 1. From the
            // quantity in column 9, Enter goes to the price (8), the rate (10), the discounted
            // price (11) and the note (13), passing over the amount (12), and then to the product
            // code of the next row.
            visited << g->currentRow() * 100 + g->currentColumn();
        }
        QCOMPARE(visited, QList<int>({8, 10, 11, 13, 101}));

        // Enter in the note of the last row saves the bill.
        g->setCurrentCell(BillLinesGrid::LineRows - 1, BillLinesGrid::ColSpNote);
        // Escape closes an editor that may still be open. The signal is then emitted directly, so
        // the save is tied to the row and column passed along and not to a key event.
        QTest::keyClick(g, Qt::Key_Escape);
        g->setFocus();
        Q_EMIT g->enterPressed(BillLinesGrid::LineRows - 1, BillLinesGrid::ColSpNote);
        QCOMPARE(fx->prompter.lastText(), "单据保存成功，审核后单据正式生效，是否审核？");
        QVERIFY(!bill.saveButton()->isEnabled());
    }

    void saveFlow_data()
    {
        QTest::addColumn<int>("saveAndSh");
        QTest::addColumn<bool>("mayAudit");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("audited");
        // SaveAndSh is 0 or 1, with or without the right to audit. With 0 the user is asked if he
        // may audit, and the bill is just saved if he may not. With 1 it is audited without a
        // question, or kept as a draft when the right is missing.
        QTest::newRow("ask, yes") << 0 << true << true
                                  << QStringList{"单据保存成功，审核后单据正式生效，是否审核？",
                                                 "单据信息已审核入账成功。"}
                                  << true;
        QTest::newRow("ask, no") << 0 << true << false
                                 << QStringList{"单据保存成功，审核后单据正式生效，是否审核？"}
                                 << false;
        QTest::newRow("no audit right")
            << 0 << false << false << QStringList{"单据保存成功。"} << false;
        QTest::newRow("save and audit")
            << 1 << true << false << QStringList{"单据信息已保存并审核入账成功。"} << true;
        QTest::newRow("draft") << 1 << false << false << QStringList{"单据已成功存入草稿。"}
                               << false;
    }
    void saveFlow()
    {
        QFETCH(int, saveAndSh);
        QFETCH(bool, mayAudit);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        QFETCH(bool, audited);
        fx->session.SaveAndSh = saveAndSh;
        TestBill bill(*dm, fx->prompter);
        bill.AddRecord();
        bill.NewBill();
        // saveClicked() learns from the button's enabled state whether the user may audit, so it
        // is set once the new bill is ready. The answer queued next matters only in the rows that
        // ask.
        bill.auditButton()->setEnabled(mayAudit);
        fx->prompter.answers.enqueue(answer);
        bill.saveClicked();
        QCOMPARE(fx->prompter.texts(), texts);
        QCOMPARE(bill.auditedStampShown(), audited);
        // A depth of 0 means that each wait notice opened during the save was closed again.
        QCOMPARE(fx->prompter.waitDepth, 0);
        QVERIFY(!bill.saveButton()->isEnabled());
        QVERIFY(!bill.grid()->isEnabled());
        QVERIFY(bill.newButton()->isEnabled());

        // New gives the audit button back its availability at the save, and the new bill is not
        // saved yet.
        bill.newClicked();
        QCOMPARE(bill.auditButton()->isEnabled(), mayAudit);
        QVERIFY(bill.saveButton()->isEnabled() && !bill.newButton()->isEnabled());
        fx->prompter.clear();
        // Called directly, because the button is disabled where the right is missing. The refusal
        // has to come from the method, with the same text in each row.
        bill.auditClicked();
        QCOMPARE(fx->prompter.texts(), QStringList{"单据未保存，不能执行审核过程。"});
    }

    void auditNeedsSave()
    {
        TestBill bill(*dm, fx->prompter);
        bill.auditClicked();
        QCOMPARE(fx->prompter.texts(), QStringList{"单据未保存，不能执行审核过程。"});
        bill.AddRecord();
        bill.NewBill();
        fx->prompter.answers.enqueue(false); // saved, not audited yet
        bill.saveClicked();
        // This is the call that was refused at the start of the test; the save in between is what
        // lets it through.
        bill.auditClicked();
        QCOMPARE(fx->prompter.lastText(), "审核成功，本单据已生效！");
        QCOMPARE(fx->prompter.waitTexts.last(), "正在审核数据,请稍后...");
    }

    void layoutFile()
    {
        {
            // The block closes and destroys the first window before the file is read, so whatever
            // the later window takes over can only come through the file.
            TestBill bill(*dm, fx->prompter);
            bill.show();
            bill.resize(1000, 700);
            bill.grid()->setColumnWidth(3, 155);
            bill.grid()->setColumnHidden(5, true);
            bill.close();
        }
        IniFile file(fx->appPath + "GridDB/frmSXCHBill.ini");
        // X and Y hold the window's width and height here, not its position.
        QCOMPARE(file.readInteger("FormXY", "X", 0), 1000);
        QCOMPARE(file.readInteger("FormXY", "y", 0), 700);
        QCOMPARE(file.readInteger("FormGrid", "3", 0), 155);
        // A hidden column is stored as -1. Column 14, the purchase price, is hidden without this
        // test asking for it. Column 0 is not stored at all, so the default "none" comes back.
        QCOMPARE(file.readInteger("FormGrid", "5", 0), -1);
        QCOMPARE(file.readInteger("FormGrid", "14", 0), -1);
        QCOMPARE(file.readString("FormGrid", "0", "none"), "none");

        // A file listing some columns changes only those.
        QVERIFY(QFile::remove(file.path()));
        // The file was just removed, so this one entry is all it holds. The section is spelled
        // differently from the one read above: names have to match whatever their case.
        file.writeInteger("formgrid", "2", 222);
        TestBill bill(*dm, fx->prompter);
        // Read before show(), while the column has the width given by the constructor. Column 3 is
        // not in the new file, so it must keep this width and not the 155 of the first window.
        const int designed = bill.grid()->columnWidth(3);
        bill.show();
        QCOMPARE(bill.grid()->columnWidth(2), 222);
        QCOMPARE(bill.grid()->columnWidth(3), designed);
        // The default size, as far as this screen (800×600 offscreen) has room for it.
        QCOMPARE(bill.size(), QSize(1240, 720)
                                  .boundedTo(WindowFit::available(&bill))
                                  .expandedTo(bill.minimumSizeHint()));
    }

    // A size kept from a large screen would put the buttons off a small one.
    void opensWithinTheScreen()
    {
        // No window has been closed in this test yet, so the folder for the layout file has to be
        // made by hand.
        QVERIFY(QDir().mkpath(fx->appPath + "GridDB"));
        IniFile file(fx->appPath + "GridDB/frmSXCHBill.ini");
        file.writeInteger("FormXY", "X", 1900);
        file.writeInteger("FormXY", "Y", 1150);
        TestBill bill(*dm, fx->prompter);
        bill.show();
        const QRect screen = bill.screen()->availableGeometry();
        // The stored 1900 × 1150 has to be cut down to the screen. The width must stay below the
        // screen's, while the height may reach it.
        QVERIFY2(bill.width() < screen.width() && bill.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(bill.width())
                                .arg(bill.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QVERIFY(screen.contains(bill.geometry().topLeft()));
        QVERIFY(bill.findChild<QPushButton *>("btnClose")->isVisible());
    }

    void columnSettings()
    {
        TestBill bill(*dm, fx->prompter);
        BillLinesGrid *g = bill.grid();
        g->setColumnHidden(7, true);
        TfrmstrGridColSet set(fx->prompter);
        int offered = 0;
        QString first;
        // Starts as the opposite of the expected state, so the comparison fails if the dialog
        // function does not run.
        Qt::CheckState hiddenShown = Qt::Checked;
        // The function is queued first and runs while ShowME() has its dialog open. It captures
        // local variables by reference, which works because they outlive that call. The answer is
        // queued inside it, before save() asks for confirmation.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            QTreeWidget *list = set.list();
            offered = list->topLevelItemCount();
            first = list->topLevelItem(0)->text(0);
            // The list starts with column 1, so item 6 is grid column 7, hidden above, and item 1
            // is grid column 2.
            hiddenShown = list->topLevelItem(6)->checkState(0);
            list->topLevelItem(6)->setCheckState(0, Qt::Checked);
            list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            fx->prompter.answers.enqueue(true);
            set.save();
            return dialog.result();
        });
        set.ShowME(g);
        QCOMPARE(fx->prompter.dialogsRun, 1);
        // The line number and the uncaptioned purchase price are not offered.
        QCOMPARE(offered, 13);
        QCOMPARE(first, "商品编码");
        QCOMPARE(hiddenShown, Qt::Unchecked);
        QVERIFY(!g->isColumnHidden(7));
        // A column shown again gets the fixed ShownWidth, not the width it had before it was
        // hidden.
        QCOMPARE(g->columnWidth(7), TfrmstrGridColSet::ShownWidth);
        QVERIFY(g->isColumnHidden(2));
        QCOMPARE(fx->prompter.texts(), QStringList({"确定要设置当前表格列参数吗？", "设置成功。"}));
    }

    void keypad()
    {
        TestBill bill(*dm, fx->prompter);
        bill.show();
        auto *check = bill.findChild<QCheckBox *>("chkKeyboard");
        check->setChecked(true);
        QVERIFY(bill.keypad()->isVisible());
        BillLinesGrid *g = bill.grid();
        g->setCurrentCell(0, BillLinesGrid::ColSpQty);
        // The keypad types into whatever cell is being worked on, so the window is made active and
        // the grid gets the focus before the buttons are clicked.
        QApplication::setActiveWindow(&bill);
        g->setFocus();
        // The keypad types into the cell as the keyboard would; its Enter stores the edit.
        for (const char *key : {"btnKey2", "btnKeyDot", "btnKey5", "btnKeyEnter"})
            bill.keypad()->findChild<QPushButton *>(key)->click();
        QCoreApplication::processEvents();
        QCOMPARE(g->cellText(0, BillLinesGrid::ColSpQty), "2.5");
        // Closing the keypad with its own button also has to clear the check box, or the box would
        // claim that a hidden keypad is shown.
        bill.keypad()->findChild<QPushButton *>("btnKeyClose")->click();
        QVERIFY(!bill.keypad()->isVisible());
        QVERIFY(!check->isChecked());
    }

    void viewMode()
    {
        TestBill bill(*dm, fx->prompter);
        // This test adds no bill with this code. What it checks is how the window behaves in view
        // mode, not the contents of a bill.
        bill.ViewRecord("XS.1");
        bill.show();
        bill.grid()->setCurrentCell(0, BillLinesGrid::ColSpCode);
        // isHidden() tells that the button itself was hidden; isVisible() would also be false if
        // just its window were not shown.
        QVERIFY(bill.productButton()->isHidden());
        QVERIFY(!bill.saveButton()->isEnabled() && !bill.auditButton()->isEnabled());
        const QList<QAction *> actions = bill.gridMenu()->actions();
        QVERIFY(!actions[0]->isEnabled() && actions[1]->isEnabled() && !actions[2]->isEnabled());
        // The save button is disabled, but the method is called directly and has to refuse by
        // itself.
        bill.saveClicked();
        QCOMPARE(fx->prompter.lastText(), "保存失败");
    }
};

// Widgets, focus and the clipboard need a QApplication, which this macro creates before it runs
// the tests.
QTEST_MAIN(TestBillForm)
#include "tst_billform.moc"
