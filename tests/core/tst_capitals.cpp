/*
 * Pins the Chinese wording of amounts, row by row. SmallToBig writes every digit with its unit,
 * zeros included; SmallToBig2 writes the digits alone, each followed by the given number of
 * blanks. Both tables end on a negative amount that rounds to zero and still keeps its sign.
 */
#include "ChineseCapitals.h"

#include <QtTest>

class TestCapitals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void smallToBig_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "零元零角零分";
        QTest::newRow("no zero suppressed") << 1234.5 << "壹仟贰佰叁拾肆元伍角零分";
        QTest::newRow("round thousand") << 1000.0 << "壹仟零佰零拾零元零角零分";
        QTest::newRow("inner zeros") << 10.05 << "壹拾零元零角伍分";
        QTest::newRow("negative") << -56.78 << "负伍拾陆元柒角捌分";
        // The wan unit follows the ten-thousands digit even when that digit is zero: 100000 gives
        // 壹拾 and then 零万.
        QTest::newRow("wan") << 100000.0 << "壹拾零万零仟零佰零拾零元零角零分";
        QTest::newRow("eight integer digits")
            << 12345678.9 << "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角零分";
        QTest::newRow("rounds to zero") << 0.004 << "零元零角零分";
        // The tenth place is written with the ordinary numeral.
        QTest::newRow("yi") << 1000000000.0 << "壹十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分";
        // Past the table the last unit repeats.
        QTest::newRow("beyond the table") << 1234567890123.0
                                          << "壹仟贰仟叁佰肆十伍亿陆仟柒佰捌拾玖万零仟壹佰贰拾叁"
                                             "元零角零分";
        // The double nearest 1.005 lies below it, those nearest 10.005 and 0.055 lie above (the
        // latter by less than the error of a plain multiplication); 0.125 is exactly a half.
        QTest::newRow("stored just below a half") << 1.005 << "壹元零角零分";
        QTest::newRow("stored just above a half") << 10.005 << "壹拾零元零角壹分";
        QTest::newRow("stored a hair above a half") << 0.055 << "零元零角陆分";
        QTest::newRow("exact half away from zero") << 0.125 << "零元壹角叁分";
        QTest::newRow("negative exact half") << -0.125 << "负零元壹角叁分";
        // Rounding comes before the split into digits: 9.999 becomes 10.00 and gains a second
        // integer digit.
        QTest::newRow("carry into yuan") << 9.999 << "壹拾零元零角零分";
        // The sign comes from the amount itself, not from its rounded digits.
        QTest::newRow("negative rounding to zero") << -0.004 << "负零元零角零分";
    }
    void smallToBig()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(SmallToBig(amount), expected);
    }

    void smallToBig2_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<QString>("expected");
        // 1234.5 has six digits with its two decimals, so twelve blanks are written, two of them
        // at the end.
        QTest::newRow("two blanks, trailing too") << 1234.5 << 2 << "壹  贰  叁  肆  伍  零  ";
        QTest::newRow("sign without blank") << -56.78 << 1 << "负伍 陆 柒 捌 ";
        // Zero still has three digits: one for the yuan and two decimals.
        QTest::newRow("zero blanks") << 0.0 << 0 << "零零零";
        QTest::newRow("negative count is none") << 7.0 << -3 << "柒零零";
        QTest::newRow("negative rounding to zero") << -0.001 << 0 << "负零零零";
    }
    void smallToBig2()
    {
        QFETCH(double, amount);
        QFETCH(int, blanks);
        QFETCH(QString, expected);
        QCOMPARE(SmallToBig2(amount, blanks), expected);
    }
};

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
