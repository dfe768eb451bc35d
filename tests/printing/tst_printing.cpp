/*
 * Runs the report chain end to end under Qt Test: XML is parsed into a ReportTemplate,
 * ReportEngine::prepare() lays it out over a ReportInput, and the resulting ReportDocument is
 * inspected directly, as an image or as a PDF. Most cases take their data from sampleNote() and
 * their layout from listTemplate(), evaluateText() or the default templates, so the expected
 * numbers hang on the sample amounts and band heights. Broken expressions are expected as an
 * AppError from prepare(), while failures during evaluation are expected as warnings on a finished
 * document. Font substitutions are installed once before the first case. The PDF cases also run
 * pdftotext and pdfinfo as external programs, and one case creates a Firebird database in a
 * temporary directory.
 */
#include "AppError.h"
#include "Decimal.h"
#include "DefaultReports.h"
#include "FirebirdConnection.h"
#include "ReportDocumentData.h"
#include "ReportEngine.h"
#include "ReportExpression.h"
#include "ReportFonts.h"
#include "ReportNumberFormat.h"
#include "ReportTemplate.h"
#include "SchemaBuilder.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A note of three lines as the database driver hands it over (amounts as text).
ReportInput sampleNote(int lines = 3)
{
    // Fills all four parts the engine reads: one master row, the requested number of detail rows,
    // the variables and one function. Each call builds a fresh object, so a test may alter its
    // copy without touching the others.
    ReportInput input;
    // Values are matched to names by position, thirteen of each, so a field inserted here needs a
    // value at the same place in the row below.
    input.master.fields = {
        QStringLiteral("BILLCODE"), QStringLiteral("DDATE"),      QStringLiteral("CUSNAME"),
        QStringLiteral("CUSADDR"),  QStringLiteral("CUSPHONE"),   QStringLiteral("CUSMAN"),
        QStringLiteral("BILLMAN"),  QStringLiteral("BILLMONEY"),  QStringLiteral("YHMONEY"),
        QStringLiteral("YSMONEY"),  QStringLiteral("GETEDMONEY"), QStringLiteral("BILLNOTE"),
        QStringLiteral("OPERMAN")};
    // The total 1234.5 equals the three default detail amounts together (450 + 384.5 + 400), and
    // several expected texts rest on that. Total less the 200 received gives the 1034.5 in the
    // expression table.
    input.master.rows = {
        {QStringLiteral("XS.20260514001"), QDate(2026, 5, 14), QStringLiteral("鑫源五金商行"),
         QStringLiteral("金华市八一北街 88 号"), QStringLiteral("0579-82345678"),
         QStringLiteral("王建国"), QStringLiteral("李明"), QStringLiteral("1234.5000"),
         QStringLiteral("0.0000"), QStringLiteral("1234.5000"), QStringLiteral("200.0000"),
         QStringLiteral("月底结清"), QStringLiteral("admin")}};
    // SPSN must stay the last of the twelve columns: barcodeOfLabel() overwrites it by its index,
    // 11.
    input.detail.fields = {
        QStringLiteral("SH"),      QStringLiteral("SPCODE"), QStringLiteral("SPNAME"),
        QStringLiteral("SPKG"),    QStringLiteral("SPDW"),   QStringLiteral("SPQTY"),
        QStringLiteral("SPPRICE"), QStringLiteral("JK"),     QStringLiteral("JKPRICE"),
        QStringLiteral("SPMONEY"), QStringLiteral("SPNOTE"), QStringLiteral("SPSN")};
    // Names and amounts are picked with i % 3 and so repeat every three rows. With more than three
    // lines, each full cycle adds 1234.5 to the total.
    const QStringList names = {QStringLiteral("不锈钢合页"), QStringLiteral("金属拉手"),
                               QStringLiteral("膨胀螺丝")};
    // Page and report totals can be worked out from this cycle. Eight rows are two cycles plus 450
    // and 384.5, which makes 3303.5; twenty rows are six cycles plus the same two amounts, 8241.5.
    const QStringList money = {QStringLiteral("450.0000"), QStringLiteral("384.5000"),
                               QStringLiteral("400.0000")};
    for (int i = 0; i < lines; ++i) {
        // The code is padded to four digits, so the first row gets SP0001. From the fourth row on
        // the index is appended to the name, which keeps repeated products distinguishable.
        input.detail.rows.append({i + 1, QStringLiteral("SP%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                                  names.value(i % 3) + (i >= 3 ? QString::number(i) : QString()),
                                  QStringLiteral("4寸"), QStringLiteral("个"),
                                  QStringLiteral("10.0000"), QStringLiteral("45.0000"),
                                  QStringLiteral("1.0000"), QStringLiteral("45.0000"),
                                  money.value(i % 3), QString(), QStringLiteral("6901234567892")});
    }
    // SumRow stays 10 whatever the number of lines, while RecordCount follows it; the padding
    // tests need the two to differ. The dates and CompanyFax are deliberately null values, and the
    // IsNull expressions depend on the latter.
    input.variables = {{QStringLiteral(" 用户变量"), QStringLiteral("SumRow"), 10},
                       {QStringLiteral(" 用户变量"), QStringLiteral("RecordCount"), lines},
                       {QStringLiteral(" 用户变量"), QStringLiteral("dBeginDate"), QDate()},
                       {QStringLiteral(" 用户变量"), QStringLiteral("dEndDate"), QDate()},
                       {QStringLiteral(" 公司信息"), QStringLiteral("CompanyName"),
                        QStringLiteral("栖川贸易有限公司")},
                       {QStringLiteral(" 公司信息"), QStringLiteral("CompanyPhone"),
                        QStringLiteral("0579-88886666")},
                       {QStringLiteral(" 公司信息"), QStringLiteral("CompanyAddress"),
                        QStringLiteral("金华市婺城区丹溪路 1 号")},
                       {QStringLiteral(" 公司信息"), QStringLiteral("CompanyFax"), QString()}};
    // The program registers its capitals conversion; this stand-in knows the sample's total.
    input.functions.insert(QStringLiteral("SmallToBig"), [](const QVariantList &args) {
        // QVariantList::value() yields an invalid variant when no argument was passed, so the
        // lookup cannot run out of range. The optional is tested before each dereference, and an
        // argument that is not a number prints with an empty amount.
        const auto amount = ReportExpression::toDecimal(args.value(0));
        if (amount && *amount == *Decimal::parse(QStringLiteral("1234.5")))
            return QVariant(QStringLiteral("壹仟贰佰叁拾肆元伍角零分"));
        return QVariant(QStringLiteral("（金额 %1）").arg(amount ? amount->toString() : QString()));
    });
    return input;
}

// Meant for XML that is expected to parse. When it does not, the parser's message goes to the log
// and the caller receives a default-constructed template instead of an error, so tests that index
// into bands rely on their XML being valid.
ReportTemplate fromXmlOrFail(const QByteArray &xml)
{
    // Filled by the parser on failure; it is the only place the reason for an empty result can be
    // seen.
    QString error;
    const auto tpl = ReportTemplate::fromXml(xml, &error);
    if (!tpl)
        qWarning() << error;
    return tpl.value_or(ReportTemplate());
}

// Evaluates one text by printing it: a page with a single title band holding a single object is
// prepared, and the first text of the first page is the result. Warnings are not looked at, so a
// failed expression shows up only as a different text.
QString evaluateText(const QString &text, const ReportInput &input)
{
    ReportTemplate tpl;
    tpl.page.width = 100;
    tpl.page.height = 50;
    ReportBand band;
    band.kind = ReportBandKind::Title;
    band.height = 20;
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    // Ninety millimetres with wrapping off keeps the result in one piece, so it can be compared as
    // a whole string.
    o.w = 90;
    o.h = 10;
    o.text = text;
    o.wrap = false;
    o.overflow = ReportOverflow::Grow;
    band.objects << o;
    tpl.bands << band;
    const ReportDocument doc = ReportEngine::prepare(tpl, input);
    // value(0) gives an empty string when the page holds no text, so such a case ends in a failed
    // comparison and not in an index error.
    return doc.pageTexts(0).value(0);
}

// A list template: a page header, column header, detail rows of 8 mm, footer with page numbers.
QByteArray listTemplate(const QString &detailExtra = QString())
{
    // Tests address the parts by position: bands[2] is the detail band, its objects[0] the row
    // number "No" and objects[1] the product "Name". Inserting a band before it or reordering the
    // two texts breaks them. The extra string lands inside the detail tag at %1, so it has to be
    // written as XML attributes.
    return QStringLiteral(
               "<report format=\"1\" unit=\"mm\">\n"
               "<page width=\"100\" height=\"100\"/>\n"
               "<band kind=\"pageHeader\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" "
               "h=\"10\">头</text></band>\n"
               "<band kind=\"columnHeader\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" "
               "h=\"10\">栏</text></band>\n"
               "<band kind=\"detail\" height=\"8\" %1><text name=\"No\" x=\"0\" y=\"0\" "
               "w=\"10\" h=\"8\">[Row#]</text><text name=\"Name\" x=\"10\" y=\"0\" w=\"60\" "
               "h=\"8\">[从表.SPNAME]</text></band>\n"
               "<band kind=\"summary\" height=\"8\"><text x=\"0\" y=\"0\" w=\"100\" "
               "h=\"8\">合计[SUM(从表.SPMONEY)]</text></band>\n"
               "<band kind=\"pageFooter\" height=\"12\"><text x=\"0\" y=\"0\" w=\"100\" "
               "h=\"12\">第[Page]页 共[TotalPages]页 本页[SUM(从表.SPMONEY, page)]</text></band>\n"
               "</report>\n")
        .arg(detailExtra)
        .toUtf8();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() first. A slot
// ending in _data is not a case of its own: it fills a table for the slot of the same name, which
// then runs once per row with QFETCH reading the columns by name.
class TestPrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void xmlRoundTripIsByteStableAndKeepsUnknownParts();
    void notATemplateIsRefused_data();
    void notATemplateIsRefused();
    void numberFormats_data();
    void numberFormats();
    void expressions_data();
    void expressions();
    void compileErrorsNameEveryObject();
    void evaluationErrorsNameTheObjectAndDoNotStop();
    void arithmeticBeyondRangeIsAnEvaluationError_data();
    void arithmeticBeyondRangeIsAnEvaluationError();
    void pagesReserveTheFooter();
    void sumRowPadsWithNumberedBlankRows();
    void overflowModes();
    void barcodeOfLabel();
    void renderedPageHasInk();
    void everyDefaultTemplatePrepares();
    void deliveryNotePdfHasTheNote();
    void newAccountSetHoldsTheDefaultTemplates();
    void a4NoteUsesThePageAndKeepsThePadding();
    void bandsThatCannotFitThePageAreReported();
    void windowsFontNamesMapToInstalledFaces_data();
    void windowsFontNamesMapToInstalledFaces();
    void songAndHeiPrintInTheirOwnFaces();
};

void TestPrinting::initTestCase()
{
    // Has to happen before any case lays out text, because line breaks, grown heights and the
    // faces found in the PDF all follow from the font that is chosen.
    ReportEngine::installFontSubstitutions();
}

void TestPrinting::xmlRoundTripIsByteStableAndKeepsUnknownParts()
{
    // The source mixes known parts with things the reader has no field for: an attribute on the
    // report, the band and the text, and a whole element with a child. It also carries escaped
    // characters, a line break inside a text, a size with three decimals and a binary resource.
    const QByteArray source =
        QStringLiteral("<?xml version=\"1.0\"?>\n"
                       "<report format=\"1\" name=\"单据\" unit=\"mm\" future=\"x\">\n"
                       " <page width=\"241\" height=\"140.005\" continuous=\"true\"/>\n"
                       " <band kind=\"detail\" height=\"7\" rowsPerPage=\"[SumRow-1]\" "
                       "fill=\"everyPage\" glow=\"2\">\n"
                       "  <text x=\"12\" y=\"0\" w=\"10\" h=\"7\" border=\"all\" "
                       "font=\"宋体,10.5,bold\" align=\"center\" newAttr=\"1\">[Row#] "
                       "&amp; &lt;x&gt;\n第二行</text>\n"
                       "  <sparkle size=\"3\"><inner>t</inner></sparkle>\n"
                       "  <barcode x=\"1\" y=\"1\" w=\"30\" h=\"10\" type=\"ean13\" "
                       "data=\"[从表.SPSN]\"/>\n"
                       " </band>\n"
                       " <resources><resource name=\"logo\" "
                       "type=\"image/png\">AAEC</resource></resources>\n"
                       "</report>\n")
            .toUtf8();
    const ReportTemplate tpl = fromXmlOrFail(source);
    QCOMPARE(tpl.bands.size(), 1);
    // Refers into tpl, which stays unchanged to the end of the test, so the reference can still be
    // used after the save.
    const ReportBand &band = tpl.bands.front();
    QCOMPARE(band.fill, ReportFillMode::EveryPage);
    // The text and the barcode count as objects. The unknown element between them does not, though
    // it must still appear in the saved XML.
    QCOMPARE(band.objects.size(), 2);
    QCOMPARE(band.objects[0].font.pointSize, 10.5);
    // Entities arrive decoded and the line break inside the element is kept, so what the designer
    // typed is what the engine sees.
    QCOMPARE(band.objects[0].text, QStringLiteral("[Row#] & <x>\n第二行"));
    // The length is given explicitly because the data begins with a zero byte; built from the
    // literal alone, the QByteArray would end there and be empty.
    QCOMPARE(tpl.resources.front().data, QByteArray("\x00\x01\x02", 3));

    const QByteArray saved = tpl.toXml();
    // Attributes and elements of a newer program survive a save.
    for (const char *kept : {"future=\"x\"", "glow=\"2\"", "newAttr=\"1\"", "<sparkle size=\"3\">",
                             "<inner>t</inner>"})
        QVERIFY2(saved.contains(kept), kept);
    // Sizes are written with two decimals: 140.005 comes back as 140.01. That is why the source
    // itself is not compared byte for byte, only the output of a first save.
    QVERIFY(saved.contains("height=\"140.01\""));
    // Our own output read and written again is the same bytes (the blob must not churn).
    QCOMPARE(fromXmlOrFail(saved).toXml(), saved);
    // Parsing the saved form shows that indentation added by the writer does not leak into a text
    // with a line break.
    const ReportTemplate again = fromXmlOrFail(saved);
    QCOMPARE(again.bands.front().objects[0].text, band.objects[0].text);
}

void TestPrinting::notATemplateIsRefused_data()
{
    // The message is compared as a whole, so punctuation, the version number and the line number
    // all count. In the last row the second page element stands on the third line of the bytes,
    // and the two line breaks in front of it are what makes the expected message say 3.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("报表格式为空。");
    QTest::newRow("binary") << QByteArray("\x01\x02PK\x03", 5)
                            << QStringLiteral("不是本程序的报表格式文件。");
    // Well-formed XML with a foreign root gets the same answer as binary data.
    QTest::newRow("other program")
        << QByteArray("<?xml version=\"1.0\"?><TfrxReport Version=\"6\"/>")
        << QStringLiteral("不是本程序的报表格式文件。");
    // The right root element is not enough; without a format attribute the bytes are refused too.
    QTest::newRow("no version") << QByteArray("<report><page/></report>")
                                << QStringLiteral("不是本程序的报表格式文件。");
    // The version found is quoted in the message, so the user learns that the program is too old
    // and not that the file is broken.
    QTest::newRow("newer") << QByteArray("<report format=\"7\"/>")
                           << QStringLiteral(
                                  "报表格式的版本（7）比本程序能读的版本新，请升级程序。");
    // Two page setups would merge their unknown attributes into one element that no longer loads.
    QTest::newRow("two pages")
        << QByteArray(
               "<report format=\"1\">\n<page width=\"40\" x=\"1\"/>\n<page x=\"2\"/></report>")
        << QStringLiteral("报表格式文件已损坏：页面设置出现了不止一次（第 3 行）。");
}

void TestPrinting::notATemplateIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString error;
    // Refusal is reported through an empty optional together with the filled error string; nothing
    // is thrown.
    QVERIFY(!ReportTemplate::fromXml(bytes, &error));
    QCOMPARE(error, message);
}

