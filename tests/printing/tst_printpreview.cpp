/*
 * Exercises print preview, file export, per-printer offsets and the print dialog through real
 * widgets, found by object name and then clicked or read. A small three-page report feeds the
 * preview tests, and a scripted prompter takes the user's place by supplying file names and
 * answering dialogs. Offsets and exported files go to a temporary directory created inside the
 * test, so the tests share no state and don't depend on their order. The two tests that need
 * printer queues skip themselves when too few are installed.
 */
#include "IniFile.h"
#include "PrintDialogPageSize.h"
#include "PrinterCalibration.h"
#include "PrinterCalibrationDialog.h"
#include "ReportEngine.h"
#include "ReportPreviewDialog.h"
#include "ScriptedPrompter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The band is as high as the page (40), so the three detail rows need a page each. A lower band
// would let rows share a page and break the tests that count on three pages.
ReportDocument threePages()
{
    ReportTemplate tpl;
    tpl.page.width = 80;
    tpl.page.height = 40;
    ReportBand band;
    band.kind = ReportBandKind::Detail;
    band.height = 40;
    ReportObject o;
    o.w = 70;
    o.h = 10;
    o.text = QStringLiteral("第[Row#]张");
    band.objects << o;
    tpl.bands << band;
    ReportInput input;
    input.detail.fields = {QStringLiteral("X")};
    input.detail.rows = {{1}, {2}, {3}};
    return ReportEngine::prepare(tpl, input);
}

} // namespace

// QtTest finds the tests through the meta-object, so a new one must be declared under the private
// slots to run at all.
class TestPrintPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAtFullSizeAndNavigates();
    void savesPdfAndPngWithoutCountingAsPrinted();
    void calibrationIsKeptPerPrinter();
    void oldPrinterWideOffsetIsShownNotApplied();
    void printDialogShowsTheFormNotA4();
    void previewPrintsOnTheRememberedPrinter();
};

void TestPrintPreview::startsAtFullSizeAndNavigates()
{
    ScriptedPrompter prompter;
    ReportPreviewDialog dialog(threePages(), prompter);
    QCOMPARE(dialog.zoomPercent(), 100);
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cbbZoom"))->currentText(),
             QStringLiteral("100%"));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("lbPage"));
    QCOMPARE(label->text(), QStringLiteral("第 1 / 3 页"));
    // Three clicks on a three-page report take the zero-based index 0 to 1, to 2, and then leave
    // it at 2, so the last click checks the stop at the end. The label counts from one and
    // therefore reads 3.
    dialog.findChild<QToolButton *>(QStringLiteral("btnNext"))->click();
    dialog.findChild<QToolButton *>(QStringLiteral("btnNext"))->click();
    dialog.findChild<QToolButton *>(QStringLiteral("btnNext"))->click();
    QCOMPARE(dialog.currentPage(), 2);
    QCOMPARE(label->text(), QStringLiteral("第 3 / 3 页"));
    dialog.findChild<QToolButton *>(QStringLiteral("btnFirst"))->click();
    QCOMPARE(dialog.currentPage(), 0);

    // At 100 % the 80 mm page is as wide on screen as on paper.
    auto *page = dialog.findChild<QWidget *>(QStringLiteral("pageWidget"));
    // Taken before the zoom changes, because the later comparison needs the old width. At 96 dpi,
    // 80 / 25.4 * 96 rounds to 302, so about 314 is expected here and more than 596 at 200 %.
    const int widthAt100 = page->width();
    QVERIFY(qAbs(widthAt100 - 12 - qRound(80 / 25.4 * page->logicalDpiX())) <= 1);
    dialog.setZoomPercent(200);
    QVERIFY(page->width() > widthAt100 * 19 / 10);
}

