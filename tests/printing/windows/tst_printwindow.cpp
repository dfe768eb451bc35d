/*
 * Drives the report window and its import dialog through their real buttons, against a database
 * built anew for each test. The printer list, preview, print job and designer are replaced by
 * hooks that write down what they were given and answer from fields of the test class, while the
 * fixture's prompter supplies scripted input and keeps the messages. A test plants templates and
 * bills, sets those fields, prepares and shows a window, clicks a button by object name, then
 * checks the database rows, the last message and the hook records. The hooks belong to one window,
 * so they must be in place before a command is clicked.
 */
#include "AppError.h"
#include "AppFixture.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "PrinterComboBox.h"
#include "RecordSetModel.h"
#include "ReportDataSetBuilder.h"
#include "ReportDocument.h"
#include "ReportEngine.h"
#include "ReportPrinter.h"
#include "ReportStoreService.h"
#include "Tdm.h"
#include "TfrmBillReport.h"
#include "TfrmImPortReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

using Kind = Prompter::MessageKind;
using RunMode = TfrmBillReport::RunMode;

namespace {

// A small template of ours: the company, the bill code of 主表, one row per 从表 line and the
// total in capitals.
QByteArray templateXml(const QString &title = QStringLiteral("送货单"))
{
    // `%1` is the sole placeholder, so `arg` changes nothing but the `name` attribute; two calls
    // with different titles give templates that differ in bytes but print the same.
    // `SmallToBig(1234.5)` is a constant, which lets a preview be checked for fixed wording
    // whatever the bill holds.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<report format=\"1\" name=\"%1\" locale=\"zh_CN\" unit=\"mm\">\n"
               "  <page width=\"120\" height=\"80\"/>\n"
               "  <band kind=\"pageHeader\" height=\"16\">\n"
               "    <text x=\"5\" y=\"2\" w=\"110\" h=\"6\">[CompanyName]</text>\n"
               "    <text x=\"5\" y=\"9\" w=\"110\" h=\"6\">单号：[主表.BILLCODE]</text>\n"
               "  </band>\n"
               "  <band kind=\"detail\" source=\"从表\" height=\"6\">\n"
               "    <text x=\"5\" y=\"0\" w=\"110\" h=\"6\">[从表.SPNAME]</text>\n"
               "  </band>\n"
               "  <band kind=\"summary\" height=\"6\">\n"
               "    <text x=\"5\" y=\"0\" w=\"110\" h=\"6\">[SmallToBig(1234.5)]</text>\n"
               "  </band>\n"
               "</report>\n")
        .arg(title)
        .toUtf8();
}

// A file that cannot be opened reads as empty bytes, so comparing the result with non-empty
// content also proves that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The checks here leave this helper, not the calling test, when they fail; the failure is still
// recorded. The file is opened without text mode, so CRLF and LF are written as given.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

} // namespace

class TestPrintWindow : public QObject
{
    Q_OBJECT

private:
    // `dm` is built from this object's session and settings, and `store` from `dm`, so the three
    // are created in this order and released in reverse.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<ReportStoreService> store;

    // What the replaced platform saw and answers.
    QStringList installedPrinters;
    // The preview hook returns this: true stands for a user who printed from the preview, false
    // for one who just closed it.
    bool previewPrints = false;
    // Answer given to the system print dialog; false plays a user who cancels.
    bool dialogConfirms = true;
    int previews = 0;
    int printDialogs = 0;
    // Gets one entry per call of the print hook, so its size is the number of jobs and not of
    // pages or bills.
    QStringList printedOn;
    // Texts of the first page of the latest preview; later pages are not kept.
    QStringList previewTexts;
    // Plays the user's work in the designer, given the path of the file being edited. Left empty,
    // the designer is closed without touching the file.
    std::function<void(const QString &)> designerSaves;
    ReportInput designedSample;
    // Runs in place of the import dialog's own event loop and must return the dialog's result
    // code. Left empty, the dialog counts as cancelled.
    std::function<int(QDialog &)> importDialog;
    QStringList dialogsOpened; // class names of the modal windows opened through the Prompter

    // The user's part in the modal windows: the print dialog is confirmed or not, the import
    // dialog filled by importDialog; any other window is closed at once.
    int answerDialog(QDialog &dialog)
    {
        // Recorded before any answer is chosen, so a window that is rejected straight away still
        // leaves a trace.
        dialogsOpened << QString::fromLatin1(dialog.metaObject()->className());
        if (qobject_cast<QPrintDialog *>(&dialog)) {
            ++printDialogs;
            return dialogConfirms ? QDialog::Accepted : QDialog::Rejected;
        }
        if (qobject_cast<TfrmImPortReport *>(&dialog) && importDialog)
            return importDialog(dialog);
        return QDialog::Rejected;
    }