void TestPrinting::numberFormats_data()
{
    // Values travel as text and become a Decimal in the test. Passed as doubles, 2.345 could not
    // be held exactly, and the rows about rounding a half would no longer test a half. Qt Test
    // turns the plain literals into QString from UTF-8, which the currency signs below depend on.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouping") << "1234567.891"
                              << "#,##0.00"
                              << "1,234,567.89";
    QTest::newRow("grouping small") << "12.5"
                                    << "#,##0.00"
                                    << "12.50";
    // A # after the point prints a digit only where one is needed, so the trailing zeros the
    // database sends disappear.
    QTest::newRow("optional decimals") << "12.5000"
                                       << "0.##"
                                       << "12.5";
    // With no decimals left the point goes as well: "10", not "10.".
    QTest::newRow("whole") << "10.0000"
                           << "0.##"
                           << "10";
    QTest::newRow("half away from zero") << "2.345"
                                         << "0.00"
                                         << "2.35";
    // Rounding goes away from zero on both sides; rounding halves upwards would give -2.34 here.
    QTest::newRow("negative half") << "-2.345"
                                   << "0.00"
                                   << "-2.35";
    // The value rounds to zero, and the sign must go with it: an amount of "-0.00" is never
    // expected.
    QTest::newRow("negative zero") << "-0.001"
                                   << "0.00"
                                   << "0.00";
    // With # before the point a zero integer part prints nothing; the 0 in the other patterns
    // forces a digit.
    QTest::newRow("no integer digit") << "0.5"
                                      << "#.##"
                                      << ".5";
    // Characters around the number pattern are copied as they are, before and after the digits.
    QTest::newRow("prefix and suffix") << "88"
                                       << "¥#,##0.00元"
                                       << "¥88.00元";
    // The minus sign stands in front of the grouped digits and does not count when separators are
    // placed.
    QTest::newRow("negative grouped") << "-1234"
                                      << "#,##0"
                                      << "-1,234";
}

