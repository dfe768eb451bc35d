/*
 * Feeds typed texts to NumberText::read and checks the status and the decimal that come back, then
 * checks the message a refused reading gives the user. The table-driven test reads against the
 * price limit and the message test against the amount limit. Both work on plain values, so no row
 * depends on another.
 */
#include "NumberLimits.h"
#include "NumberText.h"
#include "TestDecimal.h"

#include <QtTest>

using Status = NumberText::Status;
// QtTest keeps a data column in a QVariant, and the enum has to be a known metatype to be stored
// there and fetched again.
Q_DECLARE_METATYPE(NumberText::Status)

// The one reading of a typed number, shared by the grid's cells and the header fields.
class TestNumberText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "12.5" << Status::Number << "12.5";
        QTest::newRow("blanks") << "  7 " << Status::Number << "7";
        // Blanks alone are Empty, not NotNumber. The value is zero and acceptable() still holds.
        QTest::newRow("empty") << "   " << Status::Empty << "0";
        QTest::newRow("negative") << "-3" << Status::Number << "-3";
        // What a Chinese input method types: full-width digits, signs and point, and "。".
        QTest::newRow("full-width") << "１２３．５" << Status::Number << "123.5";
        QTest::newRow("ideographic point") << "。5" << Status::Number << "0.5";
        QTest::newRow("full-width minus") << "－２" << Status::Number << "-2";
        QTest::newRow("full-width blank") << "\u30008\u3000" << Status::Number << "8";
        // Nothing is dropped to make the text read.
        QTest::newRow("exponent") << "1e5" << Status::NotNumber << "0";
        QTest::newRow("two points") << "1..5" << Status::NotNumber << "0";
        QTest::newRow("lone sign") << "-" << Status::NotNumber << "0";
        QTest::newRow("letters") << "abc" << Status::NotNumber << "0";
        QTest::newRow("Chinese point twice") << "1。。5" << Status::NotNumber << "0";
        // A fifth decimal would be rounded away; zeros beyond the fourth change nothing.
        QTest::newRow("fifth decimal") << "1.23456" << Status::TooManyDecimals << "0";
        QTest::newRow("trailing zeros") << "1.234500" << Status::Number << "1.2345";
        // The trailing letter decides, so the decimals are reported only for text that is
        // otherwise a number.
        QTest::newRow("fifth decimal, then junk") << "1.23456x" << Status::NotNumber << "0";
        // The limit is a price's here: 99,999,999.9999.
        QTest::newRow("at the limit") << "99999999.9999" << Status::Number << "99999999.9999";
        QTest::newRow("over the limit") << "100000000" << Status::OutOfRange << "0";
        QTest::newRow("below minus the limit") << "-100000000" << Status::OutOfRange << "0";
        QTest::newRow("beyond any decimal") << "123456789012345678901" << Status::OutOfRange << "0";
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(Status, status);
        QFETCH(QString, value);
        const NumberText::Reading r = NumberText::read(text, NumberLimits::MaxPrice);
        QCOMPARE(r.status, status);
        // Refused rows expect "0", so a reading that fails must carry zero and not the part read
        // so far.
        QCOMPARE(r.value, dec(value.toLatin1().constData()));
        QCOMPARE(r.acceptable(), status == Status::Number || status == Status::Empty);
    }

    void refusals()
    {
        // The text goes in twice, once to be read and once to be quoted. " 1e5 " is quoted without
        // its blanks.
        auto message = [](const QString &text) {
            return NumberText::refusal(NumberText::read(text, NumberLimits::MaxAmount),
                                       QStringLiteral("第2行金额"), text);
        };
        QCOMPARE(message(" 1e5 "), QStringLiteral("第2行金额“1e5”不是有效的数字。"));
        QCOMPARE(message("1.00001"), QStringLiteral("第2行金额“1.00001”的小数超过4位，请改正。"));
        // This message names neither the place nor the text, unlike the two above.
        QCOMPARE(message("100000000"), QStringLiteral("数值超出范围。"));
        // An acceptable reading, empty text included, gives an empty message.
        QCOMPARE(message("99999999.99"), QString());
        QCOMPARE(message(""), QString());
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