    // Writes the row straight into the table without going through the store, so a test can plant
    // bytes that are no template at all.
    void addTemplate(const QString &name, TBillType kind, int orderNo = 1, bool visible = true,
                     const QByteArray &xml = templateXml())
    {
        dm->exec("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, ORDERNO, TYPE, REPORTOBJ) "
                 "VALUES (?,?,?,?,?)",
                 {name, visible, orderNo, int(kind), xml});
    }
    // `field` is joined into the statement because a column name cannot be bound; the report name
    // is bound. With no matching row the result is an invalid QVariant, which the tests use
    // through `isValid()` to tell whether a template exists.
    QVariant reportValue(const QString &name, const QString &field)
    {
        QSqlQuery q = dm->exec("SELECT " + field + " FROM REPORTS WHERE REPORTNAME=?", {name});
        return q.next() ? q.value(0) : QVariant();
    }
    // False for a bill that does not exist as well as for an unmarked one, so pair a negative
    // check with a bill known to be stored.
    bool isPrinted(const QString &code)
    {
        QSqlQuery q = dm->exec("SELECT ISPRINT FROM BUSBILL WHERE BILLCODE=?", {code});
        return q.next() && q.value(0).toBool();
    }
    // Adds a header and its lines. With {"a", "b"} the loop stores "b" as SH 2 first and then "a"
    // as SH 1, so reading them back in insertion order would give the wrong sequence. An empty
    // list stores the header alone.
    void addBill(const QString &code, const QStringList &lines)
    {
        dm->exec("INSERT INTO BUSBILL (BILLCODE, CUSNAME, ISPRINT) VALUES (?, '客户', FALSE)",
                 {code});
        // Stored out of order: the window prints them by SH.
        for (int i = lines.size() - 1; i >= 0; --i)
            dm->exec("INSERT INTO BUSBILL_2 (BILLCODE, SPNAME, SH) VALUES (?,?,?)",
                     {code, lines[i], i + 1});
    }
    // A snapshot sorted by code, so a row number passed to the window is the bill's place in code
    // order, starting at 0. Marks set after the call are not in it.
    ReportDataSet bills()
    {
        QSqlQuery q = dm->exec("SELECT * FROM BUSBILL ORDER BY BILLCODE");
        return ReportDataSetBuilder::fromQuery(q);
    }