void TestPrinting::numberFormats()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    // The optional from parse() is dereferenced directly, so each value in the table has to be a
    // readable number.
    QCOMPARE(ReportNumberFormat::format(*Decimal::parse(value), pattern), text);
}

void TestPrinting::expressions_data()
{
    // All results are computed over sampleNote() with its three lines. 主表 addresses the master row
    // and 从表 the detail rows; variables are written without a prefix.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // A doubled opening bracket prints one bracket and starts no expression. The closing bracket
    // after it is then ordinary text and needs no escape.
    QTest::newRow("literal bracket") << "[[注] [CompanyName]"
                                     << "[注] 栖川贸易有限公司";
    QTest::newRow("quoted field") << "[主表.\"CUSNAME\"]"
                                  << "鑫源五金商行";
    QTest::newRow("plain field") << "[主表.BILLCODE]"
                                 << "XS.20260514001";
    // Field names match regardless of case, as do the variable and function names in later rows.
    QTest::newRow("lower-case field") << "[主表.cusman]"
                                      << "王建国";
    QTest::newRow("variable any case") << "[sumrow]"
                                       << "10";
    // In binary floating point this sum leaves a tiny remainder instead of 0, so the row fails if
    // evaluation ever falls back to double.
    QTest::newRow("arithmetic is exact") << "[0.1 + 0.2 - 0.3]"
                                         << "0";
    // Multiplication first, then left to right: 2 + 12 - 2 = 12.
    QTest::newRow("precedence") << "[2 + 3 * 4 - (1 + 1)]"
                                << "12";
    QTest::newRow("modulo") << "[17 % 5]"
                            << "2";
    QTest::newRow("text joins") << "[\"共\" & RecordCount & \"行\"]"
                                << "共3行";
    // Two texts that are not numbers are joined by plus, whereas the database amounts in the next
    // row, also text, are calculated with.
    QTest::newRow("plus joins text") << "['A' + 'B']"
                                     << "AB";
    // Both fields are strings, 1234.5000 and 200.0000. The result prints as 1034.5, without the
    // zeros the driver delivers.
    QTest::newRow("field text adds as number") << "[主表.YSMONEY - 主表.GETEDMONEY]"
                                               << "1034.5";
    // Comparison binds tighter than "and", and "not" applies to the bracket: 1234.5 > 1000 is
    // true, 1 = 2 is false, so the first branch is taken.
    QTest::newRow("comparison and iif")
        << "[IIF(主表.YSMONEY > 1000 and not (1 = 2), '大额', '小额')]"
        << "大额";
    QTest::newRow("report total") << "[SUM(从表.SPMONEY)]"
                                  << "1234.5";
    // COUNT works with and without a field; both give 3 for the three lines.
    QTest::newRow("count") << "[COUNT()]/[COUNT(从表.SPNAME)]"
                           << "3/3";
    // 1234.5 over three rows is 411.5.
    QTest::newRow("avg") << "[AVG(从表.SPMONEY)]"
                         << "411.5";
    // Compared as numbers and printed without trailing zeros: 450.0000 becomes 450.
    QTest::newRow("min max") << "[MIN(从表.SPMONEY)]-[MAX(从表.SPMONEY)]"
                             << "384.5-450";
    QTest::newRow("format") << "[Format(主表.YSMONEY, '#,##0.00')]"
                            << "1,234.50";
    QTest::newRow("format date") << "[FormatDate('yyyy年M月d日', 主表.DDATE)]"
                                 << "2026年5月14日";
    QTest::newRow("date default") << "[主表.DDATE]"
                                  << "2026-05-14";
    // Another value that double cannot hold: 2.675 is stored slightly below and would round to
    // 2.67.
    QTest::newRow("round") << "[Round(2.675, 2)]"
                           << "2.68";
    // Len counts characters, not bytes, so the six-character name gives 6. Mid counts from 1:
    // starting at 2 and taking 3 characters of "abcdef" gives "bcd".
    QTest::newRow("text functions")
        << "[Len(主表.CUSNAME)][Left(主表.BILLCODE, 2)][Mid('abcdef', 2, 3)]"
        << "6XSbcd";
    // With one argument the answer is a yes or no text; with two, the second replaces the null
    // value.
    QTest::newRow("is null") << "[IsNull(CompanyFax)][IsNull(CompanyFax, '无')]"
                             << "是无";
    // The function is registered as SmallToBig and must be found in lower case too. Its argument
    // is the total 1234.5, the one amount the sample function has a text for.
    QTest::newRow("program function any case") << "[smalltobig(SUM(从表.SPMONEY))]"
                                               << "壹仟贰佰叁拾肆元伍角零分";
    QTest::newRow("page numbers") << "[Page]/[TotalPages]"
                                  << "1/1";
    // The scanner has to respect quotes: ending the expression at the first closing bracket would
    // cut it off inside '[x]'.
    QTest::newRow("bracket inside string") << "[IIF(true, '[x]', '')]"
                                           << "[x]";
}

