/*
 * Follows barcode labels from the product picker to the rendered print. Picked products that have
 * a barcode become rows of the window's BarcodeLabelModel; printing repeats each row by its count
 * into a table, hands that table to TfrmBillReport, and the template makes one page per table row.
 * The picker and the print window are modal, so their handlers are set on fx->prompter before the
 * action that opens them: anyDialog stays in place for each opening, while an entry in dialogs
 * serves one window. init() supplies the three products the counts rest on.
 */
#include "AppFixture.h"
#include "BarcodeLabelModel.h"
#include "ReportDocument.h"
#include "ReportEngine.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmBillReport.h"
#include "TfrmPrintBarCode.h"
#include "TfrmSelectSp.h"
#include "TfrmZlSp.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

using Kind = Prompter::MessageKind;

class TestBarcodeLabels : public QObject
{
    Q_OBJECT

private:
    // Must outlive dm, which is built from its session and settings; cleanup() releases the two in
    // the same order.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    // Only code, name, barcode and price vary. The fixed values are checked too: 500ml and 冷藏 must
    // come back in the label rows.
    void addProduct(const QString &code, const QString &name, const QString &barcode,
                    const char *price = "12.5")
    {
        TestDataBuilder(*dm)
            .product(code)
            .name(name)
            .barcode(barcode)
            .model("500ml")
            .brand("康师傅")
            .color("红")
            .unit("瓶")
            .price(price)
            .note("冷藏")
            .add();
    }
    // The picker answers with every product it lists.
    void pickAll()
    {
        // Stays set until it is replaced, so addProducts() can be called repeatedly. It answers 0
        // for other dialogs, and the print windows get their own handlers through the dialogs
        // queue, which the tests expect to be used first.
        fx->prompter.anyDialog = [](QDialog &dialog) {
            auto *picker = qobject_cast<TfrmSelectSp *>(&dialog);
            if (!picker)
                return 0;
            // The products have to be selected before choose() accepts them and closes the picker.
            picker->findChild<QPushButton *>("btnSelectAll")->click();
            picker->choose();
            return picker->result();
        };
    }
    QStringList codesOf(const ReportDataSet &table)
    {
        QStringList codes;
        // The column is looked up by name, so the result does not depend on the order of the
        // fields.
        for (const QVariantList &row : table.rows)
            codes << row[table.fieldIndex("SPCODE")].toString();
        return codes;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        addProduct("A1", "矿泉水", "6901234567892");
        // A barcode of spaces counts as none. This product is listed in the picker but must never
        // become a label.
        addProduct("A2", "无码货", "   ");
        addProduct("A3", "绿茶", "6909876543210", "3");
        fx->prompter.clear();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    void addingSkipsProductsWithoutBarcode()
    {
        TfrmPrintBarCode w(*dm, fx->prompter);
        QCOMPARE(w.windowTitle(), QStringLiteral("打印条码标签"));
        QString billType;
        fx->prompter.anyDialog = [&billType](QDialog &dialog) {
            auto *picker = qobject_cast<TfrmSelectSp *>(&dialog);
            if (!picker)
                return 0;
            // The bill type is noted while the picker is open, to check which kind of product list
            // the label window asks for.
            billType = picker->FBillType;
            picker->findChild<QPushButton *>("btnSelectAll")->click();
            picker->choose();
            return picker->result();
        };
        w.findChild<QPushButton *>("btnAdd")->click();
        QCOMPARE(billType, QStringLiteral("XS"));
        // A copy of the rows, so the checks below are not affected by products added later.
        const QVector<BarcodeLabel> labels = w.labels()->labels();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0].SpCode, QStringLiteral("A1"));
        QCOMPARE(labels[0].SpSn, QStringLiteral("6901234567892"));
        QCOMPARE(labels[0].SpKg, QStringLiteral("500ml"));
        QCOMPARE(labels[0].SpOutPrice->toString(), QStringLiteral("12.5"));
        QCOMPARE(labels[0].SpNote, QStringLiteral("冷藏"));
        // A2 was picked too but left out, so A3 follows A1 directly. A new row starts with a count
        // of 1.
        QCOMPARE(labels[1].SpCode, QStringLiteral("A3"));
        QCOMPARE(labels[1].SpPrintQty, 1);
        // The same product may be added again; cancelling the picker adds nothing.
        w.findChild<QPushButton *>("btnAdd")->click();
        QCOMPARE(w.labels()->rowCount(), 4);
        // With no handler left, the picker closes without a choice, which stands for the user
        // cancelling it.
        fx->prompter.anyDialog = nullptr;
        w.addProducts();
        QCOMPARE(w.labels()->rowCount(), 4);
        w.findChild<QPushButton *>("btnClear")->click();
        QCOMPARE(w.labels()->rowCount(), 0);
    }

    void printTableRepeatsEachRowByItsCount()
    {
        TfrmPrintBarCode w(*dm, fx->prompter);
        // Rows are added, edited and cleared under the grid.
        QAbstractItemModelTester tester(w.labels(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<ReportDataSet> printed;
        auto printWindow = [&printed](QDialog &dialog) {
            if (auto *report = qobject_cast<TfrmBillReport *>(&dialog))
                printed << report->reportInput().detail;
            return 0;
        };
        // With no rows the window must warn and open no print window; the printed list stays
        // empty.
        w.findChild<QPushButton *>("btnPrint")->click();
        QCOMPARE(
            fx->prompter.lastText(),
            QStringLiteral("没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"));
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Warning);
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("系统警告"));
        QVERIFY(printed.isEmpty());

        pickAll();
        // Picking twice gives the rows A1, A3, A1, A3, so indexes 0 and 2 are both A1.
        w.addProducts();
        w.addProducts();
        // The count is typed in the grid; 0 and negative counts print nothing.
        BarcodeLabelModel *m = w.labels();
        const int qty = BarcodeLabelModel::ColSpPrintQty;
        QVERIFY(m->flags(m->index(0, qty)) & Qt::ItemIsEditable);
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        // The counts end up as 3, 0, 1 and -2. Zero and negative values are accepted in the grid
        // and add no labels, so the table has 3 + 0 + 1 + 0 = 4 rows, all of them A1.
        QVERIFY(m->setData(m->index(0, qty), 3));
        QVERIFY(m->setData(m->index(1, qty), 0));
        QVERIFY(m->setData(m->index(3, qty), -2));
        // Text that is not a number is refused. This comes before the spy is attached, so the
        // signal count below covers the oversized value alone.
        QVERIFY(!m->setData(m->index(2, qty), "两"));
        // A million labels would build a million-row print table: refused, the count stays.
        QSignalSpy refused(m, &BarcodeLabelModel::printQtyRefused);
        QVERIFY(!m->setData(m->index(2, qty), 1000000));
        QCOMPARE(refused.count(), 1);
        // The limit itself is still allowed. The count is set back to 1 straight away, so that the
        // print table stays small.
        QVERIFY(m->setData(m->index(2, qty), BarcodeLabelModel::MaxPrintQty));
        QVERIFY(m->setData(m->index(2, qty), 1));
        // Each click on the print button opens one window and uses up one queued handler, so two
        // are needed.
        fx->prompter.dialogs << printWindow << printWindow;
        w.findChild<QPushButton *>("btnPrint")->click();
        w.findChild<QPushButton *>("btnPrint")->click();
        QCOMPARE(printed.size(), 2);
        const ReportDataSet &table = printed[0];
        QCOMPARE(table.fields, QStringList({"SPCODE", "SPNAME", "SPKG", "SPPINPAI", "SPCOLOR",
                                            "SPDW", "SPSN", "SPOUTPRICE", "SPNOTE", "SPPRINTQTY"}));
        QCOMPARE(codesOf(table), QStringList({"A1", "A1", "A1", "A1"}));
        // The copies keep the count of the row they came from: 3 in the first three, 1 in the
        // last, which comes from the second A1 row.
        QCOMPARE(table.rows[0][table.fieldIndex("SPPRINTQTY")].toInt(), 3);
        QCOMPARE(table.rows[3][table.fieldIndex("SPPRINTQTY")].toInt(), 1);
        QCOMPARE(table.rows[0][table.fieldIndex("SPNAME")].toString(), QStringLiteral("矿泉水"));
        // Printing again prints the same labels.
        QCOMPARE(printed[1].rows, table.rows);
    }

    void printOpensTheLabelTemplatesWithTheTable()
    {
        TfrmPrintBarCode w(*dm, fx->prompter);
        pickAll();
        w.addProducts();
        // A1 keeps its count of 1 and A3 gets 2, so the print window must receive three rows.
        w.labels()->setData(w.labels()->index(1, BarcodeLabelModel::ColSpPrintQty), 2);
        // -1 can only remain if the handler never met a report window, which tells that failure
        // from an empty table.
        int kind = -1;
        int rows = -1;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            if (auto *report = qobject_cast<TfrmBillReport *>(&dialog)) {
                kind = report->MyBillType;
                rows = report->reportInput().detail.rowCount();
            }
            return 0;
        });
        w.printLabels();
        QCOMPARE(kind, int(btBarCodeBySn));
        QCOMPARE(rows, 3);
    }

    void shippedLabelTemplatePrintsOneLabelPerCopy()
    {
        TfrmPrintBarCode w(*dm, fx->prompter);
        pickAll();
        w.addProducts();
        // Two copies of A1 and one of A3 make the three pages expected below, with A1 on the
        // first.
        w.labels()->setData(w.labels()->index(0, BarcodeLabelModel::ColSpPrintQty), 2);
        int pages = -1;
        QStringList firstPage;
        QImage label;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            auto *report = qobject_cast<TfrmBillReport *>(&dialog);
            if (!report)
                return 0;
            // Takes the place of the preview, so the finished document can be examined without a
            // preview window. It must be set before btnYes is clicked, since that click builds the
            // document and calls it.
            report->platform().preview = [&](const ReportDocument &document) {
                pages = document.pageCount();
                firstPage = document.pageTexts(0);
                label = ReportEngine::renderPage(document, 0, 300);
                return false;
            };
            report->findChild<QPushButton *>("btnYes")->click();
            return 0;
        });
        w.printLabels();
        // Checked first: a message from the print window explains a missing document better than a
        // wrong page count would.
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
        QCOMPARE(pages, 3);
        QVERIFY(firstPage.contains("矿泉水"));
        QVERIFY(!label.isNull());
        // Pictures are written only when this variable names a folder; the checks are the same
        // without it.
        const QString shots = qEnvironmentVariable("QCSALE_SCREENSHOTS");
        if (!shots.isEmpty())
            label.save(shots + "/label.png");
    }

    void productListOpensTheLabelWindow()
    {
        TfrmZlSp list(*dm, fx->prompter);
        list.show();
        auto *button = list.findChild<QPushButton *>("btnPrintBarCode");
        QVERIFY(button->isEnabled());
        QString opened;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            // The dialog exists only while it is open, so its name is copied out here and compared
            // afterwards.
            opened = dialog.objectName();
            return 0;
        });
        button->click();
        QCOMPARE(opened, QStringLiteral("TfrmPrintBarCode"));
    }

    void lookAtTheWindow()
    {
        TfrmPrintBarCode w(*dm, fx->prompter);
        // isVisible() is false for a child of a window that is not shown, so without this call the
        // first check on the hint would fail.
        w.show();
        QVERIFY(w.findChild<QLabel *>("lbEmpty")->isVisible());
        const QString shots = qEnvironmentVariable("QCSALE_SCREENSHOTS");
        if (!shots.isEmpty())
            w.grab().save(shots + "/TfrmPrintBarCode-empty.png");
        pickAll();
        w.addProducts();
        // The hint for an empty list must go away as soon as there are rows.
        QVERIFY(!w.findChild<QLabel *>("lbEmpty")->isVisible());
        if (!shots.isEmpty())
            w.grab().save(shots + "/TfrmPrintBarCode.png");
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// after it.
QTEST_MAIN(TestBarcodeLabels)
#include "tst_barcodelabels.moc"
