/*
 * Drives the report designer through its real widgets: synthetic mouse, key and drop events reach
 * the canvas, while toolbar actions and panel editors are triggered by object name. Fixture writes
 * a template to a temporary file, opens the designer on it and gives the tests short ways to its
 * document, canvas and objects. Questions, messages and dialogs go to a scripted prompter, so
 * answers have to be queued before the step that asks for them. Results are read from the
 * document's template, from the saved file or, for barcodes, from the canvas pixels. Several tests
 * also ask the report engine directly, to hold the designer to the engine's own verdict and
 * wording.
 */
#include "DataFieldTree.h"
#include "DesignCanvas.h"
#include "DesignerDocument.h"
#include "ExpressionEditorDialog.h"
#include "PageSetupDialog.h"
#include "PropertyPanel.h"
#include "ReportDesignerDialog.h"
#include "ReportEngine.h"
#include "ReportPreviewDialog.h"
#include "ScriptedPrompter.h"
#include "SelectionArranger.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A delivery note as the program ships it, with attributes and an element that only a newer
// program knows: they must come back on every save.
const char *deliveryNoteXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="1" name="销售送货单" locale="zh_CN" unit="mm" vendorTag="栖川">
  <page width="241" height="140" continuous="true"/>
  <band kind="pageHeader" height="30">
    <text name="txtTitle" x="60" y="4" w="121" h="9" font="宋体,16,bold" align="center">[CompanyName]送货单</text>
    <text name="txtCustomer" x="12" y="16" w="100" h="6" futureAttr="1">客户：[主表.CUSNAME]</text>
    <future foo="1"/>
  </band>
  <band kind="detail" source="从表" height="7" rowsPerPage="[SumRow]" fill="everyPage">
    <text name="txtRow" x="12" y="0" w="10" h="7" border="all" align="center">[Row#]</text>
    <text name="txtName" x="22" y="0" w="85" h="7" border="all">[从表.SPNAME]</text>
    <text name="txtMoney" x="152" y="0" w="30" h="7" border="all" format="#,##0.00">[从表.SPMONEY]</text>
  </band>
  <band kind="pageFooter" height="12">
    <text name="txtPage" x="170" y="2" w="60" h="6">第[Page]页 共[TotalPages]页</text>
  </band>
</report>
)";

// One master row and one detail row, with the values in the order of the fields. CUSNAME is left
// without a caption and the variable categories start with a blank, because the data tree test
// checks how both are shown. SumRow is 10, which decides how many rows the detail band is padded
// to.
ReportInput sampleInput()
{
    ReportInput input;
    input.master.fields = {QStringLiteral("BILLCODE"), QStringLiteral("CUSNAME")};
    input.master.rows = {{QStringLiteral("XS.20240101.001"), QStringLiteral("华联超市")}};
    input.detail.fields = {QStringLiteral("SPNAME"), QStringLiteral("SPQTY"),
                           QStringLiteral("SPMONEY")};
    input.detail.rows = {{QStringLiteral("矿泉水"), 2, 3.5}};
    input.master.captions = {{QStringLiteral("BILLCODE"), QStringLiteral("单据编号")}};
    input.variables = {
        {QStringLiteral(" 用户变量"), QStringLiteral("SumRow"), 10},
        {QStringLiteral(" 公司信息"), QStringLiteral("CompanyName"), QStringLiteral("栖川商贸")}};
    return input;
}

// Delivers the event synchronously, so its effect can be checked as soon as this returns. The
// buttons argument is the state after the event, which is why a release passes NoButton while a
// press passes the left button.
void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// A press, two moves and a release, as a hand does it.
void dragMouse(QWidget *widget, const QPointF &from, const QPointF &to,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
}

// Lets one QCOMPARE check all four numbers. QRectF compares approximately, so a position reached
// in steps of 0.1 still equals the literal written in the test.
QRectF geometry(const ReportObject &object)
{
    return QRectF(object.x, object.y, object.w, object.h);
}

struct Fixture
{
    // With missing set nothing is written and content is ignored, so the designer gets a path that
    // names no file.
    explicit Fixture(const QByteArray &content = deliveryNoteXml, bool missing = false)
    {
        path = dir.filePath(QStringLiteral("temp.fr3"));
        if (!missing)
            writeFile(content);
        // The file has to be in place by now. Whatever loading it has to report is in
        // prompter.messages by the time the fixture is built.
        dialog = std::make_unique<ReportDesignerDialog>(path, sampleInput(), prompter);
        // Shown because the closing tests look at whether the dialog is still visible.
        dialog->show();
    }
    void writeFile(const QByteArray &content)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    QByteArray fileContent() const
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    DesignerDocument &doc() const { return dialog->document(); }
    DesignCanvas &canvas() const { return dialog->canvas(); }
    // The live template, not a snapshot. Look objects up again after an edit instead of keeping a
    // reference, as adding or removing objects can move them in memory.
    const ReportTemplate &tpl() const { return doc().reportTemplate(); }
    // Subtracting the start of the array from the band's address gives its index, so the second
    // band yields 1. A kind the template does not have yields -1.
    int bandIndex(ReportBandKind kind) const
    {
        const ReportBand *band = tpl().band(kind);
        return band ? int(band - tpl().bands.constData()) : -1;
    }
    // Searches the bands in order and returns the first match, or a default reference when there
    // is none. The reference is a pair of indexes, so it goes stale when objects before it are
    // added, removed or reordered.
    DesignerObjectRef find(const QString &name) const
    {
        for (int b = 0; b < tpl().bands.size(); ++b)
            for (int i = 0; i < tpl().bands.at(b).objects.size(); ++i)
                if (tpl().bands.at(b).objects.at(i).name == name)
                    return {b, i};
        return {};
    }
    // The name has to exist in the template, since a reference cannot say that nothing was found.
    const ReportObject &object(const QString &name) const { return *doc().object(find(name)); }
    // Takes millimetres measured within the band and goes through the canvas's own mapping, so the
    // tests do not depend on the zoom or the screen resolution.
    QPointF px(int band, double xMm, double yMm) const
    {
        return canvas().mmToPx(band, QPointF(xMm, yMm));
    }
    // The whole template as it would be saved. Two equal strings mean that nothing that reaches
    // the file differs, which is how the undo test compares states.
    QString xml() const { return QString::fromUtf8(tpl().toXml()); }