void TestPrinting::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(evaluateText(text, sampleNote()), result);
}

void TestPrinting::compileErrorsNameEveryObject()
{
    // Starts from a working template and breaks two objects of the detail band in three ways, so
    // that one message has to carry all three problems.
    ReportTemplate tpl = fromXmlOrFail(listTemplate());
    tpl.bands[2].objects[0].text = QStringLiteral("[1 +]");
    tpl.bands[2].objects[1].text = QStringLiteral("[NoSuchFunc(1)] [Unknown]");
    try {
        // Text that cannot be compiled stops the whole run with an AppError. Errors that depend on
        // the data are treated differently, see evaluationErrorsNameTheObjectAndDoNotStop().
        ReportEngine::prepare(tpl, sampleNote());
        QFAIL("a broken template was prepared");
    } catch (const AppError &e) {
        // Every problem is listed at once, each with the object it is in.
        QVERIFY2(e.fullText().contains(QStringLiteral("对象“No”：表达式“1 +”有误")),
                 qPrintable(e.fullText()));
        QVERIFY2(e.fullText().contains(QStringLiteral("对象“Name”：未知的函数“NoSuchFunc”")),
                 qPrintable(e.fullText()));
        QVERIFY2(e.fullText().contains(QStringLiteral("对象“Name”：未知的变量“Unknown”")),
                 qPrintable(e.fullText()));
    }
    // checkText() needs neither a template nor data: it returns the message for a single text, and
    // an empty string when the text is in order.
    QCOMPARE(ReportEngine::checkText(QStringLiteral("[主表.BILLCODE")),
             QStringLiteral("“[主表.BILLCODE”缺少结束的“]”"));
    QVERIFY(ReportEngine::checkText(QStringLiteral("单号：[主表.BILLCODE]")).isEmpty());
    // An unknown data set is already an error here. An unknown field of a known set, by contrast,
    // turns up only as a warning while printing.
    QVERIFY(!ReportEngine::checkText(QStringLiteral("[其他表.X]")).isEmpty());
}

void TestPrinting::evaluationErrorsNameTheObjectAndDoNotStop()
{
    ReportInput input = sampleNote();
    // An exception from a registered function must be caught by the engine and turned into a
    // warning that carries the function's name and its message.
    input.functions.insert(QStringLiteral("Boom"), [](const QVariantList &) -> QVariant {
        throw AppError(QStringLiteral("坏了"));
    });
    ReportTemplate tpl = fromXmlOrFail(listTemplate());
    // One good expression followed by three that fail in different ways: division by zero, a
    // throwing function and a missing field.
    tpl.bands[2].objects[1].text = QStringLiteral("[从表.SPNAME][1 / 0][Boom()][从表.NOPE]");
    // Declared outside the try block because the checks after it need the document.
    ReportDocument doc;
    try {
        doc = ReportEngine::prepare(tpl, input);
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.fullText()));
    }
    // QStringList::contains() compares whole entries, so this also shows that the three failed
    // expressions contributed no text at all to the object.
    QVERIFY(doc.pageTexts(0).contains(QStringLiteral("不锈钢合页")));
    const QString warnings = doc.warnings().join(QLatin1Char('\n'));
    QVERIFY2(warnings.contains(QStringLiteral("对象“Name”：除数为零")), qPrintable(warnings));
    QVERIFY2(warnings.contains(QStringLiteral("对象“Name”：函数 Boom 出错：坏了")),
             qPrintable(warnings));
    QVERIFY2(warnings.contains(QStringLiteral("对象“Name”：没有字段“从表.NOPE”")),
             qPrintable(warnings));
}

void TestPrinting::arithmeticBeyondRangeIsAnEvaluationError_data()
{
    // The second column is only a part of the expected warning; the test adds the name of the
    // object itself.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("warning");
    // The first input was found by the expression fuzzer.
    QTest::newRow("product") << "99999999999999=9999999999998*9999*999999"
                             << "运算“*”出错：数值超出范围。";
    // The left operand is accepted and a step of one leaves the range, so the check must sit on
    // the result and not only on the operands.
    QTest::newRow("sum") << "922337203685477 + 1"
                         << "运算“+”出错：数值超出范围。";
    // Dividing by 0.0001 multiplies by ten thousand, so a quotient can overflow just as a product
    // can.
    QTest::newRow("quotient") << "922337203685477 / 0.0001"
                              << "运算“/”出错：数值超出范围。";
    // The remainder itself would be smaller than 0.0003; the range is exceeded on the way to it,
    // and that must be reported as well.
    QTest::newRow("remainder") << "922337203685477 % 0.0003"
                               << "出错：数值超出范围。";
    // The value is accepted as written, but rounding it to a whole number lifts it to
    // 922337203685478, which is out of range.
    QTest::newRow("rounding at the edge") << "Round(922337203685477.58)"
                                          << "函数 Round 出错：数值超出范围。";
    // Every single product still fits: 450 times 2000000000000 is 900000000000000. Only adding the
    // second row exceeds the range, which is why the warning names SUM and not the multiplication.
    QTest::newRow("report total") << "SUM(从表.SPMONEY * 2000000000000)"
                                  << "函数 SUM 出错：数值超出范围。";
}

void TestPrinting::arithmeticBeyondRangeIsAnEvaluationError()
{
    QFETCH(QString, expression);
    QFETCH(QString, warning);
    const ReportInput input = sampleNote();
    QString error;
    // Parsing has to succeed for each row: the overflow belongs to evaluation and must not be
    // found earlier.
    const ReportExprPtr node = ReportExpression::parse(expression, &error);
    QVERIFY2(node, qPrintable(error));
    ReportEvalContext context;
    // The context holds a pointer, so the input has to outlive the evaluation.
    context.input = &input;
    // The evaluator itself throws; turning the exception into a warning is the engine's part,
    // which the second half of the test covers.
    QVERIFY_THROWS_EXCEPTION(ReportEvalError, ReportExpression::evaluate(*node, context));

    // In a template the object prints what it can and the run names it; the pages still come.
    ReportTemplate tpl =
        fromXmlOrFail(listTemplate(QStringLiteral("rowsPerPage=\"922337203685477.58\"")));
    // arg() replaces only the marker in this short text, so the percent sign in the remainder
    // expression is inserted unchanged.
    tpl.bands[2].objects[1].text = QStringLiteral("[从表.SPNAME]/[%1]").arg(expression);
    ReportDocument doc;
    try {
        doc = ReportEngine::prepare(tpl, input);
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.fullText()));
    }
    // The part before the slash is printed and the failed expression leaves nothing behind it, so
    // the entry ends right after the slash.
    QVERIFY(doc.pageTexts(0).contains(QStringLiteral("不锈钢合页/")));
    const QString warnings = doc.warnings().join(QLatin1Char('\n'));
    QVERIFY2(warnings.contains(QStringLiteral("对象“Name”：")) && warnings.contains(warning),
             qPrintable(warnings));
    // The row count of the band, set to an amount at the edge of the range, gets a warning of its
    // own. It is not tied to an object, and the pages come out all the same.
    QVERIFY2(warnings.contains(QStringLiteral("明细区域的每页行数：数值超出范围。")),
             qPrintable(warnings));
}