void TestPrintPreview::savesPdfAndPngWithoutCountingAsPrinted()
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ReportPreviewDialog dialog(threePages(), prompter);
    // The spy has to exist before the first save, or an early signal would go uncounted.
    QSignalSpy printed(&dialog, &ReportPreviewDialog::printed);

    // The name is queued without a suffix and before the click, which asks for it at once. The
    // checks below expect ".pdf" to have been added, both on disk and in the message.
    prompter.fileNames.enqueue(dir.filePath(QStringLiteral("单据")));
    dialog.findChild<QToolButton *>(QStringLiteral("btnPdf"))->click();
    // QFileInfo gives size 0 for a file that doesn't exist, so this also covers a PDF that was
    // never written.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("单据.pdf"))).size() > 500);
    QCOMPARE(prompter.lastText(),
             QStringLiteral("已成功保存到：") + dir.filePath(QStringLiteral("单据.pdf")));

    // The first page keeps the chosen name and later pages get "-2" and "-3" before the suffix.
    prompter.fileNames.enqueue(dir.filePath(QStringLiteral("页.png")));
    QVERIFY(dialog.savePng());
    for (const char *name : {"页.png", "页-2.png", "页-3.png"})
        QVERIFY2(!QImage(dir.filePath(QString::fromUtf8(name))).isNull(), name);

    // A cancelled file choice does nothing.
    prompter.clear();
    QVERIFY(!dialog.savePdf());
    QVERIFY(prompter.messages.isEmpty());

    // Saving a file is not printing: the bill must not be marked printed.
    QCOMPARE(printed.count(), 0);
}

void TestPrintPreview::calibrationIsKeptPerPrinter()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("SysSet.ini"));
    const QString epson = QStringLiteral("EPSON LQ-630K");
    const QSizeF note(241, 140);
    const QSizeF label(60, 40);
    PrinterCalibration calibration(ini);
    QCOMPARE(calibration.offsetMm(epson, note), QPointF());
    calibration.setOffsetMm(epson, note, QPointF(1.5, -2));
    // A fresh object reads the file again, so this proves the offset was stored and not just held
    // in memory. The lower-case name shows that printer names match regardless of case.
    QCOMPARE(PrinterCalibration(ini).offsetMm(QStringLiteral("epson lq-630k"), note),
             QPointF(1.5, -2));
    // The note form's offset must not shift or cut the labels printed on the same printer.
    QCOMPARE(PrinterCalibration(ini).offsetMm(epson, label), QPointF());
    QCOMPARE(PrinterCalibration(ini).offsetMm(QStringLiteral("Other"), note), QPointF());
    // Sizes are kept in whole millimetres: a template of 240.8 mm is the same form.
    QCOMPARE(PrinterCalibration(ini).offsetMm(epson, QSizeF(240.8, 140.2)), QPointF(1.5, -2));

    ScriptedPrompter prompter;
    PrinterCalibrationDialog dialog(ini, prompter, epson, note);
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lbNote"))
                ->text()
                .contains(QStringLiteral("纸张大小")));
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("edtOffsetX"))->value(), 1.5);
    // Only Y is edited. The saved pair must still carry the X of 1.5 that the dialog loaded,
    // giving (1.5, 3).
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("edtOffsetY"))->setValue(3);
    dialog.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(PrinterCalibration(ini).offsetMm(epson, note), QPointF(1.5, 3));

    // Switching the dialog to the label size shows that paper's own (empty) offset.
    PrinterCalibrationDialog labels(ini, prompter, epson, label);
    QCOMPARE(labels.findChild<QDoubleSpinBox *>(QStringLiteral("edtOffsetX"))->value(), 0.0);
    // Width and height change one after the other, so the size passes through 241 x 40, which has
    // no stored offset. Only after the second change does it match the note form and show its Y of
    // 3.
    labels.findChild<QDoubleSpinBox *>(QStringLiteral("edtPaperWidth"))->setValue(241);
    labels.findChild<QDoubleSpinBox *>(QStringLiteral("edtPaperHeight"))->setValue(140);
    QCOMPARE(labels.findChild<QDoubleSpinBox *>(QStringLiteral("edtOffsetY"))->value(), 3.0);
}