    // The order of the members matters: they are destroyed from last to first, so the dialog goes
    // before the prompter it reports to and before the folder that holds its file.
    QTemporaryDir dir;
    QString path;
    ScriptedPrompter prompter;
    std::unique_ptr<ReportDesignerDialog> dialog;
};

} // namespace

class TestDesigner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeMoveUndoEditSave();
    void brokenFileOpensEmptyA4_data();
    void brokenFileOpensEmptyA4();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void failedSaveKeepsTheDesignerOpen();
    void brokenExpressionIsRefusedAtSave_data();
    void brokenExpressionIsRefusedAtSave();
    void layoutThatSpillsIsSavedWithAWarning();
    void everyEditUndoesExactly();
    void copyPasteAndLock();
    void arrange_data();
    void arrange();
    void droppedFieldBecomesTextObject();
    void expressionEditorChecksThroughEngine();
    void pageSetupPresets();
    void previewUsesSampleData();
    void canvasDrawsTwoDimensionalCodesAsSuch_data();
    void canvasDrawsTwoDimensionalCodesAsSuch();
};

// Follows one text object through its life: placed, moved, nudged, resized, edited in the panel,
// saved and read back. Each stage starts from the geometry the one before left, so the numbers
// build on each other.
void TestDesigner::placeMoveUndoEditSave()
{
    Fixture f;
    QVERIFY(f.prompter.messages.isEmpty());
    QVERIFY(f.dialog->windowTitle().startsWith(QStringLiteral("报表设计器 - temp.fr3")));
    const int detail = f.bandIndex(ReportBandKind::Detail);
    const int before = f.tpl().bands.at(detail).objects.size();

    // Placing with the text tool: the drag's corners land on the millimetre grid.
    f.dialog->action(QStringLiteral("toolText"))->trigger();
    dragMouse(&f.canvas(), f.px(detail, 40.3, 1.2), f.px(detail, 69.8, 5.9));
    QCOMPARE(f.tpl().bands.at(detail).objects.size(), before + 1);
    // A new object goes to the end of its band, so its index is the old count, here 3.
    const DesignerObjectRef added{detail, before};
    QCOMPARE(f.doc().selection(), DesignerSelection{added});
    QCOMPARE(f.doc().object(added)->kind, ReportObjectKind::Text);
    QCOMPARE(f.doc().object(added)->name, QStringLiteral("文本1"));
    // The corners (40.3, 1.2) and (69.8, 5.9) round to (40, 1) and (70, 6), which leaves a size of
    // 30 by 5.
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(40, 1, 30, 5));
    // The text tool serves for one placement. The next drag relies on this, as it has to move the
    // object and not draw another.
    QVERIFY(f.dialog->action(QStringLiteral("toolSelect"))->isChecked());

    // Moving with the mouse, then undo and redo give back the exact geometry.
    dragMouse(&f.canvas(), f.px(detail, 55, 3), f.px(detail, 65, 4));
    // The press at (55, 3) is inside the object, and the drag of 10 right and 1 down moves it by
    // just that.
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(50, 2, 30, 5));
    QUndoStack *stack = f.doc().undoStack();
    stack->undo();
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(40, 1, 30, 5));
    stack->undo();
    // Placing and moving are two steps: the first undo took back the move, this one removes the
    // object itself.
    QCOMPARE(f.tpl().bands.at(detail).objects.size(), before);
    stack->redo();
    stack->redo();
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(50, 2, 30, 5));

    // Arrow keys: Shift steps a tenth of a millimetre, Ctrl resizes; a run of steps is one undo.
    f.doc().setSelection({added});
    QTest::keyClick(&f.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&f.canvas(), Qt::Key_Right);
    QTest::keyClick(&f.canvas(), Qt::Key_Down);
    // Shift+Right gives 50.1, Right gives 51.1 and Down takes y from 2 to 3. The plain steps add a
    // whole millimetre and do not snap back to the grid, so the tenth is kept.
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(51.1, 3, 30, 5));
    QTest::keyClick(&f.canvas(), Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(51.1, 3, 29, 5));
    // Two undos are enough for four key presses: one takes back the resize, the other the whole
    // run of three moves, although their step sizes differ.
    stack->undo();
    stack->undo();
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(50, 2, 30, 5));
    stack->redo();
    stack->redo();

    // Resizing by the bottom right handle.
    dragMouse(&f.canvas(), f.px(detail, 80.1, 8), f.px(detail, 85, 10));
    // After the redos the object reaches from (51.1, 3) to (80.1, 8), so the drag starts on its
    // corner. The corner goes to (85, 10) while the top left stays off the grid, hence 85 - 51.1 =
    // 33.9 wide and 7 high.
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(51.1, 3, 33.9, 7));

    // The property panel edits the selected object; a fractional point size stays fractional.
    auto *text = f.dialog->propertyPanel().findChild<QLineEdit *>(QStringLiteral("prop_text_edit"));
    QVERIFY(text);
    text->setText(QStringLiteral("客户：[主表.CUSNAME]"));
    // Setting the text from code does not count as finishing an edit; the Return key does, and
    // that commits it to the document.
    QTest::keyClick(text, Qt::Key_Return);
    auto *size =
        f.dialog->propertyPanel().findChild<QDoubleSpinBox *>(QStringLiteral("prop_fontSize"));
    QVERIFY(size);
    size->setValue(10.5);
    QCOMPARE(f.doc().object(added)->text, QStringLiteral("客户：[主表.CUSNAME]"));
    QCOMPARE(f.doc().object(added)->font.pointSize, 10.5);
    QVERIFY(f.dialog->isWindowModified());

    f.dialog->action(QStringLiteral("actSave"))->trigger();
    QVERIFY(!f.doc().isModified());
    QVERIFY(!f.dialog->isWindowModified());
    const QByteArray saved = f.fileContent();
    QString error;
    // Read back through the parser, so the checks below cover what was written and not what the
    // document holds in memory.
    const std::optional<ReportTemplate> reloaded = ReportTemplate::fromXml(saved, &error);
    QVERIFY2(reloaded, qPrintable(error));
    const ReportObject &savedObject = reloaded->bands.at(detail).objects.at(before);
    QCOMPARE(savedObject.text, QStringLiteral("客户：[主表.CUSNAME]"));
    QCOMPARE(savedObject.font.pointSize, 10.5);
    QCOMPARE(geometry(savedObject), QRectF(51.1, 3, 33.9, 7));
    // The three unknown items sit at different levels: an attribute of the report, an attribute of
    // an object and a whole element inside a band. None of them may be lost, even though the
    // template was edited in between.
    QVERIFY(saved.contains("vendorTag=\"栖川\""));
    QVERIFY(saved.contains("futureAttr=\"1\""));
    QVERIFY(saved.contains("<future foo=\"1\""));
    QVERIFY(f.prompter.messages.isEmpty());
}