void TestPrinting::pagesReserveTheFooter()
{
    // 100 mm page: header 10 + column header 10 + footer 12 leaves 68 mm, room for 8 rows of 8 mm.
    const ReportDocument doc = ReportEngine::prepare(fromXmlOrFail(listTemplate()), sampleNote(20));
    // 68 mm divided by 8 mm gives eight whole rows, so twenty lines fall into 8, 8 and 4. The four
    // on the last page take 32 mm and leave space for the 8 mm summary.
    QCOMPARE(doc.pageCount(), 3);
    // Texts are expected in printing order: page header and column header first, the footer last.
    // The checks with value(0), value(1) and last() rely on it.
    const QStringList first = doc.pageTexts(0);
    QCOMPARE(first.value(0), QStringLiteral("头"));
    QCOMPARE(first.value(1), QStringLiteral("栏"));
    QVERIFY(first.contains(QStringLiteral("8")));
    QVERIFY(!first.contains(QStringLiteral("9")));
    // The page subtotal counts this page's rows only; the grand total all of them.
    QCOMPARE(first.last(), QStringLiteral("第1页 共3页 本页3303.5"));
    // Row numbers run on over the pages, so the third page begins at 17. Its subtotal is made of
    // rows 17 to 20: 384.5 + 400 + 450 + 384.5 = 1619.
    const QStringList last = doc.pageTexts(2);
    QVERIFY(last.contains(QStringLiteral("17")));
    QVERIFY(last.contains(QStringLiteral("20")));
    QVERIFY(last.contains(QStringLiteral("合计8241.5")));
    QCOMPARE(last.last(), QStringLiteral("第3页 共3页 本页1619"));

    // No row runs into the footer, which starts at 88 mm.
    for (const ReportPreparedPage &page : doc.data()->pages) {
        for (const ReportPageItem &item : page.items) {
            // The footer is recognised by the first character of its text and is the one item
            // allowed below 88 mm. The small allowance absorbs floating-point error in the
            // coordinates.
            if (!item.text.startsWith(QStringLiteral("第")))
                QVERIFY2(item.rect.bottom() <= 88.001, qPrintable(item.text));
        }
    }
}

void TestPrinting::sumRowPadsWithNumberedBlankRows()
{
    // With SumRow at 10 the expression asks for nine rows a page, and only the last page is filled
    // up.
    const ReportTemplate tpl =
        fromXmlOrFail(listTemplate(QStringLiteral("rowsPerPage=\"[SumRow-1]\" fill=\"lastPage\"")));
    // Three lines, SumRow 10: the note shows the numbered rows 1 to 9.
    ReportDocument doc = ReportEngine::prepare(tpl, sampleNote(3));
    QCOMPARE(doc.pageCount(), 2); // 9 rows of 8 mm do not fit beside the 8 mm summary
    QStringList numbers;
    // Picks out the row numbers by keeping the texts that convert to an integer. Headings, product
    // names, the total and the footer contain other characters and drop out.
    for (int page = 0; page < doc.pageCount(); ++page) {
        for (const QString &t : doc.pageTexts(page)) {
            bool ok = false;
            t.toInt(&ok);
            if (ok)
                numbers << t;
        }
    }
    // Eight rows take 64 of the 68 mm. The ninth blank row is dropped rather than carried over,
    // and the summary, needing 8 mm more, moves to the second page without any rows.
    QCOMPARE(numbers, QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));

    // Smaller rows: all nine fit, blank rows show no product.
    ReportTemplate small = tpl;
    // Nine rows of 6 mm are 54 mm; with the 8 mm summary that makes 62 and fits into 68.
    small.bands[2].height = 6;
    // The cells have to shrink with their band, otherwise 8 mm cells would stand in 6 mm rows.
    for (ReportObject &o : small.bands[2].objects)
        o.h = 6;
    doc = ReportEngine::prepare(small, sampleNote(3));
    QCOMPARE(doc.pageCount(), 1);
    const QStringList texts = doc.pageTexts(0);
    QCOMPARE(texts.indexOf(QStringLiteral("9")) >= 0, true);
    QVERIFY(!texts.contains(QStringLiteral("10")));
    // A null QString equals an empty one, so this counts the blank cells. Nine rows less three
    // real ones leave six, and their number cell is not empty.
    QCOMPARE(texts.count(QString()), 6); // the product cells of the six blank rows

    // Blank numbering leaves the filler rows without numbers.
    small.bands[2].fillNumbering = ReportFillNumbering::Blank;
    doc = ReportEngine::prepare(small, sampleNote(3));
    QVERIFY(!doc.pageTexts(0).contains(QStringLiteral("4")));
    // Now both cells of each of the six blank rows are empty, two times six.
    QCOMPARE(doc.pageTexts(0).count(QString()), 12);

    // Twelve lines break after nine and the second page is padded to nine rows again.
    small.bands[2].fillNumbering = ReportFillNumbering::Continue;
    // Nine lines go on the first page and three on the second, where six blank rows follow.
    // Numbering continues over the filler, from 10 up to 18.
    doc = ReportEngine::prepare(small, sampleNote(12));
    QCOMPARE(doc.pageCount(), 2);
    QVERIFY(doc.pageTexts(0).contains(QStringLiteral("9")));
    QVERIFY(!doc.pageTexts(0).contains(QStringLiteral("10")));
    QVERIFY(doc.pageTexts(1).contains(QStringLiteral("18")));
}

void TestPrinting::overflowModes()
{
    ReportTemplate tpl;
    tpl.page.width = 100;
    tpl.page.height = 60;
    ReportBand band;
    band.kind = ReportBandKind::Title;
    band.height = 10;
    ReportObject o;
    // Thirty full-width characters cannot fit into a box 30 mm wide and 6 mm high, so each
    // overflow mode has something to solve.
    o.w = 30;
    o.h = 6;
    o.text = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    ReportObject frame;
    frame.kind = ReportObjectKind::Rect;
    frame.x = 40;
    frame.w = 10;
    frame.h = 10;
    // Ties the height of the frame to its band; it is the second object, so it is items[1] on the
    // page.
    frame.stretchToBand = true;
    band.objects << o << frame;
    tpl.bands << band;

    // The band was copied into the template when it was appended. From here on changes must go
    // through tpl.bands[0]; editing o or band would have no effect.
    tpl.bands[0].objects[0].overflow = ReportOverflow::Grow;
    ReportDocument doc = ReportEngine::prepare(tpl, ReportInput());
    // Refers into the data of doc, which is replaced further down, so items is used only until the
    // next prepare().
    const auto &items = doc.data()->pages[0].items;
    QVERIFY(items[0].lines.size() > 2);
    QVERIFY(items[0].rect.height() > 6);
    // The stretching frame follows the band that grew.
    QCOMPARE(items[1].rect.bottom(), items[0].rect.bottom());

    // Shrink keeps the box at its 6 mm and makes the font smaller instead, so both sides are
    // checked.
    tpl.bands[0].objects[0].overflow = ReportOverflow::Shrink;
    doc = ReportEngine::prepare(tpl, ReportInput());
    QVERIFY(doc.data()->pages[0].items[0].font.pointSizeF() < 10.0);
    QCOMPARE(doc.data()->pages[0].items[0].rect.height(), 6.0);

    // Ellipsis keeps what fits and marks the cut at the end of the last line.
    tpl.bands[0].objects[0].overflow = ReportOverflow::Ellipsis;
    doc = ReportEngine::prepare(tpl, ReportInput());
    QVERIFY(doc.data()->pages[0].items[0].lines.last().endsWith(QStringLiteral("…")));
}

