#include "ImportRowChecker.h"
#include "NumberLimits.h"
#include "WorkbookReader.h"

#include <QtTest>

using Reason = ImportRefusal::Reason;
using Fault = ImportRowChecker::NumberFault;

Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(Fault)

namespace {
QVariant number(const char *text)
{
    return QVariant::fromValue(SheetNumber{QString::fromLatin1(text)});
}

// A product checker over a sheet whose columns are code, name, cost, price, second price.
ImportRowChecker products(QSet<QString> stored = {})
{
    ImportColumnLimits limits;
    limits.widths = {{"SPCODE", 60}, {"SPNAME", 200}, {"SPNOTE", 1000}, {"SPFIELD1", 200}};
    limits.scales = {{"SPINPRICE", 4}, {"SPOUTPRICE", 4}, {"CLASSID", 0}};
    ImportRowChecker checker(
        ImportTarget::of(ImportKind::Products),
        {{"SPCODE", 0}, {"SPNAME", 1}, {"SPINPRICE", 2}, {"SPOUTPRICE", 3}, {"SPFIELD1", 4}},
        limits, std::move(stored), QDate(2027, 1, 5));
    checker.setHeaderRow(1);
    return checker;
}

SheetRow sheetRow(int number, const QVariantList &cells, const QList<int> &formulas = {})
{
    SheetRow row;
    row.number = number;
    row.cells = cells;
    row.formulaColumns = formulas;
    return row;
}
} // namespace

class TestImportRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SheetNumber::registerConversions(); }

    // Numbers are read from their text exactly: nothing is rounded to fit, nothing beyond the
    // limit or the column's decimals passes.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("value");
        const auto add = [](const char *name, const char *text, int decimals, Fault fault,
                            const char *value = "") {
            QTest::newRow(name) << QString::fromUtf8(text) << decimals << fault
                                << QString::fromLatin1(value);
        };
        add("plain", "12.5", 4, Fault::None, "12.5");
        add("largest price", "99999999.9999", 4, Fault::None, "99999999.9999");
        add("largest negative", "-99999999.9999", 4, Fault::None, "-99999999.9999");
        add("just beyond", "100000000", 4, Fault::OutOfRange);
        add("just beyond, negative", "-100000000", 4, Fault::OutOfRange);
        add("fifteen digits", "123456789012345", 4, Fault::OutOfRange);
        add("beyond any decimal", "99999999999999999999", 4, Fault::OutOfRange);
        add("five decimals", "1.23456", 4, Fault::TooManyDecimals);
        add("trailing zero is no decimal", "1.23450", 4, Fault::None, "1.2345");
        add("a double's tail", "0.30000000000000004", 4, Fault::TooManyDecimals);
        add("rounding would reach the limit", "99999999.99995", 4, Fault::TooManyDecimals);
        add("two decimals kept", "1.005", 2, Fault::TooManyDecimals);
        add("whole column", "7.0", 0, Fault::None, "7");
        add("thousands comma", " 1,234.5 ", 4, Fault::None, "1234.5");
        add("letters", "abc", 4, Fault::NotANumber);
        add("exponent typed as text", "1e5", 4, Fault::NotANumber);
        add("full-width digits", "１２", 4, Fault::NotANumber);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(Fault, fault);
        QFETCH(QString, value);
        Decimal read;
        QCOMPARE(ImportRowChecker::readNumber(text, decimals, NumberLimits::MaxPrice, &read),
                 fault);
        if (fault == Fault::None)
            QCOMPARE(read.toString(), value);
    }

    // Each refusal names its reason, the field by its column and the row, with the message the
    // user reads.
    void refusals_data()
    {
        QTest::addColumn<QVariantList>("cells");
        QTest::addColumn<QList<int>>("formulas");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        const QList<int> none;
        QTest::newRow("empty code")
            << QVariantList{QVariant(), "甲"} << none << Reason::EmptyCode << "SPCODE"
            << "编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。（第7行）";
        QTest::newRow("blank name")
            << QVariantList{"A1", " \t"} << none << Reason::EmptyName << "SPNAME"
            << "EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。（第7行）";
        QTest::newRow("price beyond the limit")
            << QVariantList{"A1", "甲", 1, number("123456789012345")} << none << Reason::OutOfRange
            << "SPOUTPRICE"
            << "“送货单价”列的“123456789012345”超出了允许的范围，最大为99999999.9999。（第7行）";
        QTest::newRow("cost with five decimals")
            << QVariantList{"A1", "甲", number("1.23456")} << none << Reason::TooManyDecimals
            << "SPINPRICE"
            << "“成本单价”列的“1.23456”的小数超过了4位，请在EXCEL中改为最多4位小数后再导入。"
               "（第7行）";
        QTest::newRow("second price kept as text")
            << QVariantList{"A1", "甲", 1, 2, number("0.00001")} << none << Reason::TooManyDecimals
            << "SPFIELD1"
            << "“送货单价二”列的“0.00001”的小数超过了4位，请在EXCEL中改为最多4位小数后再导入。"
               "（第7行）";
        QTest::newRow("price as text")
            << QVariantList{"A1", "甲", "十元"} << none << Reason::NotANumber << "SPINPRICE"
            << "“成本单价”列的“十元”不是有效的数字。（第7行）";
        QTest::newRow("name too long")
            << QVariantList{"A1", QString(201, QChar(u'长'))} << none << Reason::TooLong << "SPNAME"
            << "“商品名称”的内容有201个字符，超过了最多200个字符的长度。（第7行）";
        QTest::newRow("formula")
            << QVariantList{"A1", "甲", 1} << QList<int>{2} << Reason::Formula << "SPINPRICE"
            << "“成本单价”列的单元格是公式，请先把公式转换为数值再导入。（第7行）";
        QTest::newRow("stored code")
            << QVariantList{"OLD", "甲"} << none << Reason::CodeStored << "SPCODE"
            << "商品编码“OLD”在系统中已经存在，不能重复导入。（第7行）";
    }
    void refusals()
    {
        QFETCH(QVariantList, cells);
        QFETCH(QList<int>, formulas);
        QFETCH(Reason, reason);
        QFETCH(QString, field);
        QFETCH(QString, text);
        ImportRowChecker checker = products({QStringLiteral("OLD")});
        try {
            checker.check(sheetRow(7, cells, formulas));
            QFAIL("the row passed");
        } catch (const ImportRefusal &refusal) {
            QCOMPARE(refusal.reason, reason);
            QCOMPARE(refusal.field, field);
            QCOMPARE(refusal.row, 7);
            QCOMPARE(refusal.text, text);
        }
    }

    // What a row that passes gives: exact texts of numbers (a numeric code as written), trimmed
    // texts, zero for prices not given, the initials of the name.
    void passedRow()
    {
        ImportRowChecker checker = products();
        const CheckedRow row =
            checker.check(sheetRow(2, {number("6901234567890123"), " 中国结 ", number("12.5")}));
        QCOMPARE(row.number, 2);
        QCOMPARE(row.values, (QVariantList{"6901234567890123", "中国结", "", "", "", "", "", "12.5",
                                           "0", "", "0", "0", "ZGJ"}));
    }

    // A code seen earlier in the sheet names both rows; a merged range in a mapped column names
    // its first data row, one in an unmapped column or in the titles is no fault.
    void repeatsAndMergedCells()
    {
        ImportRowChecker checker = products();
        checker.check(sheetRow(2, {"A1", "甲"}));
        checker.check(sheetRow(3, {"A2", "乙"}));
        try {
            checker.check(sheetRow(9, {"A1", "丙"}));
            QFAIL("a repeated code passed");
        } catch (const ImportRefusal &refusal) {
            QCOMPARE(refusal.reason, Reason::CodeRepeated);
            QCOMPARE(
                refusal.text,
                QStringLiteral("商品编码“A1”在表格中重复出现（第2行和第9行），编码必须唯一。"));
        }
        checker.checkMergedCells({{1, 1, 0, 4}, {3, 5, 8, 9}});
        try {
            checker.checkMergedCells({{6, 8, 3, 3}, {1, 4, 2, 3}});
            QFAIL("merged cells passed");
        } catch (const ImportRefusal &refusal) {
            QCOMPARE(refusal.reason, Reason::MergedCells);
            QCOMPARE(refusal.field, QStringLiteral("SPINPRICE"));
            QCOMPARE(refusal.row, 2);
        }
    }

    // Entry dates: a date, a serial day number, today when empty, a refusal for anything else.
    void employeeDates()
    {
        ImportRowChecker checker(ImportTarget::of(ImportKind::Employees),
                                 {{"EMPCODE", 0}, {"EMPNAME", 1}, {"EMPINDATE", 2}}, {}, {},
                                 QDate(2027, 1, 5));
        const auto date = [&](int row, const QVariant &cell) {
            return checker.check(sheetRow(row, {QStringLiteral("E%1").arg(row), "张三", cell}))
                .values.at(4);
        };
        QCOMPARE(date(2, QDate(2023, 3, 1)), QVariant(QDate(2023, 3, 1)));
        QCOMPARE(date(3, number("45000")), QVariant(QDate(2023, 3, 15)));
        QCOMPARE(date(4, QVariant()), QVariant(QDate(2027, 1, 5)));
        QCOMPARE(date(5, "2022/5/6"), QVariant(QDate(2022, 5, 6)));
        try {
            date(6, "abc");
            QFAIL("a text that is no date passed");
        } catch (const ImportRefusal &refusal) {
            QCOMPARE(refusal.reason, Reason::NotADate);
            QCOMPARE(refusal.text, QStringLiteral("“入职日期”列的“abc”不是有效的日期。（第6行）"));
        }
    }
};

QTEST_GUILESS_MAIN(TestImportRows)
#include "tst_importrows.moc"