void TestDesigner::brokenFileOpensEmptyA4_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("complains");
    // The length is given because the data is binary: 14 takes in the 13 characters and the
    // literal's closing zero byte.
    QTest::newRow("binary garbage") << QByteArray("\x01\x02PK\x03\x04garbage", 14) << false << true;
    QTest::newRow("another program's xml")
        << QByteArray("<?xml version=\"1.0\"?><TfrxReport Version=\"6.0\"><TfrxReportPage/>"
                      "</TfrxReport>")
        << false << true;
    // The cut falls long before the closing report tag, so the XML begins well and then breaks
    // off.
    QTest::newRow("truncated template") << QByteArray(deliveryNoteXml).left(400) << false << true;
    // A template never designed yet arrives as an empty or missing file: nothing to complain of.
    QTest::newRow("empty file") << QByteArray() << false << false;
    QTest::newRow("missing file") << QByteArray() << true << false;
}

void TestDesigner::brokenFileOpensEmptyA4()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    QFETCH(bool, complains);
    Fixture f(content, missing);

    if (complains) {
        QString engineMessage;
        // The same bytes are parsed directly to learn the engine's message, which the designer has
        // to show word for word, once and as an error.
        QVERIFY(!ReportTemplate::fromXml(content, &engineMessage));
        QCOMPARE(f.prompter.messages.size(), 1);
        QCOMPARE(f.prompter.messages.first().kind, Prompter::MessageKind::Error);
        QCOMPARE(f.prompter.messages.first().text, engineMessage);
        QVERIFY(!engineMessage.isEmpty());
    } else {
        QVERIFY(f.prompter.messages.isEmpty());
    }
    QCOMPARE(f.tpl().page.width, 210.0);
    QCOMPARE(f.tpl().page.height, 297.0);
    QVERIFY(f.tpl().band(ReportBandKind::Detail));
    // Falling back to the empty template is not an edit, so closing the designer straight away has
    // nothing to ask about.
    QVERIFY(!f.doc().isModified());
    // The empty template is usable at once.
    QVERIFY(f.doc()
                .addObject(f.bandIndex(ReportBandKind::Detail), ReportObjectKind::Text,
                           QRectF(0, 0, 30, 6))
                .isValid());
}

void TestDesigner::closingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes saves") << true << true;
    QTest::newRow("no discards") << true << false;
    // The answer in this row is queued but must not be used.
    QTest::newRow("unchanged closes silently") << false << false;
}

// Yes and no both close the dialog; they differ in what the file holds afterwards.
void TestDesigner::closingAsksAboutUnsavedChanges()
{
    QFETCH(bool, change);
    QFETCH(bool, answer);
    Fixture f;
    const QByteArray original = f.fileContent();
    if (change) {
        f.doc().setSelection({f.find(QStringLiteral("txtName"))});
        // One arrow step on the selected object is enough to make the document differ from the
        // file.
        QTest::keyClick(&f.canvas(), Qt::Key_Down);
    }
    // Taken before closing, so that a yes can be checked byte for byte against the template as it
    // stood.
    const QByteArray changed = f.tpl().toXml();
    // Queued first, because close() asks its question before it returns.
    f.prompter.answers.enqueue(answer);
    f.dialog->close();

    QVERIFY(!f.dialog->isVisible());
    if (!change) {
        QVERIFY(f.prompter.messages.isEmpty());
        // Closing an unchanged designer must not write the file at all, not even in a different
        // formatting.
        QCOMPARE(f.fileContent(), original);
        return;
    }
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.prompter.messages.first().kind, Prompter::MessageKind::Question);
    QCOMPARE(f.prompter.messages.first().text, QStringLiteral("报表格式已修改，是否保存？"));
    QCOMPARE(f.fileContent(), answer ? changed : original);
}

