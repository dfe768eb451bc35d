/*
 * Writes small workbooks, imports them into a new account set and checks the message shown and the
 * rows stored. Most tests go through runImport(), which opens the file in an import window, picks
 * the category and starts. The two cancel tests call SpreadsheetImportService directly because
 * they need its progress callback. One rule runs through the tests: a refused or cancelled import
 * stores none of its rows, not even the good ones before the fault. Row numbers in messages are
 * those of the worksheet, where the titles are row 1 and the first record is row 2.
 */
#include "AppError.h"
#include "AppFixture.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "SpreadsheetImportService.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmExcelToCustom.h"
#include "TfrmExcelToSp.h"
#include "TfrmExceltoEmp.h"
#include "TfrmZlSp.h"
#include "WorkbookReader.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <memory>
#include <type_traits>
#include <zip.h>

using Kind = Prompter::MessageKind;
using Rows = QList<QList<QVariant>>;

class TestImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> fx;
    // Built from the session and settings held by fx, so it is declared after fx and destroyed
    // before it; cleanup() keeps the same order.
    std::unique_ptr<Tdm> dm;
    int m_class = 0;
    // Number for the next file name. It goes up with each workbook, so a test that writes several
    // never reuses a path.
    int m_files = 0;

    // A workbook whose first row holds the titles.
    QString workbook(const Rows &rows, bool xlsx = false)
    {
        // The list needs at least its title row, since first() is taken unconditionally. Entry i
        // of the list becomes worksheet row i + 1, which is how the expected row numbers in the
        // tests are worked out.
        SpreadsheetTable table;
        for (const QVariant &title : rows.first())
            table.addColumn(title.toString());
        for (int i = 1; i < rows.size(); ++i)
            table.addRow(rows.at(i));
        const QString path =
            fx->appPath + QStringLiteral("sheet%1.%2").arg(++m_files).arg(xlsx ? "xlsx" : "xls");
        if (xlsx)
            XlsxWriter::write(path, QStringLiteral("导入"), table);
        else
            XlsWriter::write(path, QStringLiteral("导入"), table);
        return path;
    }
    int count(const QString &table)
    {
        QSqlQuery q = dm->exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // COUNT(*) without grouping returns exactly one row, so the result of next() needs no
        // check.
        q.next();
        return q.value(0).toInt();
    }
    QStringList row(const QString &sql)
    {
        QSqlQuery q = dm->exec(sql);
        // Stays empty when the query finds nothing, so a comparison with expected values fails
        // cleanly. Only the first record is read. Values are trimmed, so a comparison through this
        // helper does not see spaces at either end.
        QStringList out;
        if (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i).toString().trimmed();
        }
        return out;
    }
    // Opens the workbook in the window, chooses the category and imports.
    template <typename Window> void runImport(const QString &path, const QString &state = {})
    {
        // The window lives only for this call. Afterwards a test can look at the prompter and the
        // database, but no longer at the preview.
        Window w(*dm, fx->prompter);
        w.openWorkbook(path);
        w.setCategory(QStringLiteral("%1)批发").arg(m_class));
        // The product window names its state box differently from the others, so the name is
        // chosen from the window type. An empty state leaves the window's own choice untouched.
        // The word template is needed because the type of w depends on the template parameter.
        if (!state.isEmpty())
            w.template findChild<QComboBox *>(std::is_same_v<Window, TfrmExcelToSp> ? "cbbSpState"
                                                                                    : "cbbState")
                ->setCurrentText(state);
        w.startImport();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        fx->session.CurrentUserName = QStringLiteral("admin");
        // m_class is overwritten on each pass and ends as the id of the employee category. The
        // product and customer tests use the same number, so they count on the three tables
        // handing out equal ids.
        for (const char *table : {"ZLSPCLASS", "ZLCUSTOMCLASS", "ZLEMPLOYEECLASS"}) {
            m_class = TestDataBuilder(*dm).category(QLatin1String(table), QStringLiteral("批发"));
        }
        // Tests compare the complete list of messages with a single expected one, so nothing from
        // the setup may remain in it.
        fx->prompter.clear();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    // The product window's checks: each stops the whole import with its message and the row.
    void productChecks_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("xlsx");
        const QVariantList titles{"商品编码", "商品名称", "成本单价"};
        // The blank code is a single space, so a cell with only spaces counts as empty. It sits in
        // the second record, hence row 3.
        QTest::newRow("empty code")
            << Rows{titles, {"A1", "甲", 1}, {" ", "乙", 2}} << int(Kind::Notice)
            << "编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。（第3行）" << false;
        QTest::newRow("empty name") << Rows{titles, {"A1", QString(), 1}} << int(Kind::Warning)
                                    << "EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。"
                                       "（第2行）"
                                    << false;
        QTest::newRow("price abc")
            << Rows{titles, {"A1", "甲", 1}, {"A2", "乙", "abc"}} << int(Kind::Error)
            << "导入商品资料失败：“成本单价”列的“abc”不是有效的数字。（第3行）" << false;
        // Both places are named: the first A1 is in row 2 and its repeat in row 4.
        QTest::newRow("code repeated in the sheet")
            << Rows{titles, {"A1", "甲", 1}, {"A2", "乙", 1}, {"A1", "丙", 1}} << int(Kind::Error)
            << "导入商品资料失败：商品编码“A1”在表格中重复出现（第2行和第4行），编码必须唯一。"
            << false;
        // OLD is not in the sheet twice; productChecks() stores it before the import.
        QTest::newRow("code already stored")
            << Rows{titles, {"OLD", "甲", 1}} << int(Kind::Error)
            << "导入商品资料失败：商品编码“OLD”在系统中已经存在，不能重复导入。（第2行）" << false;
        // The length is counted in characters, not bytes: this character takes three bytes in
        // UTF-8, yet the message says 10000.
        QTest::newRow("10,000 characters")
            << Rows{titles, {"A1", QString(10000, QChar(u'长')), 1}} << int(Kind::Error)
            << "导入商品资料失败：“商品名称”的内容有10000个字符，超过了最多200个字符的长度。"
               "（第2行）"
            << true;
        // One character past the limit of 60, so a check that is off by one would let it through.
        QTest::newRow("code longer than the column")
            << Rows{titles, {QString(61, QChar(u'9')), "甲", 1}} << int(Kind::Error)
            << "导入商品资料失败：“商品编码”的内容有61个字符，超过了最多60个字符的长度。（第2行）"
            << false;
    }
    void productChecks()
    {
        QFETCH(Rows, rows);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(bool, xlsx);
        TestDataBuilder(*dm).product(QStringLiteral("OLD")).name(QStringLiteral("旧")).add();
        runImport<TfrmExcelToSp>(workbook(rows, xlsx));
        // Compares the whole list, so a second message after the refusal would fail as well.
        QCOMPARE(fx->prompter.texts(), QStringList{message});
        QCOMPARE(int(fx->prompter.messages.last().kind), kind);
        QCOMPARE(fx->prompter.lastText(), message);
        // The one product left is OLD. The valid rows that come before a faulty one must not have
        // been stored.
        QCOMPARE(count("ZLSPINFO"), 1);
    }

    // Workbooks written by other programs may carry formulas and merged cells: both are refused
    // with the row, before anything is stored.
    void formulasAndMergedCells_data()
    {
        // "cells" is the XML that ends row 3, and "tail" is what follows the sheet data.
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("message");
        // The formula carries a stored result of 2, which could be read as a price. The cell is
        // refused all the same.
        QTest::newRow("formula") << QByteArray("<c r=\"C3\"><f>C2*2</f><v>2</v></c>")
                                 << QByteArray()
                                 << "导入商品资料失败：“成本单价”列的单元格是公式，请先把公式转换为"
                                    "数值再导入。（第3行）";
        // The range covers C3 and C4, and the message names its first row.
        QTest::newRow("merged") << QByteArray("<c r=\"C3\"><v>2</v></c>")
                                << QByteArray("<mergeCells count=\"1\"><mergeCell ref=\"C3:C4\"/>"
                                              "</mergeCells>")
                                << "导入商品资料失败：“成本单价”列有合并的单元格，请取消合并并填好"
                                   "每一行后再导入。（第3行）";
    }
    void formulasAndMergedCells()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QByteArray, tail);
        QFETCH(QString, message);
        // Builds one text cell with the text inside it, so the workbook needs no table of shared
        // strings. For example, text(2, "A", "P1") gives cell A2 holding P1. The value is inserted
        // without escaping, so it must not contain XML special characters.
        const auto text = [](int row, const char *column, const char *value) {
            return QByteArray("<c r=\"") + column + QByteArray::number(row) +
                   "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
        };
        // Row 2 is complete and valid, row 3 ends with the cell under test, and row 4 has no cell
        // in column C, which leaves C4 to the merged range. The tail goes after the sheet data
        // because the format requires merged ranges there.
        QByteArray sheet =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
            "openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">" +
            text(1, "A", "商品编码") + text(1, "B", "商品名称") + text(1, "C", "成本单价") +
            "</row><row r=\"2\">" + text(2, "A", "P1") + text(2, "B", "甲") +
            "<c r=\"C2\"><v>1</v></c></row><row r=\"3\">" + text(3, "A", "P2") +
            text(3, "B", "乙") + cells + "</row><row r=\"4\">" + text(4, "A", "P3") +
            text(4, "B", "丙") + "</row></sheetData>" + tail + "</worksheet>";
        const QByteArray workbookXml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas."
            "openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats"
            ".org/officeDocument/2006/relationships\"><sheets><sheet name=\"商品\" sheetId=\"1\" "
            "r:id=\"rId1\"/></sheets></workbook>";
        // The id must equal the one given in the workbook part. The target is relative to the xl
        // folder, so it leads to the name xl/worksheets/sheet1.xml under which the sheet is added
        // below.
        const QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
            "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
        const QString path = fx->appPath + QStringLiteral("other%1.xlsx").arg(++m_files);
        int error = 0;
        // ZIP_EXCL makes this fail if the file already exists, which is why the path takes a new
        // number.
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
        QVERIFY(zip);
        // libzip does not copy these buffers and reads them only in zip_close(), so the list must
        // live until then.
        const QList<QPair<const char *, QByteArray>> parts{{"xl/workbook.xml", workbookXml},
                                                           {"xl/_rels/workbook.xml.rels", rels},
                                                           {"xl/worksheets/sheet1.xml", sheet}};
        for (const auto &part : parts) {
            zip_source_t *source = zip_source_buffer(zip, part.second.constData(),
                                                     zip_uint64_t(part.second.size()), 0);
            // After a successful call the archive owns the source, so it is not freed here.
            QVERIFY(zip_file_add(zip, part.first, source, ZIP_FL_ENC_UTF_8) >= 0);
        }
        // The file is written at this point; the import can only open it afterwards.
        QCOMPARE(zip_close(zip), 0);

        runImport<TfrmExcelToSp>(path);
        QCOMPARE(fx->prompter.texts(), QStringList{message});
        QCOMPARE(count("ZLSPINFO"), 0);
    }

    // A row the database refuses rolls back the rows before it; its message names the row.
    void databaseRefusalRollsBack()
    {
        // The name passes the importer's own checks, so the refusal can come only from the
        // database while rows are being written.
        dm->exec("ALTER TABLE ZLSPINFO ADD CONSTRAINT CK_TEST_NAME CHECK (SPNAME <> '拒绝')");
        runImport<TfrmExcelToSp>(
            workbook({{"商品编码", "商品名称"}, {"A1", "甲"}, {"A2", "拒绝"}, {"A3", "丙"}}, true));
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Error);
        QVERIFY(fx->prompter.lastText().startsWith(QStringLiteral("导入商品资料失败：")));
        // The constraint's name shows that the database's own reason is passed on to the user.
        QVERIFY(fx->prompter.lastText().contains(QStringLiteral("CK_TEST_NAME")));
        QVERIFY(fx->prompter.lastText().endsWith(QStringLiteral("（第3行）")));
        // A1 had come before the refused row, so an empty table proves the rollback.
        QCOMPARE(count("ZLSPINFO"), 0);
    }

    // Unmapped columns give empty texts and zero prices ("0" for the second and third price);
    // category and state are the window's; the initials come from the name.
    void productsImported()
    {
        // The cells mix types on purpose: the code 1002 is a number and must be stored as the text
        // "1002", while the price "3.25" is a text and must be stored as a number.
        runImport<TfrmExcelToSp>(
            workbook({{"商品编码", "商品名称", "送货单价", "备注", "送货单价二"},
                      {"A1", " 中国结 ", 12.5, "  红色 ", QString()},
                      {1002, "乐器", "3.25", QString(), 7}},
                     true),
            QStringLiteral("停用"));
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("本次导入操作已完成。"));
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Notice);
        // SPFIELD1 has a column whose cell is empty, and SPFIELD2 has no column at all; both end
        // as "0". SPNOTE loses the spaces around 红色, and ZGJ is made from 中国结.
        QCOMPARE(row("SELECT SPNAME, SPOUTPRICE, SPINPRICE, SPNOTE, SPPINPAI, SPFIELD1, SPFIELD2, "
                     "CLASSID, SPSTATE, IMCODE, OPERMAN, SPLOW FROM ZLSPINFO WHERE SPCODE='A1'"),
                 QStringList({"中国结", "12.5", "0", "红色", "", "0", "0", QString::number(m_class),
                              "false", "ZGJ", "admin", "0"}));
        QCOMPARE(row("SELECT SPNAME, SPOUTPRICE, SPFIELD1 FROM ZLSPINFO WHERE SPCODE='1002'"),
                 QStringList({"乐器", "3.25", "7"}));
    }

    // Prices are read exactly, never through a double: a value beyond the price limit or with
    // more decimals than the column keeps is refused with its row and column instead of being
    // rounded or stored as something else, in both file formats.
    void numberCellsAreExact_data()
    {
        // The type of the value decides the kind of cell: a double is written as a number and a
        // string as text.
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("stored");  // SPOUTPRICE and SPFIELD1 as stored
        QTest::addColumn<QString>("message"); // empty: imported
        QTest::newRow("12.5") << QVariant(12.5) << "12.5" << QString();
        QTest::newRow("negative") << QVariant(-7.25) << "-7.25" << QString();
        // Exactly the limit that the messages below name, so the limit itself is still allowed.
        QTest::newRow("largest price") << QVariant(99999999.9999) << "99999999.9999" << QString();
        QTest::newRow("text with a thousands comma")
            << QVariant(QStringLiteral("1,234.5")) << "1234.5" << QString();
        // Six decimals are written but only two count, so the limit of four is not exceeded.
        QTest::newRow("trailing zeros are no decimals")
            << QVariant(QStringLiteral("3.250000")) << "3.25" << QString();
        QTest::newRow("fifteen digits")
            << QVariant(123456789012345.0) << QString()
            << "导入商品资料失败：“送货单价”列的“123456789012345”超出了允许的范围，最大为"
               "99999999.9999。（第3行）";
        // The message must spell the number out in full, not in exponent form.
        QTest::newRow("ten billion")
            << QVariant(1e10) << QString()
            << "导入商品资料失败：“送货单价”列的“10000000000”超出了允许的范围，最大为"
               "99999999.9999。（第3行）";
        QTest::newRow("five decimals")
            << QVariant(1.23456) << QString()
            << "导入商品资料失败：“送货单价”列的“1.23456”的小数超过了4位，请在EXCEL中改为最多4位"
               "小数后再导入。（第3行）";
        // Rounded to four decimals this would become zero, so it must be refused rather than
        // stored as a free product.
        QTest::newRow("a tiny remainder")
            << QVariant(0.00004) << QString()
            << "导入商品资料失败：“送货单价”列的“0.00004”的小数超过了4位，请在EXCEL中改为最多4位"
               "小数后再导入。（第3行）";
    }
    void numberCellsAreExact()
    {
        QFETCH(QVariant, cell);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        // P0 is valid and puts the tested cell in row 3. The same value stands in both price
        // columns; the expected message names the first of them.
        const Rows rows{{"商品编码", "商品名称", "送货单价", "送货单价二"},
                        {"P0", "货", 1, 1},
                        {"P1", "货", cell, cell}};
        for (const bool xlsx : {false, true}) {
            fx->prompter.clear();
            runImport<TfrmExcelToSp>(workbook(rows, xlsx));
            if (!message.isEmpty()) {
                QCOMPARE(fx->prompter.texts(), QStringList{message});
                QCOMPARE(count("ZLSPINFO"), 0);
                continue;
            }
            QCOMPARE(fx->prompter.lastText(), QStringLiteral("本次导入操作已完成。"));
            const QStringList read =
                row(QStringLiteral("SELECT CAST(SPOUTPRICE AS VARCHAR(30)), SPFIELD1 FROM ZLSPINFO "
                                   "WHERE SPCODE='P1'"));
            QCOMPARE(read.value(1), stored);
            // Cast to text, the price may carry trailing zeros, so 12.5 and 12.5000 have to be
            // compared as decimals. SPFIELD1 is compared as plain text above.
            QCOMPARE(Decimal::parse(read.value(0)), Decimal::parse(stored));
            // The second pass imports the same codes, which would be refused as already stored if
            // they were still there.
            dm->exec("DELETE FROM ZLSPINFO");
        }
    }

    // A refused row is pointed at in the preview while its message is read; the rows that go in
    // carry the program's own stamp ("yyyy-mm-dd hh:mm:ss"), not the database's timestamp text.
    void refusedRowShownAndStamps()
    {
        const QString path = workbook({{"商品编码", "商品名称", "送货单价"},
                                       {"A1", "甲", 1},
                                       {"A2", "乙", 1.23456},
                                       {"A3", "丙", 2}});
        {
            // The window is created here instead of in runImport() because its preview is examined
            // after the import.
            TfrmExcelToSp w(*dm, fx->prompter);
            w.openWorkbook(path);
            w.setCategory(QStringLiteral("%1)批发").arg(m_class));
            w.startImport();
            const QModelIndexList selected = w.preview()->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            // The header text holds the worksheet row, which differs from the row index inside the
            // preview. A2 is the second record, so the header must read 3.
            QCOMPARE(w.preview()->verticalHeaderItem(selected.first().row())->text(),
                     QStringLiteral("3"));
        }
        // A1 was also in the refused workbook. That it can be imported now shows that nothing of
        // that attempt was stored.
        runImport<TfrmExcelToSp>(workbook({{"商品编码", "商品名称"}, {"A1", "甲"}}));
        const QStringList stamps = row("SELECT INPUTDATE, LASTDATE FROM ZLSPINFO");
        QCOMPARE(stamps.size(), 2);
        QCOMPARE(stamps.at(0), stamps.at(1));
        // The time part is optional, so a bare date passes too, but fractions of a second after
        // the time do not match.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"))
                .match(stamps.at(0))
                .hasMatch(),
            qPrintable(stamps.at(0)));
    }

    void employeesImported()
    {
        TfrmExceltoEmp w(*dm, fx->prompter);
        // Three forms of date are covered: a real date cell, an empty cell that becomes the
        // current day, and a text with slashes whose month and day are padded to two digits.
        w.openWorkbook(workbook({{"工号", "姓名", "入职日期"},
                                 {"E1", "张三", QDate(2023, 3, 1)},
                                 {"E2", "李四", QString()},
                                 {"E3", "王五", "2022/5/6"}}));
        w.setCategory(QStringLiteral("%1)批发").arg(m_class));
        w.findChild<QComboBox *>("cbbSex")->setCurrentText(QStringLiteral("女性"));
        w.startImport();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("本次导入操作已完成。"));
        // The dates are listed in code order. The DISTINCT lists show a single value only if all
        // three employees got the same sex and state.
        QCOMPARE(
            row("SELECT LIST(EMPINDATE, ','), LIST(DISTINCT EMPSEX), LIST(DISTINCT EMPSTATE) "
                "FROM (SELECT * FROM ZLEMPLOYEE ORDER BY EMPCODE)"),
            QStringList({"2023-03-01," + QDate::currentDate().toString(Qt::ISODate) + ",2022-05-06",
                         "女性", "TRUE"}));

        fx->prompter.clear();
        runImport<TfrmExceltoEmp>(workbook({{"工号", "姓名", "入职日期"}, {"E9", "赵六", "abc"}}));
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("导入职员信息失败：“入职日期”列的“abc”不是有效的日期。（第2行）"));
        // The three employees of the first import stay; only E9 is refused.
        QCOMPARE(count("ZLEMPLOYEE"), 3);
    }

    // The required choices, in the order they are checked, before anything is read.
    void requiredChoices()
    {
        TfrmExcelToCustom w(*dm, fx->prompter);
        w.startImport();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("请选择客户编码对应的EXCEL列。"));
        // No column is chosen by hand here, yet the next message is already about the category:
        // opening the workbook matched its titles to the fields.
        w.openWorkbook(workbook({{"客户编码", "客户名称"}, {"K1", "甲"}}));
        w.startImport();
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。"));
        QCOMPARE(count("ZLCUSTOM"), 0);
        w.setCategory(QStringLiteral("%1)批发").arg(m_class));
        w.startImport();
        QCOMPARE(row("SELECT CUSNAME, CUSSTATE, CLASSID, YSMONEY FROM ZLCUSTOM"),
                 QStringList({"甲", "true", QString::number(m_class), "0"}));
    }

    // Cancelling while rows are being written leaves nothing stored.
    void cancelRollsBack()
    {
        Rows rows{{"商品编码", "商品名称"}};
        for (int i = 0; i < 1200; ++i)
            rows.append({QStringLiteral("C%1").arg(i), QStringLiteral("商品%1").arg(i)});
        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(workbook(rows, true));
        SpreadsheetImportService service(*dm);
        SpreadsheetImportService::Options options;
        // Maps each database field to its column in the sheet, counted from zero.
        options.columns = {{QStringLiteral("SPCODE"), 0}, {QStringLiteral("SPNAME"), 1}};
        options.classId = m_class;
        // Returning false from the callback asks the import to stop. The limit of 1000 lies below
        // the 1200 rows of the sheet, so some rows are written before the request and some are
        // still to come.
        const auto result = service.import(
            *reader, 0, options, [](SpreadsheetImportService::Phase phase, int done, int) {
                return !(phase == SpreadsheetImportService::Phase::Writing && done >= 1000);
            });
        QVERIFY(result.cancelled);
        QCOMPARE(count("ZLSPINFO"), 0);
    }

    // Rows are written while later ones are still being read: a fault far down a large sheet
    // still leaves nothing stored, and a refusal of the checks wins over a database refusal of
    // an earlier row, as it would had every row been checked first. A text longer than any of
    // the first rows widens the statement instead of failing.
    void lateFaultsOfALargeSheet_data()
    {
        QTest::addColumn<int>("badRow"); // worksheet row; 0: none
        QTest::addColumn<QVariantList>("cells");
        QTest::addColumn<bool>("refuseEarlyName"); // the database refuses row 3's name
        QTest::addColumn<QString>("message");      // empty: the import succeeds
        QTest::newRow("price abc at row 3001")
            << 3001 << QVariantList{"X3001", "货", "abc"} << false
            << "导入商品资料失败：“成本单价”列的“abc”不是有效的数字。（第3001行）";
        // The loop in the test gives code P2 to row 2, so using it again in row 3001 makes these
        // two rows clash.
        QTest::newRow("code repeated at row 3001")
            << 3001 << QVariantList{"P2", "货", 1} << false
            << "导入商品资料失败：商品编码“P2”在表格中重复出现（第2行和第3001行），编码必须唯一。";
        // Two faults at once: the database refuses the name in row 3, and row 2900 has no code.
        // The message must be the one for row 2900.
        QTest::newRow("empty code after a database refusal")
            << 2900 << QVariantList{QString(), "货", 1} << true
            << "编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。（第2900行）";
        // 190 characters are within the limit of 200, so this long name has to go in, although the
        // rows before it hold one character each.
        QTest::newRow("long name at row 2500")
            << 2500 << QVariantList{"L2500", QString(190, QChar(u'长')), 1} << false << QString();
    }
    void lateFaultsOfALargeSheet()
    {
        QFETCH(int, badRow);
        QFETCH(QVariantList, cells);
        QFETCH(bool, refuseEarlyName);
        QFETCH(QString, message);
        if (refuseEarlyName)
            dm->exec("ALTER TABLE ZLSPINFO ADD CONSTRAINT CK_TEST_NAME CHECK (SPNAME <> '拒绝')");
        Rows rows{{"商品编码", "商品名称", "成本单价"}};
        // r is the worksheet row itself, so badRow can be compared directly and row 5 gets code
        // P5. The prices run from 0 to 6.
        for (int r = 2; r <= 4000; ++r) {
            if (r == badRow)
                rows.append(cells);
            else
                rows.append(
                    {QStringLiteral("P%1").arg(r),
                     r == 3 && refuseEarlyName ? QStringLiteral("拒绝") : QStringLiteral("货"),
                     r % 7});
        }
        runImport<TfrmExcelToSp>(workbook(rows, true));
        if (message.isEmpty()) {
            QCOMPARE(fx->prompter.lastText(), QStringLiteral("本次导入操作已完成。"));
            // Rows 2 to 4000 make 3999 records, the long one included.
            QCOMPARE(count("ZLSPINFO"), 3999);
            QCOMPARE(row("SELECT CHAR_LENGTH(SPNAME) FROM ZLSPINFO WHERE SPCODE='L2500'"),
                     QStringList{"190"});
        } else {
            QCOMPARE(fx->prompter.texts(), QStringList{message});
            QCOMPARE(count("ZLSPINFO"), 0);
        }
    }

    // Cancelling in the middle of a large sheet stops both threads and rolls back; the same
    // connection then imports the sheet in full.
    void cancelInTheMiddle_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::newRow("xls") << false; // read on the calling thread
        QTest::newRow("xlsx") << true; // read on a second thread
    }
    void cancelInTheMiddle()
    {
        QFETCH(bool, xlsx);
        Rows rows{{"商品编码", "商品名称"}};
        for (int i = 0; i < 6000; ++i)
            rows.append({QStringLiteral("M%1").arg(i), QStringLiteral("商品%1").arg(i)});
        const QString path = workbook(rows, xlsx);
        SpreadsheetImportService service(*dm);
        SpreadsheetImportService::Options options;
        options.columns = {{QStringLiteral("SPCODE"), 0}, {QStringLiteral("SPNAME"), 1}};
        options.classId = m_class;
        int calls = 0;
        int lastWritten = 0;
        {
            // The inner block closes the first reader before the same file is opened again below.
            std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
            const auto result = service.import(
                *reader, 0, options, [&](SpreadsheetImportService::Phase phase, int done, int) {
                    ++calls;
                    if (phase == SpreadsheetImportService::Phase::Writing)
                        lastWritten = done;
                    // Stops at the first report of 2000 or more written rows out of 6000.
                    return !(phase == SpreadsheetImportService::Phase::Writing && done >= 2000);
                });
            QVERIFY(result.cancelled);
            // The result counts no rows although at least 2000 had been written, because the
            // rollback took them back.
            QCOMPARE(result.rows, 0);
        }
        // The upper bound shows that the import stopped before its end and was not merely marked
        // as cancelled after finishing.
        QVERIFY(lastWritten >= 2000 && lastWritten < 6000);
        QVERIFY(calls > 0);
        QCOMPARE(count("ZLSPINFO"), 0);

        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
        // The same service object is used again without a callback, so a state left over from the
        // cancelled run would show here.
        const auto result = service.import(*reader, 0, options);
        QVERIFY(!result.cancelled);
        QCOMPARE(result.rows, 6000);
        QCOMPARE(count("ZLSPINFO"), 6000);
    }

    // The product list exported to .xls and .xlsx imports into an empty account set unchanged.
    void exportedListRoundTrips()
    {
        TestDataBuilder data(*dm);
        data.product(QStringLiteral("P1"))
            .name(QStringLiteral("螺丝"))
            .model(QStringLiteral("M6"))
            .price("1.5")
            .cost("0.8")
            .category(m_class)
            .add();
        // The leading zeros of 0012 are lost if the code is exported or read as a number. This
        // product also has no model, unlike P1.
        data.product(QStringLiteral("0012"))
            .name(QStringLiteral("螺母"))
            .price("20")
            .cost("12.25")
            .category(m_class)
            .add();
        // Without COALESCE the missing model would make the whole entry null, and LIST would drop
        // that product from both sides of the comparison.
        const QString select = QStringLiteral("SELECT LIST(SPCODE || '|' || SPNAME || '|' || "
                                              "COALESCE(SPKG, '') || '|' || SPOUTPRICE || '|' || "
                                              "SPINPRICE, ';') FROM (SELECT * FROM ZLSPINFO "
                                              "ORDER BY SPCODE)");
        const QStringList before = row(select);
        QStringList files;
        {
            TfrmZlSp list(*dm, fx->prompter);
            list.show();
            for (const char *suffix : {".xls", ".xlsx"}) {
                files << fx->appPath + QStringLiteral("商品") + QLatin1String(suffix);
                // File name and answer are queued before the export starts, since ToExcel() runs
                // through its prompts within the call.
                fx->prompter.fileNames << files.last();
                fx->prompter.answers << false;
                list.ToExcel(list.grid(), QStringLiteral("商品"));
            }
        }
        for (const QString &file : files) {
            // The exported products are still stored, and their codes would be refused as
            // duplicates.
            dm->exec("DELETE FROM ZLSPINFO");
            fx->prompter.clear();
            runImport<TfrmExcelToSp>(file);
            QCOMPARE(fx->prompter.lastText(), QStringLiteral("本次导入操作已完成。"));
            QCOMPARE(row(select), before);
        }
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