void TestPrinting::barcodeOfLabel()
{
    ReportTemplate tpl;
    tpl.page.width = 40;
    tpl.page.height = 30;
    ReportBand band;
    band.kind = ReportBandKind::Detail;
    // As high as the page, so a second detail row cannot share the sheet and every line starts a
    // new label.
    band.height = 30;
    ReportObject code;
    code.kind = ReportObjectKind::Barcode;
    code.name = QStringLiteral("Code");
    code.barcodeType = QStringLiteral("ean13");
    // The data is an expression evaluated per row. The sample code 6901234567892 carries a valid
    // check digit: the weighted digits add up to 26 + 3 × 34 = 128, and 2 brings that to 130.
    code.data = QStringLiteral("[从表.SPSN]");
    code.x = 2;
    code.y = 10;
    code.w = 36;
    code.h = 15;
    band.objects << code;
    tpl.bands << band;
    ReportInput input = sampleNote(2);
    ReportDocument doc = ReportEngine::prepare(tpl, input);
    QCOMPARE(doc.pageCount(), 2); // one label per page
    QVERIFY(doc.data()->pages[0].items[0].barcode);
    // Two good codes must stay silent, so that a warning in the next run can only come from the
    // changed digit.
    QVERIFY(doc.warnings().isEmpty());

    // A wrong check digit is refused by zint and reported with the object's name.
    input.detail.rows[0][11] = QStringLiteral("6901234567891");
    doc = ReportEngine::prepare(tpl, input);
    // The item stays on the page without a symbol; a code that cannot be encoded does not stop the
    // other labels.
    QVERIFY(!doc.data()->pages[0].items[0].barcode);
    QVERIFY2(doc.warnings().value(0).startsWith(QStringLiteral("对象“Code”：条码“6901234567891”")),
             qPrintable(doc.warnings().join(QLatin1Char('\n'))));
}

void TestPrinting::renderedPageHasInk()
{
    const ReportDocument doc = ReportEngine::prepare(fromXmlOrFail(listTemplate()), sampleNote());
    const QImage image = ReportEngine::renderPage(doc, 0, 150);
    // 100 mm at 150 dots per inch is 590.55 pixels, rounded to 591.
    QCOMPARE(image.width(), qRound(100 / 25.4 * 150));
    // Counts pixels darker than mid-grey. The limit of 200 only tells a page with text from an
    // empty one and says nothing about the shapes.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    QVERIFY(dark > 200);
}