void TestDesigner::failedSaveKeepsTheDesignerOpen()
{
    Fixture f;
    f.doc().setSelection({f.find(QStringLiteral("txtName"))});
    QTest::keyClick(&f.canvas(), Qt::Key_Down);
    // The file's place is taken by a folder: nothing can be written there.
    QVERIFY(QFile::remove(f.path));
    // A folder under the file's own name blocks the save for every user, where a read-only file
    // would not stop root.
    QVERIFY(QDir().mkdir(f.path));
    f.prompter.answers.enqueue(true);
    f.dialog->close();
    QVERIFY(f.dialog->isVisible());
    // The question comes first, then the error of the save that the yes started. Closing is given
    // up, so the user's changes are not lost.
    QCOMPARE(f.prompter.messages.size(), 2);
    QCOMPARE(f.prompter.messages.at(1).kind, Prompter::MessageKind::Error);
    QVERIFY(f.prompter.messages.at(1).text.startsWith(QStringLiteral("保存报表格式失败：")));
    QVERIFY(f.doc().isModified());

    // Answering no skips the save, which gives a way out even while the file cannot be written.
    f.prompter.answers.enqueue(false);
    f.dialog->close();
    QVERIFY(!f.dialog->isVisible());
}

void TestDesigner::brokenExpressionIsRefusedAtSave_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named"); // a part of the engine's message
    QTest::newRow("unclosed bracket") << QStringLiteral("[从表.SPNAME") << QString();
    QTest::newRow("unknown function") << QStringLiteral("[Foo(1)]") << QStringLiteral("Foo");
}

void TestDesigner::brokenExpressionIsRefusedAtSave()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    Fixture f;
    const QByteArray before = f.fileContent();
    const DesignerObjectRef ref = f.find(QStringLiteral("txtName"));
    // Changes the text straight in the document, without any check an editor might make, so that
    // the save is the first to meet the broken expression. Text edits do not shift objects, so ref
    // stays valid for the repair below.
    f.doc().edit(QStringLiteral("文本"), [&](ReportTemplate &tpl, DesignerSelection &) {
        tpl.bands[ref.band].objects[ref.object].text = text;
    });
    QVERIFY(!f.dialog->save());
    QCOMPARE(f.prompter.messages.size(), 1);
    const QString message = f.prompter.messages.at(0).text;
    QCOMPARE(f.prompter.messages.at(0).kind, Prompter::MessageKind::Warning);
    // The same words the preview would have failed with, naming the object.
    const QString engine = ReportEngine::check(f.tpl(), sampleInput());
    QVERIFY(!engine.isEmpty());
    // The engine's message comes first and the object's name is part of the whole, so the user
    // knows both what is wrong and where.
    QVERIFY2(message.startsWith(engine), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("txtName")), qPrintable(message));
    QVERIFY(message.contains(named, Qt::CaseInsensitive));
    // A refused save leaves the old file as it was and the document still marked as modified.
    QCOMPARE(f.fileContent(), before);
    QVERIFY(f.doc().isModified());

    f.doc().edit(QStringLiteral("文本"), [&](ReportTemplate &tpl, DesignerSelection &) {
        tpl.bands[ref.band].objects[ref.object].text = QStringLiteral("[从表.SPNAME]");
    });
    // Once the text is put right the same dialog saves, so a refusal leaves nothing behind that
    // blocks the next try.
    QVERIFY(f.dialog->save());
    QVERIFY(!f.doc().isModified());
}

void TestDesigner::layoutThatSpillsIsSavedWithAWarning()
{
    // Nine padded rows and the summary fill the 241 x 140 form between 5 mm margins; with
    // 12 mm margins the summary of a one-line note would go to a second sheet.
    Fixture f(
        R"(<report format="1" unit="mm"><page width="241" height="140" marginTop="5" marginBottom="5"/>
<band kind="pageHeader" height="30"><text x="12" y="4" w="100" h="6">[主表.BILLCODE]</text></band>
<band kind="detail" height="7" source="从表" rowsPerPage="[SumRow-1]" fill="lastPage"><text x="12" y="0" w="50" h="7">[从表.SPNAME]</text></band>
<band kind="summary" height="14"><text x="12" y="0" w="50" h="7">合计</text></band>
<band kind="pageFooter" height="10"><text x="12" y="0" w="50" h="7">[Page]</text></band>
</report>
)");
    // Filled in by the hook below and later tested for null alone, as the dialog itself may be
    // gone once the action returns.
    PageSetupDialog *setup = nullptr;
    // Stands in for the user: it gets the dialog, fills in the fields and returns the result code
    // the dialog would have ended with. Any other dialog is cancelled, which leaves setup null and
    // fails the test.
    f.prompter.anyDialog = [&](QDialog &d) {
        setup = qobject_cast<PageSetupDialog *>(&d);
        if (!setup)
            return int(QDialog::Rejected);
        setup->findChild<QDoubleSpinBox *>(QStringLiteral("edtMarginTop"))->setValue(12);
        setup->findChild<QDoubleSpinBox *>(QStringLiteral("edtMarginBottom"))->setValue(12);
        return int(QDialog::Accepted);
    };
    f.dialog->action(QStringLiteral("actPageSetup"))->trigger();
    QVERIFY(setup);
    QCOMPARE(f.tpl().page.marginTop, 12.0);
    // With SumRow 10 the detail is padded to 9 rows of 7 mm, which with the 14 mm summary makes
    // 77. Margins of 5 leave 140 - 10 - 30 - 10 = 90 between header and footer; margins of 12
    // leave 76, one millimetre too few.
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.prompter.messages.at(0).kind, Prompter::MessageKind::Warning);
    QVERIFY2(f.prompter.messages.at(0).text.contains(QStringLiteral("放不下")),
             qPrintable(f.prompter.messages.at(0).text));
    // Saving keeps the designer's choice and says it once more.
    QVERIFY(f.dialog->save());
    // Unlike a broken expression, a layout that spills is a warning and does not stop the save.
    QCOMPARE(f.prompter.messages.size(), 2);
    QVERIFY(f.fileContent().contains("marginTop=\"12\""));
}