void TestPrintPreview::oldPrinterWideOffsetIsShownNotApplied()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("SysSet.ini"));
    // This key holds the printer name and axis but no paper size. The lookup by size must ignore
    // it and return zero, while the dialog still mentions the value.
    IniFile(ini).writeString(PrinterCalibration::Section, QStringLiteral("EPSON/X"),
                             QStringLiteral("2.00"));
    QCOMPARE(PrinterCalibration(ini).offsetMm(QStringLiteral("EPSON"), QSizeF(60, 40)), QPointF());
    ScriptedPrompter prompter;
    PrinterCalibrationDialog dialog(ini, prompter, QStringLiteral("EPSON"), QSizeF(60, 40));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lbLegacy"))
                ->text()
                .contains(QStringLiteral("2.0")));
}

void TestPrintPreview::previewPrintsOnTheRememberedPrinter()
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // With a single queue the last printer is also the first, and the test couldn't tell a
    // remembered choice from the default.
    if (printers.size() < 2)
        QSKIP("needs two printer queues (CUPS)");
    // Not the first queue: notes must not go to the label printer listed before it.
    const QString remembered = printers.last();
    ScriptedPrompter prompter;
    QString dialogPrinter;
    // Notes which printer the print dialog was opened with, then rejects it. Nothing is printed,
    // and printWithDialog() must report false.
    prompter.anyDialog = [&](QDialog &d) {
        if (auto *pd = qobject_cast<QPrintDialog *>(&d))
            dialogPrinter = pd->printer()->printerName();
        return int(QDialog::Rejected);
    };
    ReportPreviewDialog dialog(threePages(), prompter);
    dialog.setPrinterName(remembered);
    QCOMPARE(dialog.printerName(), remembered);
    QVERIFY(!dialog.printWithDialog());
    QCOMPARE(dialogPrinter, remembered);
    // A remembered printer that was removed leaves the choice to the dialog.
    dialog.setPrinterName(QStringLiteral("早已拆掉的打印机"));
    QCOMPARE(dialog.printerName(), QString());
}

void TestPrintPreview::printDialogShowsTheFormNotA4()
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty())
        QSKIP("no printer queue installed (CUPS)");
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printers.first());
    QPrintDialog dialog(&printer);
    PrintDialogPageSize::keep(dialog, QSizeF(241, 140));
    // The names looked up here and in the timer below belong to widgets inside Qt's own print
    // dialog, so they depend on the platform and the Qt version.
    auto *properties = dialog.findChild<QPushButton *>(QStringLiteral("properties"));
    QVERIFY(properties);
    QString shown;
    double width = 0, height = 0;
    // Both timers are set before exec(), which blocks. This one fires in the dialog's event loop
    // and then blocks in click() while the properties page is open, so the second timer has to run
    // inside that nested loop.
    QTimer::singleShot(0, &dialog, [&] {
        properties->click(); // opens the properties page modally
    });
    QTimer::singleShot(200, &dialog, [&] {
        QWidget *page = QApplication::activeModalWidget();
        if (page && page != &dialog) {
            shown = page->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"))->currentText();
            width = page->findChild<QDoubleSpinBox *>(QStringLiteral("pageWidth"))->value();
            height = page->findChild<QDoubleSpinBox *>(QStringLiteral("pageHeight"))->value();
            // The inner page closes first so that click() can return. The reject below runs even
            // if no page appeared, which keeps exec() from waiting forever.
            page->close();
        }
        dialog.reject();
    });
    dialog.exec();
    // An empty string passes this check too. If the page never opened, the sizes stay 0 and the
    // two comparisons below fail instead.
    QVERIFY2(shown != QStringLiteral("A4"), qPrintable(shown));
    QCOMPARE(width, 241.0);
    QCOMPARE(height, 140.0);
}

// The test class is defined in a .cpp file, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