    // Returns a window that is neither prepared nor shown, for tests that pick their own
    // `prepareReport` overload or replace a hook first.
    std::unique_ptr<TfrmBillReport> newWindow()
    {
        auto w = std::make_unique<TfrmBillReport>(*dm, fx->prompter);
        TfrmBillReport::Platform &p = w->platform();
        // Reads the field at each call, so a test can change the installed printers while the
        // window is open.
        p.printerNames = [this] { return installedPrinters; };
        p.preview = [this](const ReportDocument &document) {
            ++previews;
            previewTexts = document.pageTexts(0);
            return previewPrints;
        };
        // The printer name is noted first, because an output file ending in .pdf switches QPrinter
        // to its PDF engine. The document is then really rendered, which needs no device and
        // leaves a file whose size can be checked.
        p.print = [this](const ReportDocument &document, QPrinter &printer, QPointF offset) {
            printedOn << printer.printerName();
            printer.setOutputFileName(fx->appPath + "printed.pdf");
            ReportPrinter::print(document, printer, offset);
        };
        // The sample is stored before the callback runs, and the callback may rewrite the file at
        // `path` just as a saving designer would.
        p.design = [this](const QString &path, const ReportInput &sample) {
            designedSample = sample;
            if (designerSaves)
                designerSaves(path);
        };
        return w;
    }
    // The second form with a master of one bill row and the given detail rows.
    std::unique_ptr<TfrmBillReport> openWindow(TBillType kind, const ReportDataSet &master = {},
                                               int masterRow = 0, const ReportDataSet &detail = {})
    {
        auto w = newWindow();
        // A refused preparation gives a null pointer, so a caller checks the result before using
        // it.
        if (!w->prepareReport(kind, master, masterRow, detail))
            return nullptr;
        w->show();
        return w;
    }
    // `click()` runs the whole command, modal windows included, before it returns, so results can
    // be checked on the next line. A disabled button ignores it, which then shows up as a missing
    // message or effect.
    void click(QWidget &w, const char *name)
    {
        auto *button = w.findChild<QPushButton *>(name);
        QVERIFY2(button, name);
        button->click();
    }
    // Makes the named template the current row, the one the window's commands act on. It must be
    // in the loaded list, so a hidden one is found only while hidden templates are shown.
    void selectName(TfrmBillReport &w, const QString &name)
    {
        const int row = w.model()->findRow("REPORTNAME", name);
        QVERIFY2(row >= 0, qPrintable(name));
        w.grid()->setCurrentRow(row);
    }
    // Reads the window's model and not the table, so it shows what the user sees, even where the
    // database has already moved on.
    QStringList shownNames(TfrmBillReport &w)
    {
        QStringList names;
        for (int row = 0; row < w.model()->rowCount(); ++row)
            names << w.model()->text(row, "REPORTNAME");
        return names;
    }
    // Looks at the latest message alone; earlier ones go unnoticed unless the prompter was cleared
    // before the click.
    void expectLast(Kind kind, const QString &text, const QString &caption)
    {
        QVERIFY(!fx->prompter.messages.isEmpty());
        QCOMPARE(fx->prompter.messages.last().text, text);
        QCOMPARE(fx->prompter.messages.last().kind, kind);
        QCOMPARE(fx->prompter.messages.last().caption, caption);
    }

private Q_SLOTS:
    // Qt Test runs every test function on the same object, so fields left by one test would leak
    // into the next. That is why each of them is reset here, besides the objects that are built
    // anew.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        // Removes whatever templates the data module's creation put there, so lists hold just what
        // a test adds.
        dm->exec("DELETE FROM REPORTS");
        store = std::make_unique<ReportStoreService>(*dm);
        installedPrinters.clear();
        previewPrints = false;
        dialogConfirms = true;
        previews = printDialogs = 0;
        printedOn.clear();
        previewTexts.clear();
        designerSaves = nullptr;
        importDialog = nullptr;
        dialogsOpened.clear();
        // Drops anything recorded during setup, so that tests may require an empty message list.
        fx->prompter.clear();
        // The prompter belongs to the new fixture, so the dialog hook has to be attached again for
        // each test.
        fx->prompter.anyDialog = [this](QDialog &dialog) { return answerDialog(dialog); };
    }
    // Reverse order of creation: the store works on the data module, which works on the fixture's
    // session and settings.
    void cleanup()
    {
        store.reset();
        dm.reset();
        fx.reset();
    }

    void listsOneKindInOrderAndHidesHidden()
    {
        // The statement is compared character for character, double spaces included. With `false`
        // it carries the visibility filter, and `btDaySale` appears as its number, 3.
        QCOMPARE(ReportStoreService::listSql(false, btDaySale),
                 QStringLiteral("select reportname, isvisible, orderno, type from Reports WHERE  "
                                "ISVISIBLE=TRUE  AND TYPE=3 ORDER BY ORDERNO ASC "));
        // Insertion order differs from ORDERNO on purpose, and the last row belongs to another
        // kind, so the two names expected below prove sorting, hiding and kind filter together.
        addTemplate("乙", btSXCH, 2);
        addTemplate("甲", btSXCH, 1);
        addTemplate("隐", btSXCH, 0, false);
        addTemplate("收款", btSXSK, 1);
        auto w = openWindow(btSXCH);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("送货单报表管理"));
        QCOMPARE(shownNames(*w), QStringList({"甲", "乙"}));
        // "显示隐藏报表" reloads at once and is remembered.
        w->findChild<QCheckBox *>("btnState")->click();
        // The hidden template has ORDERNO 0 and therefore comes first, ahead of 1 and 2; it is not
        // appended at the end.
        QCOMPARE(shownNames(*w), QStringList({"隐", "甲", "乙"}));
        QCOMPARE(fx->settings->readInteger(Settings::Key::reportsstate), 1);
        // A second window starts from the saved setting, so the box is ticked and the hidden row
        // loaded without another click.
        auto again = openWindow(btSXCH);
        QVERIFY(again->findChild<QCheckBox *>("btnState")->isChecked());
        QCOMPARE(shownNames(*again).size(), 3);
    }

    void emptyListStopsEveryCommandWithoutClosing()
    {
        // The table was emptied in `init`, so this kind has no templates and the window still
        // opens.
        auto w = openWindow(btKhSum);
        QVERIFY(w);
        QVERIFY(w->grid()->findChild<QWidget *>("lbEmpty")->isVisibleTo(w.get()));
        // These commands need a current template. `btnInFR` is left out because importing is how
        // an empty list gets its first one.
        for (const char *name : {"btnYes", "btnPrint", "btnDes", "btnEditName", "btnEditSN",
                                 "btnHi", "btnShow", "btnDel", "btnOutFR"}) {
            fx->prompter.clear();
            click(*w, name);
            expectLast(Kind::Info, "没有报表记录", "友情提示");
        }
        // The stops before a run leave the window open.
        QVERIFY(w->isVisible());
    }

    void renameAndOrderNumber()
    {
        addTemplate("甲", btSXCH, 1);
        addTemplate("乙", btSXCH, 2);
        auto w = openWindow(btSXCH);
        selectName(*w, "甲");
        // Cancel and the unchanged name do nothing.
        fx->prompter.inputs << ""
                            << "甲";
        // The two clicks take the two queued inputs in turn: the empty string stands for cancel,
        // the second equals the current name.
        click(*w, "btnEditName");
        click(*w, "btnEditName");
        QCOMPARE(fx->prompter.prompts.first(), QStringLiteral("更改名称|请输入报表名称："));
        QVERIFY(fx->prompter.messages.isEmpty());
        // Surrounding blanks are cut before saving, as the lookup by the bare name shows.
        fx->prompter.inputs << "  新甲  ";
        click(*w, "btnEditName");
        QCOMPARE(reportValue("新甲", "TYPE").toInt(), 0);
        QCOMPARE(shownNames(*w), QStringList({"新甲", "乙"}));
        // The unique key refuses a name in use.
        fx->prompter.inputs << "乙";
        click(*w, "btnEditName");
        QVERIFY(fx->prompter.lastText().startsWith("更改失败："));
        // The prefix "更改失败：" is 5 characters long, so a longer text proves that the database's
        // reason follows it.
        QVERIFY(fx->prompter.lastText().size() > 5);
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("错误提示"));

        fx->prompter.clear();
        // A number with trailing letters is refused as a whole; it is not read as 3.
        fx->prompter.inputs << "3a";
        click(*w, "btnEditSN");
        expectLast(Kind::Info, "不是合法的数字，请输入数字。", "友情提示");
        QCOMPARE(fx->prompter.prompts.last(), QStringLiteral("更改序号|请输入序号数字："));
        fx->prompter.inputs << "9";
        click(*w, "btnEditSN");
        QCOMPARE(reportValue("新甲", "ORDERNO").toInt(), 9);
        // Not sorted again until the next load.
        QCOMPARE(shownNames(*w), QStringList({"新甲", "乙"}));
        // The model's row is updated in place, so the new number shows although the order has not
        // changed.
        QCOMPARE(w->model()->text(0, "ORDERNO"), QStringLiteral("9"));
        // Only the reload sorts again: 乙 with 2 now comes before 新甲 with 9.
        w->LoadReportList();
        QCOMPARE(shownNames(*w), QStringList({"乙", "新甲"}));
    }

    void hiddenTemplateStaysUntilReload()
    {
        addTemplate("甲", btSXCH);
        auto w = openWindow(btSXCH);
        click(*w, "btnHi");
        // The row is changed in the database at once but stays in the list, so the user can still
        // undo it with `btnShow`.
        QCOMPARE(reportValue("甲", "ISVISIBLE").toBool(), false);
        QCOMPARE(shownNames(*w), QStringList({"甲"}));
        QCOMPARE(w->model()->displayText(0, w->model()->fieldIndex("ISVISIBLE")),
                 QStringLiteral("隐藏"));
        click(*w, "btnShow");
        QCOMPARE(reportValue("甲", "ISVISIBLE").toBool(), true);
        click(*w, "btnHi");
        w->LoadReportList();
        // The reload applies the visibility filter, and the one template is hidden by now.
        QVERIFY(shownNames(*w).isEmpty());
    }

    void deleteAsksAndMatchesTheKind()
    {
        addTemplate("甲", btSXCH);
        addTemplate("乙", btSXCH);
        auto w = openWindow(btSXCH);
        selectName(*w, "甲");
        // A refusal must leave the row alone; the same click with the opposite answer follows, so
        // the answer is the sole difference.
        fx->prompter.answers << false;
        click(*w, "btnDel");
        expectLast(Kind::Question, "是否要删除？", "系统询问");
        QVERIFY(reportValue("甲", "TYPE").isValid());
        fx->prompter.answers << true;
        click(*w, "btnDel");
        QVERIFY(!reportValue("甲", "TYPE").isValid());
        QCOMPARE(shownNames(*w), QStringList({"乙"}));
        // The statement names the kind too: a template of another kind is never removed.
        store->remove("乙", btSXSK);
        // 乙 is of kind `btSXCH`, so removing it as `btSXSK` matches no row.
        QVERIFY(reportValue("乙", "TYPE").isValid());
    }

    // The extension is recognised whatever its case and kept as typed. Any other ending is treated
    // as part of the name, so "out.xml" becomes "out.xml.fr3" and is not replaced.
    void exportAddsTheExtensionAndKeepsTheBytes_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "out"
                                      << "out.fr3";
        QTest::newRow("upper case") << "out.FR3"
                                    << "out.FR3";
        QTest::newRow("other extension") << "out.xml"
                                         << "out.xml.fr3";
    }
    void exportAddsTheExtensionAndKeepsTheBytes()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // Bytes an XML writer would not reproduce: CRLF, odd spacing, a comment.
        const QByteArray xml = templateXml()
                                   .replace("\n", "\r\n")
                                   .replace("<page", "<!--x-->"
                                                     "<page  ");
        addTemplate("甲", btSXCH, 1, true, xml);
        auto w = openWindow(btSXCH);
        fx->prompter.fileNames << fx->appPath + chosen;
        click(*w, "btnOutFR");
        const QString path = fx->appPath + written;
        // The message names the path with the added extension, the file really written, and not
        // the one chosen.
        expectLast(Kind::Info, "已成功导出到：" + path, "友情提示");
        QCOMPARE(readAll(path), xml);
    }

    void importChecksInOrder()
    {
        addTemplate("已有", btSXSK);
        const QString file = fx->appPath + "new.fr3";
        writeAll(file, templateXml());
        // The dialog is never executed here; its slots are called directly, so each check can be
        // repeated on one object without closing it.
        TfrmImPortReport dialog(*store, fx->prompter);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("导入报表格式"));
        auto *name = dialog.findChild<QLineEdit *>("edtName");
        auto *path = dialog.findChild<QLineEdit *>("edtFile");
        QVERIFY(path->isReadOnly());
        // Fills both fields, empties the message list and presses import. An empty return value
        // means that nothing was objected to. The path field is read-only for the user, but
        // `setText` still works on it.
        const auto import = [&](const QString &n, const QString &f) {
            name->setText(n);
            path->setText(f);
            fx->prompter.clear();
            dialog.importClicked();
            return fx->prompter.lastText();
        };
        // Each call fixes the cause of the previous refusal, which pins the order of checks: name
        // given, file given, name free, file present. A name of blanks counts as no name.
        QCOMPARE(import("  ", ""), QStringLiteral("请输入报表格式名称。"));
        QCOMPARE(import("新", ""), QStringLiteral("请选择格式文件。"));
        // A name of another kind is refused as well.
        QCOMPARE(import("已有", fx->appPath + "gone.fr3"),
                 QStringLiteral("已存在该格式名称，请重新输入另外一个名称。"));
        QCOMPARE(import("新", fx->appPath + "gone.fr3"),
                 QStringLiteral("选择的格式文件已不存在，请重新选择。"));
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("友情提示"));
        // None of the refusals has finished the dialog, so its result still has the initial 0.
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(import("新", file), QString());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The file button puts the trimmed choice in the field.
        fx->prompter.fileNames << "  /tmp/x.fr3 ";
        dialog.chooseFile();
        QCOMPARE(path->text(), QStringLiteral("/tmp/x.fr3"));
    }

    void importStoresTheFileByteForByte()
    {
        const QByteArray xml = templateXml("导入").replace("\n", "\r\n");
        const QString file = fx->appPath + "in.fr3";
        writeAll(file, xml);
        writeAll(fx->appPath + "other.fr3", "<html><body>不是格式</body></html>");
        auto w = openWindow(btDaySale);
        QString importName;
        QString importFile;
        // Captures by reference, so values assigned to `importName` and `importFile` later on are
        // used at the next click. The OK button is clicked for real, so the dialog's own checks
        // decide the result.
        importDialog = [&](QDialog &dialog) {
            dialog.findChild<QLineEdit *>("edtName")->setText(importName);
            dialog.findChild<QLineEdit *>("edtFile")->setText(importFile);
            dialog.findChild<QPushButton *>("btnOK")->click();
            return dialog.result();
        };
        // The blanks around the name are gone in the stored row, which is looked up without them.
        importName = " 日报 ";
        importFile = file;
        click(*w, "btnInFR");
        expectLast(Kind::Info, "导入成功，如需更改显示顺序，可点击更改序号进行排序", "友情提示");
        // The file says nothing of the kind; it comes from the window the import was started in.
        QCOMPARE(reportValue("日报", "TYPE").toInt(), int(btDaySale));
        QCOMPARE(reportValue("日报", "ORDERNO").toInt(), 1);
        QCOMPARE(reportValue("日报", "ISVISIBLE").toBool(), true);
        // Compares raw bytes, so parsing the XML and writing it again would fail on the CRLF line
        // ends.
        QCOMPARE(reportValue("日报", "REPORTOBJ").toByteArray(), xml);
        QCOMPARE(shownNames(*w), QStringList({"日报"}));

        // A file that is not a template of ours never reaches the store.
        importName = "别的";
        // This file is well-formed XML, so it has to be refused for its content and not as a parse
        // failure.
        importFile = fx->appPath + "other.fr3";
        click(*w, "btnInFR");
        expectLast(Kind::Error, "导入失败：不是本程序的报表格式文件。", "错误提示");
        QVERIFY(!reportValue("别的", "TYPE").isValid());

        // Export gives back the imported bytes.
        fx->prompter.fileNames << fx->appPath + "back";
        click(*w, "btnOutFR");
        QCOMPARE(readAll(fx->appPath + "back.fr3"), xml);

        // Once the window is closed its list is closed too.
        w->close();
        fx->prompter.clear();
        // Called directly, as the window is closed. The check on the list has to come before any
        // dialog is opened.
        w->importTemplate();
        expectLast(Kind::Info, "当前数据集不可用，请重新打开软件重试", "友情提示");
    }

    void designStoresTheFileUnderTheName()
    {
        addTemplate("甲", btSXCH);
        const QByteArray changed = templateXml("改过");
        QString designedPath;
        // The first comparison proves that the designer is handed the stored bytes unchanged; the
        // write then plays the user's save.
        designerSaves = [&](const QString &path) {
            designedPath = path;
            QCOMPARE(readAll(path), templateXml());
            writeAll(path, changed);
        };
        // Keeps the window open after a run; without it the first click on `btnDes` would close it
        // and the later clicks would find no open list.
        fx->settings->writeInteger(Settings::Key::printfClosefrm, 1);
        auto w = openWindow(btSXCH);
        click(*w, "btnDes");
        QCOMPARE(designedPath, fx->appPath + "Reports/temp.fr3");
        QCOMPARE(reportValue("甲", "REPORTOBJ").toByteArray(), changed);
        QVERIFY(w->isVisible());
        // Closing the designer without saving stores the file as it is.
        designerSaves = nullptr;
        click(*w, "btnDes");
        QCOMPARE(reportValue("甲", "REPORTOBJ").toByteArray(), changed);
        // A template that does not prepare can still be designed (and so repaired).
        dm->exec("UPDATE REPORTS SET REPORTOBJ=?",
                 {templateXml().replace("[CompanyName]", "[CompanyName +]")});
        // Designing must not evaluate the expressions first, or the broken `[CompanyName +]` would
        // lock the user out of correcting it.
        click(*w, "btnDes");
        QCOMPARE(fx->prompter.messages.size(), 0);

        // The window's own designer opens on the file and is closed unchanged.
        const QByteArray stored = reportValue("甲", "REPORTOBJ").toByteArray();
        // Built without `newWindow`, so its platform hooks are the built-in ones. The designer
        // then opens through the prompter, where `answerDialog` notes its class and rejects it at
        // once.
        TfrmBillReport real(*dm, fx->prompter);
        QVERIFY(real.prepareReport(btSXCH, {}, 0, {}));
        real.show();
        dialogsOpened.clear();
        click(real, "btnDes");
        QCOMPARE(dialogsOpened, QStringList{"ReportDesignerDialog"});
        QCOMPARE(reportValue("甲", "REPORTOBJ").toByteArray(), stored);
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
    }

    void designerSeesTheColumnsCaptions()
    {
        // Both tables have a FIELD1 column, so the captions must be looked up per table: 车牌号 for
        // the master and 批次 for the detail.
        addTemplate("甲", btSXCH);
        // The user named the spare column; the system names the others.
        fx->session.fieldCaptions.append(FieldCaption{
            QStringLiteral("BUSBILL"), QStringLiteral("FIELD1"), QStringLiteral("车牌号")});
        fx->session.fieldCaptions.append(FieldCaption{
            QStringLiteral("BUSBILL_2"), QStringLiteral("FIELD1"), QStringLiteral("批次")});
        ReportDataSet master;
        master.fields = {QStringLiteral("BILLCODE"), QStringLiteral("YSMONEY"),
                         QStringLiteral("FIELD1")};
        master.rows = {{QStringLiteral("XS.1"), QStringLiteral("1.0000"), QString()}};
        ReportDataSet detail;
        // The detail has columns but no rows; captions depend on the field names, so they are
        // expected all the same.
        detail.fields = {QStringLiteral("SPNAME"), QStringLiteral("FIELD1")};
        fx->settings->writeInteger(Settings::Key::printfClosefrm, 1);
        auto w = openWindow(btSXCH, master, 0, detail);
        click(*w, "btnDes");
        QCOMPARE(designedSample.master.captions.value("BILLCODE"), QStringLiteral("单据编号"));
        QCOMPARE(designedSample.master.captions.value("YSMONEY"), QStringLiteral("应收金额"));
        QCOMPARE(designedSample.master.captions.value("FIELD1"), QStringLiteral("车牌号"));
        QCOMPARE(designedSample.detail.captions.value("FIELD1"), QStringLiteral("批次"));
        QCOMPARE(designedSample.detail.captions.value("SPNAME"), QStringLiteral("商品名称"));
    }

    void previewMarksTheBillOnlyWhenPrinted()
    {
        addTemplate("送货单", btSXCH);
        addBill("XS.20240301-00001", {"第一行", "第二行"});
        addBill("XS.20240301-00002", {"别的"});
        fx->session.CompanyName = "O'Brien 商行";
        auto w = newWindow();
        // The trailing blank in the code is deliberate: the lines are still found and the page
        // shows the trimmed code.
        QVERIFY(w->prepareReport(btSXCH, "XS.20240301-00001 ", bills(), 0));
        w->show();
        // The lines of the bill by SH, counted for blank-row padding.
        const ReportInput input = w->reportInput();
        QCOMPARE(input.detail.rowCount(), 2);
        QCOMPARE(input.detail.rows[0][input.detail.fieldIndex("SPNAME")].toString(), "第一行");
        click(*w, "btnYes");
        QCOMPARE(previews, 1);
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
        QVERIFY(!isPrinted("XS.20240301-00001"));
        // The company name reaches the page as it is, quote included.
        QVERIFY(previewTexts.contains("O'Brien 商行"));
        QVERIFY(previewTexts.contains("单号：XS.20240301-00001"));
        // The template's constant 1234.5 in capitals; the missing second decimal is written out as
        // 零分.
        QVERIFY(previewTexts.contains("壹仟贰佰叁拾肆元伍角零分"));
        // The option to stay open is off by default, so a finished run closes the window even when
        // nothing was printed.
        QVERIFY(!w->isVisible());

        // Same bill and same click as before; the preview's answer is the one thing that matters
        // for the mark.
        previewPrints = true;
        auto again = newWindow();
        QVERIFY(again->prepareReport(btSXCH, "XS.20240301-00001", bills(), 0));
        // The spy is attached before the click, since the signal is sent while the command runs.
        // One bill gives one signal.
        QSignalSpy marked(again.get(), &TfrmBillReport::billPrinted);
        again->show();
        click(*again, "btnYes");
        QVERIFY(isPrinted("XS.20240301-00001"));
        QVERIFY(!isPrinted("XS.20240301-00002"));
        QCOMPARE(marked.size(), 1);
    }

    void batchPrintsTheTickedNotesAsOneJob()
    {
        addTemplate("送货单", btSXCH);
        addBill("XS.20240301-00001", {"甲一", "甲二"});
        addBill("XS.20240301-00002", {"乙一"});
        addBill("XS.20240301-00003", {"丙一"});
        installedPrinters = {"仓库打印机"};
        fx->settings->writeString(Settings::Key::Printer, "仓库打印机");
        auto w = newWindow();
        QVector<QStringList> pages;
        // Replaces the standard hook because that one keeps no page texts. Nothing is rendered
        // here, so no file is produced.
        w->platform().print = [&](const ReportDocument &document, QPrinter &printer, QPointF) {
            printedOn << printer.printerName();
            for (int i = 0; i < document.pageCount(); ++i)
                pages << document.pageTexts(i);
        };
        // Row numbers index the snapshot sorted by code: 0 and 2 are the bills ending in 00001 and
        // 00003, while 00002 is skipped.
        QVERIFY(w->prepareBatch(bills(), {0, 2}));
        QCOMPARE(w->batchSize(), 2);
        QSignalSpy marked(w.get(), &TfrmBillReport::billPrinted);
        w->show();
        click(*w, "btnPrint");
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
        // One job, each note with its own lines, in list order.
        QCOMPARE(printedOn.size(), 1);
        // Both notes fit on a page each, so two pages in a single job mean one page per note.
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains("单号：XS.20240301-00001"));
        QVERIFY(pages[0].contains("甲二"));
        QVERIFY(!pages[0].contains("丙一"));
        QVERIFY(pages[1].contains("单号：XS.20240301-00003"));
        QVERIFY(pages[1].contains("丙一"));
        QVERIFY(isPrinted("XS.20240301-00001"));
        QVERIFY(!isPrinted("XS.20240301-00002"));
        QVERIFY(isPrinted("XS.20240301-00003"));
        // One signal is sent per marked note, although there was just one job.
        QCOMPARE(marked.size(), 2);

        // A preview closed without printing marks nothing.
        dm->exec("UPDATE BUSBILL SET ISPRINT=FALSE");
        auto again = newWindow();
        // `previewPrints` is still false, so this run stands for a preview closed by the user.
        // Rows 1 and 2 are 00002 and 00003, hence 00002 on the first page.
        QVERIFY(again->prepareBatch(bills(), {1, 2}));
        again->show();
        click(*again, "btnYes");
        QCOMPARE(previews, 1);
        QVERIFY(previewTexts.contains("单号：XS.20240301-00002"));
        QVERIFY(!isPrinted("XS.20240301-00002"));
        QVERIFY(!isPrinted("XS.20240301-00003"));
    }

    void printsDirectlyOnlyOnAnInstalledPrinter()
    {
        addTemplate("送货单", btSXCH);
        addBill("XS.20240301-00001", {"第一行"});
        installedPrinters = {"仓库打印机"};
        // Lets the same window be used for all three runs below.
        fx->settings->writeInteger(Settings::Key::printfClosefrm, 1);
        fx->settings->writeString(Settings::Key::Printer, "仓库打印机");
        auto w = newWindow();
        QVERIFY(w->prepareReport(btSXCH, "XS.20240301-00001", bills(), 0));
        w->show();
        click(*w, "btnPrint");
        QVERIFY2(fx->prompter.messages.isEmpty(), qPrintable(fx->prompter.lastText()));
        // The saved printer is among the installed ones, so no question is asked.
        QCOMPARE(printDialogs, 0);
        QCOMPARE(printedOn.size(), 1);
        QVERIFY(isPrinted("XS.20240301-00001"));
        QVERIFY(QFileInfo(fx->appPath + "printed.pdf").size() > 0);
        QVERIFY(w->isVisible());

        // A printer that was removed goes through the print dialog; cancelling prints nothing.
        dm->exec("UPDATE BUSBILL SET ISPRINT=FALSE");
        // The saved name stays as it was but is no longer installed, so it must not be used
        // silently.
        installedPrinters = {"别的打印机"};
        dialogConfirms = false;
        click(*w, "btnPrint");
        QCOMPARE(printDialogs, 1);
        // Still one job, the earlier one: the cancelled dialog reached neither the print hook nor
        // the mark.
        QCOMPARE(printedOn.size(), 1);
        QVERIFY(!isPrinted("XS.20240301-00001"));
        dialogConfirms = true;
        click(*w, "btnPrint");
        QCOMPARE(printDialogs, 2);
        QCOMPARE(printedOn.size(), 2);
        QVERIFY(isPrinted("XS.20240301-00001"));
        // The box now lists the installed printers and still shows the saved one.
        QCOMPARE(w->printerBox()->count(), 1);
        QCOMPARE(w->printerBox()->currentText(), QStringLiteral("仓库打印机"));
    }

    void otherKindsPrintTheCallersRowsAndMarkNothing()
    {
        // A receipt list: its current row is 主表, all its rows are 从表.
        addTemplate("收款单", btSXSK);
        // A delivery note with the same code as the receipt printed below. It makes the last check
        // meaningful, since marking by code without regard to the kind would hit this row.
        addBill("SK2", {});
        ReportDataSet receipts;
        receipts.fields = QStringList({"BILLCODE", "SPNAME"});
        receipts.rows = {{"SK1", "第一张"}, {"SK2", "第二张"}, {"SK3", "第三张"}};
        previewPrints = true;
        auto w = newWindow();
        // With an empty code the given rows are used as they are. Row 1 is SK2 and becomes the
        // master, while all three rows remain the detail.
        QVERIFY(w->prepareReport(btSXSK, QString(), receipts, 1));
        w->show();
        click(*w, "btnYes");
        QCOMPARE(previews, 1);
        QVERIFY(previewTexts.contains("单号：SK2"));
        for (const char *line : {"第一张", "第二张", "第三张"})
            QVERIFY2(previewTexts.contains(line), line);
        QVERIFY(!isPrinted("SK2"));
    }

    void windowClosesAfterARunUnlessAskedNot()
    {
        addTemplate("送货单", btSXCH);
        // Sorted second by its ORDERNO of 2, so the good template is the current one in windows
        // where nothing is selected.
        addTemplate("坏的", btSXCH, 2, true, "不是格式");
        auto w = openWindow(btSXCH);
        // A run that fails closes the window too, after its message.
        selectName(*w, "坏的");
        click(*w, "btnYes");
        expectLast(Kind::Error, "错误信息：不是本程序的报表格式文件。", "错误提示");
        QVERIFY(!w->isVisible());
        // Closing the window closes its list as well, so a closed window must be replaced before
        // another command is tried.
        QVERIFY(!w->model()->isOpen());

        // The printer warning closes it as well; the option keeps it open after every mode.
        fx->settings->writeString(Settings::Key::Printer, " ");
        // The assignment destroys the previous window. The new one meets a printer setting of a
        // single blank, which counts as no printer chosen.
        w = openWindow(btSXCH);
        click(*w, "btnPrint");
        expectLast(Kind::Warning, "请选择打印机。", "系统警告");
        QVERIFY(!w->isVisible());

        w = openWindow(btSXCH);
        w->findChild<QCheckBox *>("btnCloseFrm")->click();
        QCOMPARE(w->printfclosefrm, 1);
        QCOMPARE(fx->settings->readInteger(Settings::Key::printfClosefrm), 1);
        // Three different modes run in a row: preview, a print that ends in the missing-printer
        // warning, and design. The window has to survive each of them.
        click(*w, "btnYes");
        click(*w, "btnPrint");
        click(*w, "btnDes");
        QVERIFY(w->isVisible());
        auto reopened = newWindow();
        // The option is read on construction; this window was neither prepared nor shown.
        QCOMPARE(reopened->printfclosefrm, 1);
    }

    void printerBoxShowsTheSavedNameAndWritesPicks()
    {
        installedPrinters = {"甲打印机", "乙打印机"};
        auto w = openWindow(btSXCH);
        PrinterComboBox *box = w->printerBox();
        // No printer is saved yet, so the box shows a prompt text. It is no item of the list,
        // which is why the count after the refill is 2 and not 3.
        QCOMPARE(box->currentText(), QStringLiteral("请选择打印机"));
        QVERIFY(box->lineEdit()->isReadOnly());
        w->refillPrinters();
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("请选择打印机"));
        // Picking an entry writes its name to the settings at once, with no further confirmation.
        box->setCurrentIndex(1);
        QCOMPARE(fx->settings->readString(Settings::Key::Printer), QStringLiteral("乙打印机"));
    }

    void templateFunctionsAndVariables()
    {
        fx->session.CompanyName = "它's";
        fx->session.CompanyAddr = "长街1号";
        auto w = newWindow();
        // Just the begin date is set, so the end date must arrive as a null date and not as some
        // default day.
        w->FBeginDate = QDate(2024, 3, 1);
        const ReportInput input = w->reportInput();
        QStringList names;
        for (const ReportVariable &v : input.variables)
            names << v.category + "/" + v.name;
        // Both the order and the leading blank of each category are fixed. The checks below rely
        // on the order and reach variables by index, for example 4 for the company name and 9 for
        // its address.
        QCOMPARE(
            names,
            QStringList({" 用户变量/SumRow", " 用户变量/RecordCount", " 用户变量/dBeginDate",
                         " 用户变量/dEndDate", " 公司信息/CompanyName", " 公司信息/CompanyPhone",
                         " 公司信息/CompanyFax", " 公司信息/CompanyMan", " 公司信息/CompanyEmail",
                         " 公司信息/CompanyAddress", " 公司信息/CompanyURL", " 公司信息/ComPanyYB",
                         " 公司信息/CompanyNote"}));
        QCOMPARE(input.variables[0].value, QVariant(10));
        QCOMPARE(input.variables[2].value.toDate(), QDate(2024, 3, 1));
        QVERIFY(input.variables[3].value.toDate().isNull());
        QCOMPARE(input.variables[4].value.toString(), QStringLiteral("它's"));
        QCOMPARE(input.variables[9].value.toString(), QStringLiteral("长街1号"));
        // Exact amounts are rounded as amounts: 1.005 is 1.01, not the double below it.
        const Decimal amount = *Decimal::parse("1.005");
        QCOMPARE(input.functions.value("SmallToBig")({QVariant::fromValue(amount)}).toString(),
                 QStringLiteral("壹元零角壹分"));
        // Takes two arguments. The sign is joined to the first digit, each digit is followed by a
        // blank, and the empty places are filled with 零, so the trailing blank belongs to the
        // expected text.
        QCOMPARE(input.functions
                     .value("SmallToBig2")({QVariant::fromValue(*Decimal::parse("-5")),
                                            QVariant::fromValue(*Decimal::parse("1"))})
                     .toString(),
                 QStringLiteral("负伍 零 零 "));
    }
};

// Creates the QApplication that the widgets need and runs the slots of the class. The moc file is
// included at the end because a class with Q_OBJECT defined in a source file needs its meta-object
// code compiled after the definition.
QTEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