// Runs a table of edits against one document and holds each to the same rule: it changes the
// template, one undo restores it exactly and one redo brings the change back. Every round ends
// undone, so each edit starts from the template as it was loaded.
void TestDesigner::everyEditUndoesExactly()
{
    Fixture f;
    const int detail = f.bandIndex(ReportBandKind::Detail);
    // Looks the names up at the moment of the edit, so the references fit the current order of the
    // objects. The order of the names is the order of selection, which matters for aligning.
    auto select = [&f](const QStringList &names) {
        DesignerSelection selection;
        for (const QString &name : names)
            selection.append(f.find(name));
        f.doc().setSelection(selection);
    };
    const QStringList three = {QStringLiteral("txtRow"), QStringLiteral("txtName"),
                               QStringLiteral("txtMoney")};
    const struct
    {
        const char *name;
        std::function<void()> act;
    } edits[] = {
        {"fill colour in the property panel",
         [&] {
             select({QStringLiteral("txtName")});
             auto *fill =
                 f.dialog->propertyPanel().findChild<QComboBox *>(QStringLiteral("prop_fill"));
             fill->setCurrentText(QStringLiteral("浅灰"));
             // Setting the text of the combo box does not say that the user has finished typing,
             // so the signal is sent by hand.
             Q_EMIT fill->lineEdit()->editingFinished();
         }},
        {"border side in the property panel",
         [&] {
             // This object has no border in the template, so the click switches the top side on.
             select({QStringLiteral("txtPage")});
             f.dialog->propertyPanel()
                 .findChild<QToolButton *>(QStringLiteral("prop_borderTop"))
                 ->click();
         }},
        {"band option in the property panel",
         [&] {
             // The band's own options are edited with no object selected and the band made
             // current.
             f.doc().setSelection({});
             f.doc().setCurrentBand(detail);
             auto *fill =
                 f.dialog->propertyPanel().findChild<QComboBox *>(QStringLiteral("prop_bandFill"));
             fill->setCurrentIndex(1);
             // Changing the index from code does not emit activated(), which Qt reserves for the
             // user's choice. The index is set first so that a handler finds the new value.
             Q_EMIT fill->activated(1);
         }},
        {"band height by its edge",
         [&] {
             const QRectF body = f.canvas().bandBodyRect(detail);
             dragMouse(&f.canvas(), QPointF(body.center().x(), body.bottom()),
                       QPointF(body.center().x(), body.bottom() + 5 * f.canvas().pxPerMm()));
             // The detail band is 7 mm high and its lower edge is pulled down by 5. A failure here
             // leaves just this lambda but is still counted against the test.
             QCOMPARE(f.tpl().bands.at(detail).height, 12.0);
         }},
        {"add band", [&] { f.dialog->action(QStringLiteral("actAddBand_summary"))->trigger(); }},
        {"remove band",
         [&] {
             f.doc().setCurrentBand(f.bandIndex(ReportBandKind::PageFooter));
             f.dialog->action(QStringLiteral("actRemoveBand"))->trigger();
         }},
        {"delete",
         [&] {
             // The two objects are in different bands, yet deleting them has to be a single step.
             select({QStringLiteral("txtTitle"), QStringLiteral("txtMoney")});
             f.dialog->action(QStringLiteral("actDelete"))->trigger();
         }},
        {"paste",
         [&] {
             // Copying must not add an undo step of its own, or the step count below would be
             // wrong.
             select({QStringLiteral("txtName")});
             f.dialog->action(QStringLiteral("actCopy"))->trigger();
             f.dialog->action(QStringLiteral("actPaste"))->trigger();
         }},
        {"align top",
         [&] {
             // The two start at y 16 and y 4, so aligning is sure to change something.
             select({QStringLiteral("txtCustomer"), QStringLiteral("txtTitle")});
             f.dialog->action(QStringLiteral("actAlignTop"))->trigger();
         }},
        {"same width",
         [&] {
             select(three);
             f.dialog->action(QStringLiteral("actSameWidth"))->trigger();
         }},
        {"distribute",
         [&] {
             // The gaps are 0 mm between the first two and 45 mm before the last, so the middle
             // object has to move.
             select(three);
             f.dialog->action(QStringLiteral("actDistributeH"))->trigger();
         }},
        {"send to back",
         [&] {
             select({QStringLiteral("txtMoney")});
             f.dialog->action(QStringLiteral("actSendToBack"))->trigger();
             // Being at the back means index 0 in the band. The selection has to follow the object
             // from index 2, or the next action would hit another one.
             QCOMPARE(f.doc().selection(), (DesignerSelection{{detail, 0}}));
         }},
        {"lock",
         [&] {
             // The lock is part of the template, so it shows up in the XML and is undone like any
             // other edit.
             select({QStringLiteral("txtRow")});
             f.dialog->action(QStringLiteral("actLock"))->trigger();
         }},
    };
    QUndoStack *stack = f.doc().undoStack();
    for (const auto &edit : edits) {
        const QString before = f.xml();
        // Compared after the last undo: an edit that pushed two commands would leave the index one
        // too high.
        const int steps = stack->index();
        edit.act();
        const QString after = f.xml();
        // An edit that did nothing would pass the undo checks trivially, so a change is required
        // first.
        QVERIFY2(after != before, edit.name);
        stack->undo();
        QVERIFY2(f.xml() == before, edit.name);
        stack->redo();
        QVERIFY2(f.xml() == after, edit.name);
        // Leaves the original state for the next edit. QUndoStack drops the undone command when
        // that edit is pushed.
        stack->undo();
        // A copy and paste is one step, as is every other edit.
        QVERIFY2(stack->index() == steps, edit.name);
    }
}