namespace {

// The result sets of the statistics windows, with the columns they select.
ReportInput sampleFor(int kind)
{
    // Kind 0 is the delivery note itself. The other kinds keep its variables and functions and
    // replace the data sets.
    if (kind == 0)
        return sampleNote();
    ReportInput input = sampleNote();
    ReportDataSet set;
    // Wraps an amount as text, the form in which the driver delivers amounts.
    const auto money = [](const char *v) { return QVariant(QString::fromLatin1(v)); };
    switch (kind) {
    case 1:
        set.fields =
            QStringList{"BILLCODE",  "DDATE",    "SKMAN",   "UNITCODE", "UNITNAME", "BUSBILLCODE",
                        "BILLMONEY", "BILLNOTE", "OPERMAN", "SHMAN",    "ISSH",     "BILLTYPE"};
        set.rows = {{"SK.20260514001", QDate(2026, 5, 14), "李明", "KH001", "鑫源五金商行",
                     "XS.20260514001", money("1234.5000"), "收到货款", "admin", "admin", true,
                     "销售收款"}};
        break;
    // A single label row; the article code is one with a valid check digit, so the barcode raises
    // no warning.
    case 10:
        set.fields = QStringList{"SPCODE", "SPNAME", "SPKG",       "SPPINPAI", "SPCOLOR",
                                 "SPDW",   "SPSN",   "SPOUTPRICE", "SPNOTE",   "SPPRINTQTY"};
        set.rows = {{"SP0001", "不锈钢合页", "4寸", "固力", "银色", "个", "6901234567892",
                     money("12.5000"), QString(), 1}};
        break;
    // The braces give header a scope of its own; without them the default label would jump past
    // its initialisation, which C++ does not allow.
    case 11: {
        // One customer's header and its movements, a statement long enough for two pages.
        ReportDataSet header;
        header.fields = QStringList{"CUSCODE", "CUSNAME", "CUSADDR", "CUSPHONE", "BEGINDATE",
                                    "ENDDATE", "OPENING", "DEBIT",   "CREDIT",   "CLOSING"};
        // The figures agree with the rows below: twenty notes of 200 make the debit of 4000,
        // twenty receipts of 175 the credit of 3500, and 300 + 4000 - 3500 gives the closing 800.
        header.rows = {{"KH001", "鑫源五金商行", "金华市八一北街 88 号", "0579-82345678",
                        QDate(2026, 5, 1), QDate(2026, 5, 31), money("300.0000"),
                        money("4000.0000"), money("3500.0000"), money("800.0000")}};
        set.fields = QStringList{"CUSCODE",     "CUSNAME",  "DDATE",     "BILLKIND", "BILLCODE",
                                 "BUSBILLCODE", "BILLNOTE", "BILLMONEY", "YHMONEY",  "YSMONEY",
                                 "SKMONEY",     "BALANCE",  "ROWKIND"};
        // The opening balance is a detail row with ROWKIND 0. Amounts that do not apply are null
        // variants, not zeros.
        set.rows << QVariantList{"KH001",    "鑫源五金商行", QDate(2026, 5, 1), "期初余额",
                                 QString(),  QString(),      QString(),         QVariant(),
                                 QVariant(), QVariant(),     QVariant(),        money("300.0000"),
                                 0};
        // Notes and receipts alternate, and each pair shares a day: i / 2 runs from 0 to 19, so
        // the dates stay between 1 and 20 May and inside the period of the header.
        for (int i = 0; i < 40; ++i) {
            const bool note = i % 2 == 0;
            set.rows << QVariantList{"KH001",
                                     "鑫源五金商行",
                                     QDate(2026, 5, 1 + i / 2),
                                     note ? "销售送货单" : "销售收款单",
                                     QStringLiteral("%1.202605%2").arg(note ? "XS" : "SK").arg(i),
                                     note ? QString() : QStringLiteral("XS.202605%1").arg(i - 1),
                                     note ? QStringLiteral("第%1批").arg(i) : QString(),
                                     note ? money("200.0000") : QVariant(),
                                     QVariant(),
                                     note ? money("200.0000") : QVariant(),
                                     note ? QVariant() : money("175.0000"),
                                     money("325.0000"),
                                     note ? 1 : 2};
        }
        // Returns before the common ending, which would put the same set into master and detail; a
        // statement needs its one-row header apart from the movements.
        input.master = header;
        input.detail = set;
        return input;
    }
    default:
        // Every column any statistics result set has; each template uses its own.
        set.fields =
            QStringList{"DDATE",      "BILLCODE",   "CUSCODE",   "CUSNAME",  "BILLMAN", "SPCODE",
                        "SPNAME",     "SPKG",       "SPDW",      "SPPINPAI", "SPCOLOR", "SPSN",
                        "SPQTY",      "SPMONEY",    "BILLMONEY", "BILLQTY",  "YHMONEY", "YSMONEY",
                        "GETEDMONEY", "NOGETMONEY", "SPINMONEY", "MYMONEY",  "JKPRICE"};
        for (int i = 0; i < 60; ++i) {
            QVariantList row;
            // Values follow from the column name. DDATE stays within 28 days, names ending in
            // MONEY or QTY and JKPRICE get text amounts such as 100.5000, and the rest repeat the
            // name with the row index, for example CUSNAME0. A new amount column with another
            // ending would become plain text and fail in calculations.
            for (const QString &f : set.fields)
                row << (f == QLatin1String("DDATE") ? QVariant(QDate(2026, 5, 1 + i % 28))
                        : f.endsWith(QLatin1String("MONEY")) || f.endsWith(QLatin1String("QTY")) ||
                                f == QLatin1String("JKPRICE")
                            ? QVariant(QString::number(100 + i) + QStringLiteral(".5000"))
                            : QVariant(f + QString::number(i)));
            set.rows << row;
        }
    }
    // These reports have no separate header row, so fields of either prefix find their data.
    input.master = set;
    input.detail = set;
    // The variables still hold the values of the sample note. The record count and the period have
    // to match the new set, which also replaces the null dates with real ones.
    for (ReportVariable &v : input.variables) {
        if (v.name == QLatin1String("RecordCount"))
            v.value = int(set.rows.size());
        if (v.name == QLatin1String("dBeginDate"))
            v.value = QDate(2026, 5, 1);
        if (v.name == QLatin1String("dEndDate"))
            v.value = QDate(2026, 5, 31);
    }
    return input;
}

// Reads back the text layer through pdftotext, with "-" sending the result to standard output. If
// the program cannot be started or takes longer than 30 seconds the result is empty, and the
// caller's check for its expected words fails.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

void TestPrinting::everyDefaultTemplatePrepares()
{
    QTemporaryDir dir;
    // With the variable set, the PDFs land in that directory and can be looked at after the run;
    // otherwise they vanish with the temporary directory.
    const QString out = qEnvironmentVariable("QCSALE_PRINT_SAMPLES", dir.path());
    QSet<int> kinds;
    for (const DefaultReports::Entry &entry : DefaultReports::entries()) {
        QString error;
        const auto tpl = ReportTemplate::fromXml(DefaultReports::templateBytes(entry), &error);
        QVERIFY2(tpl, qPrintable(entry.name + error));
        // Shipped files are in our own canonical form: a save in the designer changes nothing.
        QCOMPARE(QString::fromUtf8(tpl->toXml()),
                 QString::fromUtf8(DefaultReports::templateBytes(entry)));
        try {
            const ReportDocument doc = ReportEngine::prepare(*tpl, sampleFor(entry.type));
            // A field missing from the data would be a warning, so sampleFor() has to offer every
            // column a default template uses.
            QVERIFY2(doc.warnings().isEmpty(),
                     qPrintable(entry.name + doc.warnings().join(QLatin1Char('\n'))));
            QVERIFY(doc.pageCount() >= 1);
            // The file is named after the last part of the resource path, which keeps templates of
            // the same type apart.
            ReportEngine::exportPdf(
                doc, out + QStringLiteral("/%1.pdf").arg(entry.resource.section('/', -1)));
        } catch (const AppError &e) {
            QFAIL(qPrintable(entry.name + e.fullText()));
        }
        kinds.insert(entry.type);
    }
    // Counts types, not templates, since several templates may share one type.
    QCOMPARE(kinds.size(), 12);
}

void TestPrinting::deliveryNotePdfHasTheNote()
{
    const DefaultReports::Entry entry = DefaultReports::entries().front();
    // The first entry has to be the delivery note; a change in the order of the entries shows up
    // here before the text checks.
    QCOMPARE(entry.type, 0);
    const auto tpl = ReportTemplate::fromXml(DefaultReports::templateBytes(entry));
    QVERIFY(tpl);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    ReportEngine::exportPdf(ReportEngine::prepare(*tpl, sampleNote()), pdf);
    const QString text = pdfText(pdf);
    // The text layer must read back right: WenQuanYi is used for every Chinese font name.
    for (const QString &expected :
         {QStringLiteral("栖川贸易有限公司销售送货单"), QStringLiteral("鑫源五金商行"),
          QStringLiteral("XS.20260514001"), QStringLiteral("不锈钢合页"),
          QStringLiteral("金属拉手"), QStringLiteral("膨胀螺丝"), QStringLiteral("384.50"),
          QStringLiteral("1,234.50"), QStringLiteral("壹仟贰佰叁拾肆元伍角零分"),
          QStringLiteral("金华市八一北街 88 号")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n") + text));
    // Blank rows numbered up to SumRow - 1, nothing beyond.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b9\\b"))));
    // The quantity 10 does occur in the text, but on a line with other columns. Only a line
    // holding nothing but 10 would be a tenth numbered row.
    QVERIFY(!text.contains(
        QRegularExpression(QStringLiteral("^\\s*10\\s*$"), QRegularExpression::MultilineOption)));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    // 241 x 140 mm in points: the exact form, not Letter or A4.
    const QByteArray infoText = info.readAllStandardOutput();
    // 241 / 25.4 × 72 is 683.1 and 140 / 25.4 × 72 is 396.9, which pdfinfo rounds to whole points.
    QVERIFY2(infoText.contains("683 x 397 pts"), "page size");
    // The file names what it holds: the template's name is its title.
    QVERIFY2(QString::fromUtf8(infoText).contains(
                 QRegularExpression(QStringLiteral("Title:\\s+") +
                                    QRegularExpression::escape(tpl->name) + QStringLiteral("\\n"))),
             infoText.constData());
}

namespace {

// Finds a shipped template by the end of its resource path. Without a match the result is an empty
// template, so callers check a property such as the page height or a band first.
ReportTemplate defaultTemplate(const QString &resourceEnd)
{
    for (const DefaultReports::Entry &entry : DefaultReports::entries()) {
        if (entry.resource.endsWith(resourceEnd))
            return fromXmlOrFail(DefaultReports::templateBytes(entry));
    }
    return {};
}

// Collects each text made only of digits, which includes whole quantities as well as row numbers;
// the counts in the A4 test allow for that.
QStringList rowNumbers(const ReportDocument &doc, int page)
{
    QStringList numbers;
    const QRegularExpression number(QStringLiteral("^\\d+$"));
    for (const QString &t : doc.pageTexts(page)) {
        if (number.match(t).hasMatch())
            numbers << t;
    }
    return numbers;
}

} // namespace

void TestPrinting::a4NoteUsesThePageAndKeepsThePadding()
{
    const ReportTemplate a4 = defaultTemplate(QStringLiteral("DeliveryNoteA4.xml"));
    // Proves that the intended template was found before anything is concluded from its layout.
    QCOMPARE(a4.page.height, 297.0);
    // A short note still shows its numbered rows up to SumRow - 1.
    const ReportDocument shortNote = ReportEngine::prepare(a4, sampleNote(3));
    QCOMPARE(shortNote.pageCount(), 1);
    QVERIFY(rowNumbers(shortNote, 0).contains(QStringLiteral("9")));
    // "10" only as the quantity of the three real lines, never as an eleventh row number.
    QCOMPARE(rowNumbers(shortNote, 0).count(QStringLiteral("10")), 3);
    // A long note fills the A4 sheet instead of breaking after nine lines.
    const ReportDocument longNote = ReportEngine::prepare(a4, sampleNote(25));
    // Twenty-five lines are well past the nine rows of SumRow - 1, so that number pads a short
    // note here but does not limit a long one.
    QCOMPARE(longNote.pageCount(), 1);
    QVERIFY(rowNumbers(longNote, 0).contains(QStringLiteral("25")));
}

void TestPrinting::bandsThatCannotFitThePageAreReported()
{
    // The A4 note moved to the 241 x 140 form with its 12 mm margins and one more summary
    // line: a five-line note would print on two sheets, the second holding only the total.
    ReportTemplate moved = defaultTemplate(QStringLiteral("DeliveryNoteA4.xml"));
    moved.page.width = 241;
    moved.page.height = 140;
    moved.page.continuous = true;
    ReportBand *summary = moved.band(ReportBandKind::Summary);
    // The pointer leads into moved itself, so the added height takes effect in the following
    // prepare(); a template without that band ends the test here.
    QVERIFY(summary);
    summary->height += 7;
    ReportBand *detail = moved.band(ReportBandKind::Detail);
    detail->fillRows.clear();
    // SumRow is 10 in the sample, so this asks for nine rows a page.
    detail->rowsPerPage = QStringLiteral("[SumRow-1]");
    // First shows that the layout really needs two sheets; the warning from checkFit() must then
    // name the page size and the same number of sheets.
    QCOMPARE(ReportEngine::prepare(moved, sampleNote(5)).pageCount(), 2);
    const QString warning = ReportEngine::checkFit(moved, sampleNote(5));
    QVERIFY2(warning.contains(QStringLiteral("241 × 140")) &&
                 warning.contains(QStringLiteral("2 页")),
             qPrintable(warning));

    // Every shipped template prints a one-line note on one sheet.
    for (const DefaultReports::Entry &entry : DefaultReports::entries()) {
        const ReportTemplate tpl = fromXmlOrFail(DefaultReports::templateBytes(entry));
        QVERIFY2(ReportEngine::checkFit(tpl, sampleFor(entry.type)).isEmpty(),
                 qPrintable(entry.name));
    }
}

void TestPrinting::windowsFontNamesMapToInstalledFaces_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("wanted"); // the first installed one must be used
    // The lists are ordered by preference and joined the same way, so each row below describes the
    // whole search path for a name.
    const QStringList serif = ReportFonts::serifFaces();
    const QStringList hei = ReportFonts::cjkFallbacks();
    QTest::newRow("宋体") << QStringLiteral("宋体") << serif + hei;
    // Written in lower case on purpose: the lookup must not depend on the spelling of the family
    // name.
    QTest::newRow("SimSun") << QStringLiteral("simsun") << serif + hei;
    QTest::newRow("仿宋") << QStringLiteral("仿宋_GB2312") << serif + hei;
    QTest::newRow("楷体") << QStringLiteral("楷体") << ReportFonts::kaiFaces() + serif + hei;
    QTest::newRow("黑体") << QStringLiteral("黑体") << hei;
    QTest::newRow("微软雅黑") << QStringLiteral("微软雅黑") << hei;
    // A family that is neither known nor installed falls back to the sans-serif Chinese faces.
    QTest::newRow("not installed") << QStringLiteral("方正舒体") << hei;
    // A family the system has must not be replaced. Where it is missing, the test skips this row.
    QTest::newRow("installed face kept")
        << QStringLiteral("DejaVu Serif") << QStringList{QStringLiteral("DejaVu Serif")};
}

void TestPrinting::windowsFontNamesMapToInstalledFaces()
{
    QFETCH(QString, family);
    QFETCH(QStringList, wanted);
    // The expected face is worked out on the machine at hand, so the test holds whichever of the
    // candidates are installed.
    QString expected;
    for (const QString &f : wanted) {
        if (QFontDatabase::hasFamily(f)) {
            expected = f;
            break;
        }
    }
    if (expected.isEmpty())
        QSKIP("none of the wanted faces is installed");
    QCOMPARE(ReportFonts::resolvedFamily(family), expected);
}

void TestPrinting::songAndHeiPrintInTheirOwnFaces()
{
    // Without this serif face both names could end in the same font, and the comparison at the end
    // would have nothing to tell apart.
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Serif CJK SC")))
        QSKIP("Noto Serif CJK SC is not installed");
    const QByteArray xml =
        QStringLiteral("<report format=\"1\" name=\"字体\" unit=\"mm\">\n"
                       "<page width=\"100\" height=\"40\"/>\n"
                       "<band kind=\"title\" height=\"30\">"
                       "<text x=\"0\" y=\"0\" w=\"100\" h=\"10\" font=\"宋体,12\">"
                       "客户名称</text>"
                       "<text x=\"0\" y=\"12\" w=\"100\" h=\"10\" font=\"黑体,12\">"
                       "金额合计</text></band>\n</report>\n")
            .toUtf8();
    const ReportDocument doc = ReportEngine::prepare(fromXmlOrFail(xml), ReportInput());
    const QVector<ReportPageItem> &items = doc.data()->pages.at(0).items;
    QCOMPARE(items.size(), 2);
    // On paper and on screen the note shows the face its designer chose.
    QCOMPARE(items.at(0).font.family(), QStringLiteral("Noto Serif CJK SC"));
    // The sans-serif face differs between systems, so it is taken from the resolver instead of
    // being fixed by name.
    QCOMPARE(items.at(1).font.family(), ReportFonts::resolvedFamily(QStringLiteral("黑体")));
    QVERIFY(items.at(0).font.family() != items.at(1).font.family());

    // A saved PDF keeps a text layer that copies and searches right.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fonts.pdf"));
    // Checks the export as well: two different faces on one page must both give readable text when
    // extracted.
    ReportEngine::exportPdf(doc, pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("客户名称")) && text.contains(QStringLiteral("金额合计")),
             qPrintable(text));
}

void TestPrinting::newAccountSetHoldsTheDefaultTemplates()
{
    QTemporaryDir dir;
    FirebirdTarget target;
    // The database lives in the temporary directory and is removed with it, so each run starts
    // from a new file.
    target.database = dir.filePath(QStringLiteral("qcSale.FDB"));
    SchemaBuilder::createAccountSet(target);
    {
        // The inner block ends the lifetime of db and q before the connection is closed by name
        // below; Qt warns when a connection is removed while such objects still use it.
        QSqlDatabase db = FirebirdConnection::open(QStringLiteral("tst-printing"), target);
        QSqlQuery q(db);
        // The order by type and then by number is what makes the first and last names below
        // predictable.
        QVERIFY(q.exec(QStringLiteral("SELECT REPORTNAME, ISVISIBLE, ORDERNO, TYPE, REPORTOBJ FROM "
                                      "REPORTS ORDER BY TYPE, ORDERNO")));
        QStringList names;
        while (q.next()) {
            names << q.value(0).toString();
            QVERIFY(q.value(1).toBool());
            // Each stored blob must parse as a template, which shows that the bytes came through
            // the database column intact.
            QVERIFY(ReportTemplate::fromXml(q.value(4).toByteArray()));
        }
        // One row for each shipped entry, so none is left out or stored twice unnoticed.
        QCOMPARE(names.size(), DefaultReports::entries().size());
        QCOMPARE(names.first(), QStringLiteral("销售送货单(241×140连续纸)"));
        QCOMPARE(names.last(), QStringLiteral("客户对账单(241×140连续纸)"));
    }
    FirebirdConnection::close(QStringLiteral("tst-printing"));
}

// Supplies main() with the application object that fonts and painting need. The generated moc file
// has to be included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