void TestDesigner::copyPasteAndLock()
{
    Fixture f;
    const int detail = f.bandIndex(ReportBandKind::Detail);
    const int header = f.bandIndex(ReportBandKind::PageHeader);
    f.doc().setSelection({f.find(QStringLiteral("txtRow")), f.find(QStringLiteral("txtName"))});
    f.dialog->action(QStringLiteral("actCopy"))->trigger();

    // Over the originals the copies step aside; in another band they keep their place.
    f.dialog->action(QStringLiteral("actPaste"))->trigger();
    QCOMPARE(f.tpl().bands.at(detail).objects.size(), 5);
    // The copies go to the end of the band, after the three originals, and become the new
    // selection, so they can be moved at once.
    QCOMPARE(f.doc().selection(), (DesignerSelection{{detail, 3}, {detail, 4}}));
    // The original is at (12, 0); the copy is shifted by 2 mm in both directions so that it does
    // not hide it.
    QCOMPARE(geometry(*f.doc().object({detail, 3})), QRectF(14, 2, 10, 7));
    QCOMPARE(f.doc().object({detail, 3})->text, QStringLiteral("[Row#]"));
    QCOMPARE(f.doc().object({detail, 3})->border.sides, int(ReportBorder::All));
    // Copies get new names, so looking up txtName later still finds the original.
    QCOMPARE(f.doc().object({detail, 3})->name, QStringLiteral("文本1"));
    QCOMPARE(f.doc().object({detail, 4})->name, QStringLiteral("文本2"));
    // The current band is the target of the paste. The header already holds two objects, so the
    // first copy lands at index 2 below.
    f.doc().setCurrentBand(header);
    f.doc().setSelection({});
    f.dialog->action(QStringLiteral("actPaste"))->trigger();
    QCOMPARE(geometry(*f.doc().object({header, 2})), QRectF(12, 0, 10, 7));

    // A locked object stays where it is, by mouse, by keys and when aligned.
    const DesignerObjectRef locked = f.find(QStringLiteral("txtName"));
    f.doc().setSelection({locked});
    f.dialog->action(QStringLiteral("actLock"))->trigger();
    QVERIFY(DesignerDocument::isLocked(*f.doc().object(locked)));
    // Neither the key nor the drag may move it: the geometry below is the one from the template,
    // although the drag starts inside the object.
    QTest::keyClick(&f.canvas(), Qt::Key_Right);
    dragMouse(&f.canvas(), f.px(detail, 50, 3), f.px(detail, 60, 3));
    QCOMPARE(geometry(f.object(QStringLiteral("txtName"))), QRectF(22, 0, 85, 7));
    // The lock is saved with the template and survives a reload.
    QVERIFY(f.dialog->save());
    const std::optional<ReportTemplate> reloaded = ReportTemplate::fromXml(f.fileContent());
    // Objects keep their order in the file, so the index from before the save still points at the
    // same one.
    QVERIFY(DesignerDocument::isLocked(reloaded->bands.at(detail).objects.at(locked.object)));
}

void TestDesigner::arrange_data()
{
    using Op = SelectionArranger::Operation;
    // The operation travels as an int, as the enum is not registered as a type for test data. It
    // is turned back in arrange().
    QTest::addColumn<int>("operation");
    QTest::addColumn<QVector<QRectF>>("rects");
    QTest::addColumn<QVector<QRectF>>("expected");
    // The first rectangle ends at x 30 and y 11, the second at x 50 and y 13. The first is the
    // anchor in the rows built on this pair: it stays and the other adapts.
    const QVector<QRectF> two = {QRectF(10, 5, 20, 6), QRectF(40, 9, 10, 4)};
    QTest::newRow("left follows the first selected")
        << int(Op::AlignLeft) << two << QVector<QRectF>{two[0], QRectF(10, 9, 10, 4)};
    // The right edge has to be 30 and the width is 10, so x becomes 20.
    QTest::newRow("right") << int(Op::AlignRight) << two
                           << QVector<QRectF>{two[0], QRectF(20, 9, 10, 4)};
    // The lower edge has to be 11 and the height is 4, so y becomes 7.
    QTest::newRow("bottom") << int(Op::AlignBottom) << two
                            << QVector<QRectF>{two[0], QRectF(40, 7, 10, 4)};
    QTest::newRow("same height") << int(Op::SameHeight) << two
                                 << QVector<QRectF>{two[0], QRectF(40, 9, 10, 6)};
    // Out of order on the page: the outer two stay, the gaps become equal.
    QTest::newRow("distribute horizontally")
        << int(Op::DistributeHorizontally)
        << QVector<QRectF>{QRectF(50, 0, 10, 5), QRectF(0, 0, 10, 5), QRectF(12, 0, 20, 5)}
        << QVector<QRectF>{QRectF(50, 0, 10, 5), QRectF(0, 0, 10, 5), QRectF(20, 0, 20, 5)};
    // With two objects there is one gap and nothing to even out, so the input comes back
    // unchanged.
    QTest::newRow("distribute needs three") << int(Op::DistributeVertically) << two << two;
    QTest::newRow("align needs two")
        << int(Op::AlignLeft) << QVector<QRectF>{two[1]} << QVector<QRectF>{two[1]};
}

// The results come back in the order of the input, not in page order. In the row for distributing,
// the span from 0 to 60 less widths of 10, 20 and 10 leaves 20 for two gaps, so the middle object
// starts at 10 + 10 = 20.
void TestDesigner::arrange()
{
    QFETCH(int, operation);
    QFETCH(QVector<QRectF>, rects);
    QFETCH(QVector<QRectF>, expected);
    QCOMPARE(SelectionArranger::arrange(SelectionArranger::Operation(operation), rects), expected);
}

void TestDesigner::droppedFieldBecomesTextObject()
{
    Fixture f;
    DataFieldTree &tree = f.dialog->dataTree();
    // Tree items are found by the expression they insert, not by the text they show, as that text
    // can carry a caption.
    QTreeWidgetItem *field = tree.findExpression(QStringLiteral("[主表.BILLCODE]"));
    QVERIFY(field);
    QCOMPARE(field->parent()->text(0), QStringLiteral("主表"));
    // The column's name, which templates use, with the caption the user knows it by.
    QCOMPARE(field->text(0), QStringLiteral("BILLCODE  单据编号"));
    // A column without a caption shows its bare name, with no trailing blanks.
    QCOMPARE(tree.findExpression(QStringLiteral("[主表.CUSNAME]"))->text(0),
             QStringLiteral("CUSNAME"));
    QVERIFY(tree.findExpression(QStringLiteral("[从表.SPMONEY]")));
    // Variables are grouped by their category, shown without the program's leading blank.
    QTreeWidgetItem *sumRow = tree.findExpression(QStringLiteral("[SumRow]"));
    QVERIFY(sumRow);
    QCOMPARE(sumRow->parent()->text(0), QStringLiteral("用户变量"));
    // Functions are offered in the same tree as fields and variables.
    QVERIFY(tree.findExpression(QStringLiteral("[SmallToBig()]")));

    const int header = f.bandIndex(ReportBandKind::PageHeader);
    // The events below keep just a pointer to this object, so it has to outlive both of them.
    QMimeData mime;
    mime.setData(QLatin1String(DesignCanvas::expressionMimeType),
                 DataFieldTree::expression(field).toUtf8());
    const QPointF at = f.px(header, 130.4, 20.6);
    // Qt delivers a drop only to a widget that accepted the drag when it entered, so that answer
    // is checked as well.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.canvas(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.canvas(), &drop);
    QVERIFY(drop.isAccepted());
    // The new object is selected after the drop. An empty selection would give a default reference
    // here instead of an out of range access.
    const DesignerObjectRef added = f.doc().selection().value(0);
    QCOMPARE(added.band, header);
    QCOMPARE(f.doc().object(added)->text, QStringLiteral("[主表.BILLCODE]"));
    // The drop point (130.4, 20.6) rounds to (130, 21) and becomes the top left corner; 30 by 6 is
    // the size given to a dropped field.
    QCOMPARE(geometry(*f.doc().object(added)), QRectF(130, 21, 30, 6));
}

void TestDesigner::expressionEditorChecksThroughEngine()
{
    // The flag says that the text may mix plain words with bracketed expressions. The condition
    // further down passes false and is checked as one expression.
    ExpressionEditorDialog editor(QStringLiteral("合计：[SUM(从表.SPMONEY)]"), true, sampleInput());
    auto *status = editor.findChild<QLabel *>(QStringLiteral("lbCheck"));
    QVERIFY(status);
    // An empty message means that the check passed; the label then shows a sentence of its own.
    QCOMPARE(editor.checkMessage(), QString());
    QCOMPARE(status->text(), QStringLiteral("表达式正确。"));

    // Each keystroke is checked: a missing parenthesis shows the engine's own message at once.
    const QString broken = QStringLiteral("合计：[SUM(从表.SPMONEY]");
    editor.setText(broken);
    QVERIFY(!editor.checkMessage().isEmpty());
    // The same check called directly, so the dialog cannot drift away from what the engine would
    // say when printing.
    QCOMPARE(editor.checkMessage(), ReportEngine::checkText(broken, true));
    QCOMPARE(status->text(), editor.checkMessage());
    auto *edit = editor.findChild<QPlainTextEdit *>(QStringLiteral("edtExpression"));
    edit->moveCursor(QTextCursor::End);
    // textCursor() returns a copy, but deleting through it changes the document itself. The
    // closing bracket goes and the keys below type the missing parenthesis and the bracket again.
    edit->textCursor().deletePreviousChar();
    QTest::keyClicks(edit, QStringLiteral(")]"));
    QCOMPARE(status->text(), QStringLiteral("表达式正确。"));

    // A condition is one bare expression: brackets are not part of it.
    ExpressionEditorDialog condition(QStringLiteral("[主表.CUSNAME] <> ''"), false, sampleInput());
    condition.setText(QStringLiteral("主表.CUSNAME <> ''"));
    QCOMPARE(condition.checkMessage(), QString());
}

void TestDesigner::pageSetupPresets()
{
    ReportPage a4;
    PageSetupDialog dialog(a4);
    const QVector<PageSetupDialog::Preset> presets = PageSetupDialog::presets();
    for (int i = 0; i < presets.size(); ++i) {
        // All presets go through one dialog, so each has to overwrite what the last one set, the
        // continuous flag included.
        dialog.applyPreset(i);
        QCOMPARE(dialog.page().width, presets.at(i).width);
        QCOMPARE(dialog.page().height, presets.at(i).height);
        QCOMPARE(dialog.page().continuous, presets.at(i).continuous);
    }
    // Turning a custom size to landscape swaps its sides; the preset list shows "自定义".
    auto *width = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("edtWidth"));
    auto *height = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("edtHeight"));
    width->setValue(100);
    height->setValue(180.5);
    // The list has to leave the last applied preset as soon as the size typed in no longer matches
    // it.
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cbbPreset"))->currentText(),
             QStringLiteral("自定义"));
    dialog.findChild<QRadioButton *>(QStringLiteral("rbLandscape"))->setChecked(true);
    // The typed size of 100 by 180.5 turns into 180.5 by 100, with the half millimetre kept.
    QCOMPARE(dialog.page().width, 180.5);
    QCOMPARE(dialog.page().height, 100.0);
}

void TestDesigner::previewUsesSampleData()
{
    Fixture f;
    bool shown = false;
    // Queued for the one dialog expected here. It records the dialog's type and closes it at once,
    // so no modal window waits for a user.
    f.prompter.dialogs.enqueue([&shown](QDialog &dialog) {
        shown = qobject_cast<ReportPreviewDialog *>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    f.dialog->action(QStringLiteral("actPreview"))->trigger();
    QVERIFY(f.prompter.messages.isEmpty());
    QVERIFY(shown);
    // The dialog's pages are not looked at, so the same template and data are prepared once more
    // to show that the sample customer reaches the first page.
    const ReportDocument doc = ReportEngine::prepare(f.tpl(), sampleInput());
    QVERIFY(doc.pageTexts(0).contains(QStringLiteral("客户：华联超市")));

    // A template the engine refuses tells why, and the designer stays usable.
    f.doc().setSelection({f.find(QStringLiteral("txtName"))});
    // The lambda finds its object through the selection it is handed, so the selection has to be
    // set before.
    f.doc().edit(QStringLiteral("test"), [](ReportTemplate &tpl, DesignerSelection &sel) {
        tpl.bands[sel.first().band].objects[sel.first().object].text = QStringLiteral("[SUM(]");
    });
    f.dialog->action(QStringLiteral("actPreview"))->trigger();
    // The error takes the place of the preview, so no second dialog handler is queued for this
    // run.
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.prompter.messages.first().kind, Prompter::MessageKind::Error);
    QVERIFY(f.prompter.lastText().startsWith(QStringLiteral("预览失败：")));
    QVERIFY(f.prompter.lastText().contains(QStringLiteral("txtName")));
}

void TestDesigner::canvasDrawsTwoDimensionalCodesAsSuch_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("twoD");
    QTest::newRow("qrcode") << QStringLiteral("qrcode") << true;
    QTest::newRow("datamatrix") << QStringLiteral("datamatrix") << true;
    QTest::newRow("code128") << QStringLiteral("code128") << false;
}

void TestDesigner::canvasDrawsTwoDimensionalCodesAsSuch()
{
    QFETCH(QString, type);
    QFETCH(bool, twoD);
    // showText is off because digits printed under the bars would break up the columns and make a
    // 1-D code look two-dimensional.
    const QByteArray xml =
        QStringLiteral("<report format=\"1\" unit=\"mm\"><page width=\"100\" height=\"60\"/>"
                       "<band kind=\"title\" height=\"40\"><barcode name=\"bc\" x=\"10\" "
                       "y=\"5\" w=\"30\" h=\"30\" type=\"%1\" showText=\"false\" "
                       "data=\"[主表.BILLCODE]\"/></band></report>")
            .arg(type)
            .toUtf8();
    Fixture f(xml);
    // Nothing is selected, so no selection marks are drawn over the symbol.
    f.doc().setSelection({});
    const QImage image = f.canvas().grab().toImage();
    const int band = f.bandIndex(ReportBandKind::Title);
    // The barcode covers 10 to 40 by 5 to 35 mm; taking 1 mm off each side keeps its edges out of
    // the count.
    const QRect area = QRectF(f.px(band, 11, 6), f.px(band, 39, 34)).toRect();
    // A 1-D symbol is the same from top to bottom in every column; a 2-D one is not.
    int mixedColumns = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool dark = false, light = false;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // The conditional picks which flag to set: a grey value below 100 counts as dark,
            // anything else as light.
            const int grey = qGray(image.pixel(x, y));
            (grey < 100 ? dark : light) = true;
        }
        if (dark && light)
            ++mixedColumns;
    }
    // The limits lie far apart to allow for blurred edges. In an area 100 pixels wide, a 2-D code
    // needs more than 50 mixed columns and a 1-D code has to stay below 10.
    if (twoD)
        QVERIFY2(mixedColumns > area.width() / 2, qPrintable(QString::number(mixedColumns)));
    else
        QVERIFY2(mixedColumns < area.width() / 10, qPrintable(QString::number(mixedColumns)));
}

// Creates a full QApplication, which the widgets need, unlike a test without a user interface. The
// moc output follows because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
