/*
 * Runs the checks on exact decimal amounts, INI settings, text and date helpers, SQL quoting,
 * password hashes and backup packing as one Qt Test program. Many tests come in pairs: the slot
 * ending in _data fills a table of named rows, and Qt Test then calls its partner once for each
 * row, where QFETCH reads the columns by name. The INI tests share one temporary folder and keep
 * apart by using different file names, while the backup tests that write files make a folder of
 * their own in each run. Failures raised as AppError are caught and compared by message text, so a
 * changed wording fails here as well as a changed result. A failing check macro returns from the
 * function it stands in, which is why global state such as the locale or the umask has to be put
 * back with care.
 */
#include "AppError.h"
#include "BackupPacking.h"
#include "DateFormats.h"
#include "Decimal.h"
#include "IniFile.h"
#include "PasswordHash.h"
#include "SqlQuote.h"
#include "TestDecimal.h"
#include "TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Gives an empty array both for a file that cannot be opened and for an empty one, so a test that
// must tell the two apart has to check for existence separately.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces any earlier contents, because WriteOnly truncates. The file is closed when the function
// returns, so the caller can read the bytes back at once. A failing check returns from this helper
// alone: the test is marked as failed, but its remaining lines still run.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// These two texts must match the AppError messages of Decimal character for character. They say
// that a value is out of range and that the divisor must not be zero.
const QString OutOfRange = QStringLiteral("数值超出范围。");
const QString DivisionByZero = QStringLiteral("除数不能为零。");

} // namespace

// Qt Test finds the tests through the private slots listed here, so a new test needs its
// declaration in this section to run at all. A slot ending in _data is not a test itself; it is
// called just before the slot whose name it extends.
class TestCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void decimalParse_data();
    void decimalParse();
    void decimalFormat_data();
    void decimalFormat();
    void decimalDecimalsOfPattern_data();
    void decimalDecimalsOfPattern();
    void decimalRounded_data();
    void decimalRounded();
    void decimalArithmetic_data();
    void decimalArithmetic();
    void decimalSumsStayExact();
    void decimalEdgesOfRange();
    void decimalComparisonsAndAssignments();
    void decimalFromDriverValues();
    void decimalDividedRoundsOnce();

    void iniCaseInsensitive();
    void iniKeepsHandWrittenSpelling();
    void iniWriteKeepsOtherLines();
    void iniChineseAndBom();
    void iniReadInteger_data();
    void iniReadInteger();
    void iniSectionLinesAndKeys();
    void iniMissingFileAndFailedWrite();
    void iniWriteLeavesFileToOwner();

    void stripWhereClause_data();
    void stripWhereClause();
    void textBeforeAfter_data();
    void textBeforeAfter();
    void lastDayOfMonth_data();
    void lastDayOfMonth();
    void isValidDate_data();
    void isValidDate();

    void dateTexts_data();
    void dateTexts();
    void dateTextsIgnoreLocale();
    void quotedStr_data();
    void quotedStr();

    void passwordHashRoundTrip();
    void passwordVerifyPlainValues_data();
    void passwordVerifyPlainValues();
    void packFileRoundTrip_data();
    void packFileRoundTrip();
    void unpackFileRefusesDamage_data();
    void unpackFileRefusesDamage();
    void packFileProgressAndCancel();
    void backupFilesAreOwnerOnly();

private:
    // Lives as long as the test object and removes its folder with everything in it on
    // destruction. The INI tests all write below it, so a new one should take a file name that no
    // other test uses.
    QTemporaryDir m_dir;
    QString iniPath(const QString &name) const { return m_dir.filePath(name); }
};

// The Firebird driver hands NUMERIC columns over through a double, as text such as
// "1234567.8900000001" or "1e+14"; amounts must still come back exact.
void TestCore::decimalFromDriverValues()
{
    // Pairs a driver value with the text of the Decimal expected from it. An empty text can stand
    // for no value because even zero prints as "0".
    struct Case
    {
        QVariant value;
        QString expected; // empty: no value
    };
    // Rounding to four places is what removes the noise of a double: 0.1 + 0.2 is
    // 0.30000000000000004 and becomes 0.3. Exponents are accepted on this path, while
    // Decimal::parse refuses them, as the "1e5" row further down shows. A null variant and
    // unreadable text both give no value instead of zero.
    const QList<Case> cases = {
        {QVariant(QStringLiteral("1234567.8900000001")), QStringLiteral("1234567.89")},
        {QVariant(QStringLiteral("1e+14")), QStringLiteral("100000000000000")},
        {QVariant(QStringLiteral("-1e-04")), QStringLiteral("-0.0001")},
        {QVariant(0.1 + 0.2), QStringLiteral("0.3")},
        {QVariant(qlonglong(42)), QStringLiteral("42")},
        {QVariant(QStringLiteral("12.5")), QStringLiteral("12.5")},
        {QVariant(), QString()},
        {QVariant(QMetaType(QMetaType::QString)), QString()},
        {QVariant(QStringLiteral("abc")), QString()},
        // A value the program's own models already hold as Decimal.
        {QVariant::fromValue(Decimal::fromText("3.5")), QStringLiteral("3.5")},
    };
    for (const Case &c : cases) {
        // An empty optional is turned into an empty text, so one comparison covers both outcomes.
        const std::optional<Decimal> d = Decimal::fromVariant(c.value);
        QCOMPARE(d ? d->toString() : QString(), c.expected);
    }
}

// A price worked back from an amount is rounded once: rounding the 4-place quotient first
// would turn 1.00495 into 1.0050 and then into 1.01.
void TestCore::decimalDividedRoundsOnce()
{
    // Holds the operands as text, so that no double comes between the literal and the Decimal.
    struct Case
    {
        const char *a;
        const char *b;
        int decimals;
        const char *expected;
    };
    // The quotients reach the rounding step unrounded: 10 / 4 is 2.5 and goes up to 3 at no
    // places, and 0.0005 / 1 is a half at three places and gives 0.001. The negative case mirrors
    // the positive one, with -1.00495 ending at -1.
    const Case cases[] = {
        {"2.0099", "2", 2, "1"}, {"25", "3", 2, "8.33"},  {"-2.0099", "2", 2, "-1"},
        {"10", "4", 0, "3"},     {"1", "3", 4, "0.3333"}, {"0.0005", "1", 3, "0.001"},
    };
    for (const Case &c : cases)
        QCOMPARE(Decimal::fromText(QString::fromLatin1(c.a))
                     .dividedRounded(Decimal::fromText(QString::fromLatin1(c.b)), c.decimals)
                     .toString(),
                 QString::fromLatin1(c.expected));
    // A default-built Decimal is zero, so this is a division by zero, which has to throw here just
    // as the plain operator does.
    QVERIFY_THROWS_EXCEPTION(AppError, Decimal::fromInt(1).dividedRounded(Decimal(), 2));
}

// Qt Test calls this slot before the others and runs none of them if it fails, so the INI tests
// can rely on the folder being there.
void TestCore::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// ---------------------------------------------------------------- Decimal

void TestCore::decimalParse_data()
{
    // Rows marked as not valid leave the value column empty; the test does not compare it for
    // them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("value"); // toString() of the parsed value

    QTest::newRow("plain") << "12.5" << true << "12.5";
    QTest::newRow("blanks and sign") << "  -3 " << true << "-3";
    QTest::newRow("plus sign") << "+7.25" << true << "7.25";
    QTest::newRow("leading point") << ".5" << true << "0.5";
    QTest::newRow("negative leading point") << "-.5" << true << "-0.5";
    QTest::newRow("trailing point") << "5." << true << "5";
    // Zero carries no sign, so the minus is gone when the value is printed.
    QTest::newRow("zero") << "-0.0" << true << "0";
    QTest::newRow("smallest step") << "0.0001" << true << "0.0001";
    // Commas are accepted as group marks in the whole part, provided that three digits follow each
    // one. That is why "1,23", ",5", "1,,234" and "1.234,5" are refused below.
    QTest::newRow("thousands") << "1,234.5" << true << "1234.5";
    QTest::newRow("thousands twice") << "12,345,678" << true << "12345678";
    // Only the fifth decimal decides; halves go away from zero on both sides.
    QTest::newRow("fifth decimal half") << "0.00005" << true << "0.0001";
    // The fifth decimal is a 4, so the nines behind it change nothing. Rounding from the last
    // digit backwards would carry up to 0.00005 and wrongly end at 0.0001.
    QTest::newRow("fifth decimal below half") << "0.0000499999" << true << "0";
    QTest::newRow("negative half") << "-2.00015" << true << "-2.0002";
    QTest::newRow("round up carries") << "1.99995" << true << "2";
    // A Decimal counts steps of 0.0001 in a signed 64-bit integer, whose maximum is
    // 9223372036854775807. With the point set four places from the right, that is this value.
    QTest::newRow("largest") << "922337203685477.5807" << true << "922337203685477.5807";
    QTest::newRow("most negative") << "-922337203685477.5807" << true << "-922337203685477.5807";

    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("blanks") << "   " << false << "";
    QTest::newRow("letters") << "abc" << false << "";
    QTest::newRow("trailing letters") << "12abc" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("sign alone") << "-" << false << "";
    QTest::newRow("point alone") << "." << false << "";
    QTest::newRow("double sign") << "--1" << false << "";
    QTest::newRow("exponent") << "1e5" << false << "";
    QTest::newRow("inner blank") << "12 3" << false << "";
    QTest::newRow("full-width digits") << "１２" << false << "";
    QTest::newRow("short group") << "1,23" << false << "";
    QTest::newRow("leading comma") << ",5" << false << "";
    QTest::newRow("double comma") << "1,,234" << false << "";
    QTest::newRow("comma in decimals") << "1.234,5" << false << "";
    QTest::newRow("one step too large") << "922337203685477.5808" << false << "";
    // The text starts with the largest value, but its fifth decimal is a 5, which rounds .5807 up
    // to .5808, one step too far. The range therefore has to be checked after rounding, not
    // before.
    QTest::newRow("rounds past the largest") << "922337203685477.58075" << false << "";
    QTest::newRow("far too large") << "99999999999999999999999" << false << "";
}

void TestCore::decimalParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, value);

    const std::optional<Decimal> parsed = Decimal::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(parsed->toString(), value);
    // The fallback of -1 differs from the zero of a default Decimal, and no valid row has that
    // value, so the comparison shows that the caller's fallback is what comes back for refused
    // text.
    const Decimal fallback = Decimal::fromInt(-1);
    QCOMPARE(Decimal::fromText(text, fallback).toString(), valid ? value : QStringLiteral("-1"));
}

void TestCore::decimalFormat_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half up at 2") << "2.345"
                                  << "0.00"
                                  << "2.35";
    // The places after the third still count as less than a half: 2.3449 is below 2.345, so it
    // goes down to 2.34.
    QTest::newRow("below half at 2") << "2.3449"
                                     << "0.00"
                                     << "2.34";
    QTest::newRow("negative half at 2") << "-2.345"
                                        << "0.00"
                                        << "-2.35";
    QTest::newRow("pads decimals") << "12"
                                   << "0.00"
                                   << "12.00";
    QTest::newRow("no thousands separator") << "1234567.891"
                                            << "0.00"
                                            << "1234567.89";
    QTest::newRow("half up at 0") << "2.5"
                                  << "0."
                                  << "3";
    QTest::newRow("negative half at 0") << "-2.5"
                                        << "0."
                                        << "-3";
    QTest::newRow("below half at 0") << "2.4999"
                                     << "0."
                                     << "2";
    // A value that rounds to zero must not show as "-0".
    QTest::newRow("negative to zero at 0") << "-0.4"
                                           << "0."
                                           << "0";
    QTest::newRow("negative to zero at 2") << "-0.0049"
                                           << "0.00"
                                           << "0.00";
    // The counterpart of the row above it: -0.005 is exactly half a step at two places and goes
    // away from zero, so its sign stays, while -0.0049 falls to zero and loses it.
    QTest::newRow("negative just reaching") << "-0.005"
                                            << "0.00"
                                            << "-0.01";
    QTest::newRow("four places") << "-0.0001"
                                 << "0.0000"
                                 << "-0.0001";
    QTest::newRow("one place") << "1.25"
                               << "0.0"
                               << "1.3";
    // A pattern without a point asks for no decimals, just as "0." does.
    QTest::newRow("pattern without point") << "1.5"
                                           << "0"
                                           << "2";
    // Places beyond the four that are stored are filled with zeros.
    QTest::newRow("more places than stored") << "3.1"
                                             << "0.000000"
                                             << "3.100000";
    // The result is larger than any Decimal can hold, since the largest is 922337203685477.5807.
    // Formatting must therefore not go through a rounded Decimal; rounded(0) throws for this same
    // value in decimalEdgesOfRange.
    QTest::newRow("largest at 0") << "922337203685477.5807"
                                  << "0."
                                  << "922337203685478";
}

void TestCore::decimalFormat()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    // The temporary byte array lives until the end of the full expression, so the pointer from
    // constData stays valid while dec reads it. Storing that pointer for a later statement would
    // leave it dangling.
    QCOMPARE(dec(value.toUtf8().constData()).format(pattern), expected);
}

void TestCore::decimalDecimalsOfPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("decimals");

    QTest::newRow("none") << "0." << 0;
    QTest::newRow("two") << "0.00" << 2;
    QTest::newRow("four") << "0.0000" << 4;
    QTest::newRow("no point") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    // The places are counted after the point alone; the comma and the marks before it add nothing.
    QTest::newRow("grouped pattern") << "#,##0.00" << 2;
}

void TestCore::decimalDecimalsOfPattern()
{
    QFETCH(QString, pattern);
    QFETCH(int, decimals);
    QCOMPARE(Decimal::decimalsOfPattern(pattern), decimals);
}

void TestCore::decimalRounded_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half at 2") << "2.345" << 2 << "2.35";
    QTest::newRow("negative half at 2") << "-2.345" << 2 << "-2.35";
    QTest::newRow("half at 0") << "2.5" << 0 << "3";
    QTest::newRow("negative half at 0") << "-2.5" << 0 << "-3";
    // The carry runs through every nine: 9.9996 at three places is 10.000, which toString prints
    // without its trailing zeros.
    QTest::newRow("carry") << "9.9996" << 3 << "10";
    QTest::newRow("all places kept") << "2.3456" << 4 << "2.3456";
    // A number of places outside 0 to 4 is clamped, not refused: -1 works like 0, so 2.5 becomes
    // 3, and 9 works like 4, which leaves 2.3456 as it is.
    QTest::newRow("negative places clamp to 0") << "2.5" << -1 << "3";
    QTest::newRow("many places clamp to 4") << "2.3456" << 9 << "2.3456";
}

void TestCore::decimalRounded()
{
    QFETCH(QString, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(dec(value.toUtf8().constData()).rounded(decimals).toString(), expected);
}

void TestCore::decimalArithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected"); // the result, or the message of the AppError

    // The top of the range, used below to step just past either end.
    const QString max = QStringLiteral("922337203685477.5807");
    QTest::newRow("0.1 + 0.2") << "0.1"
                               << "+"
                               << "0.2"
                               << "0.3";
    QTest::newRow("minus below zero") << "5"
                                      << "-"
                                      << "7.0001"
                                      << "-2.0001";
    QTest::newRow("product exact") << "1.05"
                                   << "*"
                                   << "1.05"
                                   << "1.1025";
    // The true product is 0.00005, half of the smallest step, and goes up to one full step. With
    // 0.4999 as the factor it is 0.00004999 and falls to zero.
    QTest::newRow("product rounds half up") << "0.0001"
                                            << "*"
                                            << "0.5"
                                            << "0.0001";
    QTest::newRow("negative product rounds away") << "-0.0001"
                                                  << "*"
                                                  << "0.5"
                                                  << "-0.0001";
    QTest::newRow("product below half") << "0.0001"
                                        << "*"
                                        << "0.4999"
                                        << "0";
    // The exact product is 97.406784; the fifth decimal is an 8, so the fourth goes from 7 to 8.
    QTest::newRow("price times quantity") << "12.3456"
                                          << "*"
                                          << "7.89"
                                          << "97.4068";
    // In steps of 0.0001 each factor is 10,000,000,000, and their product of 10^20 does not fit in
    // 64 bits, although the scaled result of 10^16 does. The multiplication needs a wider
    // intermediate value, or it would report an overflow that is not one.
    QTest::newRow("big product") << "1000000"
                                 << "*"
                                 << "1000000"
                                 << "1000000000000";
    QTest::newRow("quotient rounds down") << "10"
                                          << "/"
                                          << "3"
                                          << "3.3333";
    QTest::newRow("quotient rounds up") << "20"
                                        << "/"
                                        << "3"
                                        << "6.6667";
    QTest::newRow("negative quotient rounds away") << "-20"
                                                   << "/"
                                                   << "3"
                                                   << "-6.6667";
    // The sign may come from either operand, and rounding still goes away from zero: -0.66666...
    // becomes -0.6667.
    QTest::newRow("negative divisor") << "2"
                                      << "/"
                                      << "-3"
                                      << "-0.6667";
    QTest::newRow("exact quotient") << "1"
                                    << "/"
                                    << "8"
                                    << "0.125";

    QTest::newRow("sum past the top") << max << "+"
                                      << "0.0001" << OutOfRange;
    // This difference is -9223372036854775808 steps, which a 64-bit integer could still hold. It
    // is refused all the same, so subtraction keeps the range symmetric around zero and a plain
    // overflow check on the integer would not be enough.
    QTest::newRow("difference past the bottom") << "-" + max << "-"
                                                << "0.0001" << OutOfRange;
    QTest::newRow("product too large") << max << "*"
                                       << "2" << OutOfRange;
    // Dividing by a half doubles the value, so a quotient has to be checked against the range too.
    QTest::newRow("quotient too large") << max << "/"
                                        << "0.5" << OutOfRange;
    QTest::newRow("division by zero") << "1"
                                      << "/"
                                      << "0" << DivisionByZero;
    // A zero dividend gets no special treatment: the divisor decides, even when it is written with
    // decimals.
    QTest::newRow("zero by zero") << "0"
                                  << "/"
                                  << "0.0000" << DivisionByZero;
}

void TestCore::decimalArithmetic()
{
    QFETCH(QString, a);
    QFETCH(QString, op);
    QFETCH(QString, b);
    QFETCH(QString, expected);

    const Decimal x = dec(a.toUtf8().constData());
    const Decimal y = dec(b.toUtf8().constData());
    // Receives either the printed value or the error message, so that rows which succeed and rows
    // which throw share the single comparison at the end.
    QString result;
    // Any operator text other than "+", "-" and "*" is taken as a division, so a row with a new
    // operator needs a branch of its own here.
    try {
        Decimal value;
        if (op == QLatin1String("+"))
            value = x + y;
        else if (op == QLatin1String("-"))
            value = x - y;
        else if (op == QLatin1String("*"))
            value = x * y;
        else
            value = x / y;
        result = value.toString();
    } catch (const AppError &error) {
        result = error.message();
    }
    QCOMPARE(result, expected);
}

void TestCore::decimalSumsStayExact()
{
    // A double adding 0.01 ten thousand times misses 100; a day of small lines must not.
    const Decimal cent = dec("0.01");
    Decimal total;
    for (int i = 0; i < 10000; ++i)
        total += cent;
    // In steps the sum is 10000 times 100, or 1,000,000, which is exactly 100. Taking the same
    // lines away again has to end at zero without any remainder.
    QCOMPARE(total, Decimal::fromInt(100));
    QCOMPARE(total.format(QStringLiteral("0.00")), QStringLiteral("100.00"));

    for (int i = 0; i < 10000; ++i)
        total -= cent;
    QVERIFY(total.isZero());
}

void TestCore::decimalEdgesOfRange()
{
    // The largest whole number that fits: times 10000 it is 9223372036854770000, just below the
    // 64-bit maximum. One more gives 9223372036854780000, which is refused below.
    QCOMPARE(Decimal::fromInt(922337203685477).toString(), QStringLiteral("922337203685477"));
    // Shows the unit of raw(): one whole is 10000 steps.
    QCOMPARE(Decimal::fromInt(-42).raw(), qint64(-420000));

    // Runs an operation and returns the message of the AppError it throws, or a null text if it
    // throws nothing. A missing exception therefore shows up as a failed comparison with the
    // expected message.
    const auto messageOf = [](auto &&operation) {
        try {
            operation();
        } catch (const AppError &error) {
            return error.message();
        }
        return QString();
    };
    QCOMPARE(messageOf([] { Decimal::fromInt(922337203685478); }), OutOfRange);
    // The 64-bit minimum has no positive counterpart, so negating it must be caught before the
    // integer overflows, which would be undefined behaviour in C++.
    QCOMPARE(messageOf([] { -Decimal::fromRaw(std::numeric_limits<qint64>::min()); }), OutOfRange);
    // Rounding goes up to 922337203685478, past the end of the range, so even a call that reduces
    // the number of digits can throw.
    QCOMPARE(messageOf([] { dec("922337203685477.5807").rounded(0); }), OutOfRange);
    // The most negative count has no positive twin, yet it still formats.
    QCOMPARE(Decimal::fromRaw(std::numeric_limits<qint64>::min()).format(QStringLiteral("0.00")),
             QStringLiteral("-922337203685477.58"));
}

void TestCore::decimalComparisonsAndAssignments()
{
    const Decimal a = dec("1.5");
    const Decimal b = dec("-2");
    QVERIFY(b < a && b <= a && a > b && a >= b && a != b);
    // Trailing zeros make no difference: 1.5 and 1.50 are the same number of steps, so they are
    // equal and both inclusive comparisons hold.
    QVERIFY(a <= dec("1.50") && a >= dec("1.50") && a == dec("1.50"));
    QCOMPARE((-b).toString(), QStringLiteral("2"));
    QCOMPARE((+b).toString(), QStringLiteral("-2"));
    QVERIFY(Decimal().isZero());
    QVERIFY(!Decimal::fromRaw(1).isZero());

    // The copy is independent, so a can serve as the reference afterwards: 1.5 + (-2) is -0.5, and
    // taking -2 away again leads back to exactly 1.5.
    Decimal c = a;
    c += b;
    QCOMPARE(c.toString(), QStringLiteral("-0.5"));
    c -= b;
    QCOMPARE(c, a);
}

// ---------------------------------------------------------------- IniFile

void TestCore::iniCaseInsensitive()
{
    // The file does not exist yet; the first write creates it together with the section.
    IniFile ini(iniPath(QStringLiteral("case.ini")));
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("AutoDir"), QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("sysset"), QStringLiteral("autodir"), QString()),
             QStringLiteral("1"));
    QVERIFY(ini.sectionExists(QStringLiteral("SYSSET")));

    // Writing under another spelling changes the same line instead of adding a second one.
    ini.writeString(QStringLiteral("SYSSET"), QStringLiteral("autodir"), QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("SysSet"), QStringLiteral("AutoDir"), QString()),
             QStringLiteral("0"));
    // Comparing the whole file shows both that no second line was added and that the spelling of
    // the first write is kept for section and key.
    QCOMPARE(readAll(ini.path()), QByteArray("[SysSet]\nAutoDir=0\n"));
}

void TestCore::iniKeepsHandWrittenSpelling()
{
    const QString path = iniPath(QStringLiteral("lower.ini"));
    // Lower-case names, blanks around the equals sign and Windows line ends, as somebody might
    // type them in an editor.
    writeAll(path, "[sysset]\r\nautodir = 1\r\n");
    IniFile ini(path);
    // The default of 7 differs from the stored 1, so a name that was not found could not pass
    // unnoticed.
    QCOMPARE(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("AutoDir"), 7), 1);

    // A write puts the whole file back with plain line feeds, including lines it did not change,
    // and the changed line loses the blanks around its equals sign. The spelling in the file wins
    // over that of the caller.
    ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("AutoDir"), 0);
    QCOMPARE(readAll(path), QByteArray("[sysset]\nautodir=0\n"));
}

void TestCore::iniWriteKeepsOtherLines()
{
    const QString path = iniPath(QStringLiteral("keep.ini"));
    writeAll(path, "; settings of the program\n"
                   "[FloatSet]\n"
                   "PriceSet=0.00\n"
                   "; quantities\n"
                   "CountSet=0.\n"
                   "\n"
                   "; server\n"
                   "[Servercfg]\n"
                   "ServerIP=127.0.0.1\n");
    IniFile ini(path);
    // Found despite the different case, so the value is replaced in place and the comment above
    // the line stays next to it.
    ini.writeString(QStringLiteral("floatset"), QStringLiteral("countset"),
                    QStringLiteral("0.000"));
    // A new key goes after the last entry of its section, ahead of the blank line and the ";
    // server" comment, which belong visually to the section that follows.
    ini.writeString(QStringLiteral("FloatSet"), QStringLiteral("MoneySet"), QStringLiteral("0.00"));
    // An unknown section is added at the end of the file, behind everything that is already there.
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("DBType"), QStringLiteral("326"));
    // Values are single lines; a line break would make a second line of the file.
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("UKEY"),
                    QStringLiteral("ab\r\ncd\n"));

    QCOMPARE(readAll(path), QByteArray("; settings of the program\n"
                                       "[FloatSet]\n"
                                       "PriceSet=0.00\n"
                                       "; quantities\n"
                                       "CountSet=0.000\n"
                                       "MoneySet=0.00\n"
                                       "\n"
                                       "; server\n"
                                       "[Servercfg]\n"
                                       "ServerIP=127.0.0.1\n"
                                       "UKEY=abcd\n"
                                       "[SysSet]\n"
                                       "DBType=326\n"));
}

void TestCore::iniChineseAndBom()
{
    const QString path = iniPath(QStringLiteral("chinese.ini"));
    writeAll(path, QByteArray("\xEF\xBB\xBF[SysSet]\r\nDefaultEmp=王五\r\n"));
    // The byte order mark stands directly in front of the first header. If it were taken as part
    // of that line, the section would not be found and the default would come back.
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("SysSet"), QStringLiteral("DefaultEmp"), QString()),
             QStringLiteral("王五"));

    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("DefaultEmp"), QStringLiteral("张三"));
    ini.writeString(QStringLiteral("公司"), QStringLiteral("名称"), QStringLiteral("栖川商贸"));
    QCOMPARE(ini.readString(QStringLiteral("SysSet"), QStringLiteral("DefaultEmp"), QString()),
             QStringLiteral("张三"));
    QCOMPARE(ini.readString(QStringLiteral("公司"), QStringLiteral("名称"), QString()),
             QStringLiteral("栖川商贸"));
    QCOMPARE(readAll(path),
             QStringLiteral("\uFEFF[SysSet]\nDefaultEmp=张三\n[公司]\n名称=栖川商贸\n").toUtf8());

    // A mark repeated at the start belongs to the first line, and stays there through a write:
    // dropping one made that line a section header of its own, hiding the value just written.
    writeAll(path, QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[SysSet][x]\r\n"));
    // The object was built before the file was replaced, so it must work from the present contents
    // of the file and not from what it read earlier.
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("LastLoginUser"),
                    QStringLiteral("张三"));
    QCOMPARE(ini.readString(QStringLiteral("SysSet"), QStringLiteral("LastLoginUser"), QString()),
             QStringLiteral("张三"));
    // Just the start is compared: all three marks and the odd first line must survive, while the
    // place of the new entry is covered by reading it back above.
    QVERIFY(readAll(path).startsWith("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[SysSet][x]\n"));
}

void TestCore::iniReadInteger_data()
{
    // Rows that expect 326 are those whose text is no plain decimal int, because 326 is the
    // default that the test passes. The last of them, 99999999999, has digits alone but exceeds
    // the int maximum of 2147483647.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("number") << "929" << 929;
    QTest::newRow("blanks around") << "  912  " << 912;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("empty") << "" << 326;
    QTest::newRow("trailing letters") << "12abc" << 326;
    QTest::newRow("hexadecimal") << "0x10" << 326;
    QTest::newRow("decimal fraction") << "1.5" << 326;
    QTest::newRow("beyond int") << "99999999999" << 326;
}

void TestCore::iniReadInteger()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);

    const QString path = iniPath(QStringLiteral("integer.ini"));
    // Each row writes this same file anew, so no stored value carries over to the next one.
    writeAll(path, "[SysSet]\nDBType=" + stored.toUtf8() + "\n");
    const IniFile ini(path);
    QCOMPARE(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), 326), expected);
    // A missing key gives the default just as an unreadable value does, so readInteger alone
    // cannot tell the two apart.
    QCOMPARE(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("Missing"), 326), 326);
    // A present but empty value is an empty text, not the default.
    QCOMPARE(
        ini.readString(QStringLiteral("SysSet"), QStringLiteral("DBType"), QStringLiteral("def")),
        stored.trimmed());
}

void TestCore::iniSectionLinesAndKeys()
{
    const QString path = iniPath(QStringLiteral("lines.ini"));
    // Mixes everything the two listing calls have to treat differently: indentation, blanks around
    // an equals sign, a comment, an empty line, a key repeated in another case and a following
    // section.
    writeAll(path, "[qcxsshd]\r\n"
                   "  Ver = 1.0.2\r\n"
                   "; comment\r\n"
                   "\r\n"
                   "File1=main.exe\r\n"
                   "ver=dup\r\n"
                   "[other]\r\n"
                   "x=1\r\n");
    const IniFile ini(path);
    // Lines come back trimmed at the ends but otherwise as written, so the blanks in "Ver = 1.0.2"
    // stay. Comments and empty lines are left out, repeated keys are kept, and the list stops at
    // the next header.
    QCOMPARE(ini.readSectionLines(QStringLiteral("QCXSSHD")),
             QStringList({QStringLiteral("Ver = 1.0.2"), QStringLiteral("File1=main.exe"),
                          QStringLiteral("ver=dup")}));
    // Here a repeated key appears once, in its first spelling, because "Ver" and "ver" count as
    // the same key.
    QCOMPARE(ini.readSectionKeys(QStringLiteral("qcxsshd")),
             QStringList({QStringLiteral("Ver"), QStringLiteral("File1")}));
    // The first of two spellings of one key wins, as for any other reader.
    QCOMPARE(ini.readString(QStringLiteral("qcxsshd"), QStringLiteral("VER"), QString()),
             QStringLiteral("1.0.2"));
    QVERIFY(ini.readSectionLines(QStringLiteral("absent")).isEmpty());
}

void TestCore::iniMissingFileAndFailedWrite()
{
    const IniFile missing(iniPath(QStringLiteral("none.ini")));
    // Reading from a file that is not there is no error: lookups give the default and lists are
    // empty. Writing behaves differently, as the second half of this test shows.
    QVERIFY(!missing.exists());
    QVERIFY(!missing.sectionExists(QStringLiteral("SysSet")));
    QCOMPARE(
        missing.readString(QStringLiteral("SysSet"), QStringLiteral("IME"), QStringLiteral("def")),
        QStringLiteral("def"));
    QVERIFY(missing.readSectionKeys(QStringLiteral("SysSet")).isEmpty());

    // The file is created, but never a folder for it.
    const QString path = iniPath(QStringLiteral("no-such-folder/SysSet.ini"));
    IniFile ini(path);
    try {
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), 326);
        // Reached only if the write did not throw; QFAIL then ends the test as failed, so a silent
        // loss of the setting cannot pass.
        QFAIL("a write into a missing folder succeeded");
    } catch (const AppError &error) {
        // The message consists of a fixed text, saying that the settings file could not be
        // written, followed by the full path; the detail only has to be present.
        QCOMPARE(error.message(), QStringLiteral("写入配置文件失败：") + path);
        QVERIFY(!error.detail().isEmpty());
    }
    QVERIFY(!QFileInfo::exists(iniPath(QStringLiteral("no-such-folder"))));
}

// A settings file of an earlier release was world-readable and holds the server password: the
// next write of any key takes it back to the owner, and a new file never starts readable.
void TestCore::iniWriteLeavesFileToOwner()
{
    // The owner may read and write, and nobody else has any access.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString path = iniPath(QStringLiteral("old-release.ini"));
    writeAll(path, "[SysSet]\nPWD=c2VjcmV0\n");
    // Sets the wider rights explicitly, so that the starting point does not depend on the umask
    // under which the tests run.
    QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther | QFileDevice::ReadUser));
    IniFile ini(path);
    ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("iPage"), 2);
    // Qt also reports what the current user may do through the two User flags. They are masked out
    // because they say nothing about group or others; what remains must be exactly the two owner
    // bits.
    QCOMPARE(QFileInfo(path).permissions() & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser,
             ownerOnly);
    // Tightening the rights must not cost any contents: the entry that was not written is still
    // there.
    QCOMPARE(ini.readString(QStringLiteral("SysSet"), QStringLiteral("PWD"), QString()),
             QStringLiteral("c2VjcmV0"));

    const QString fresh = iniPath(QStringLiteral("fresh.ini"));
    // A temporary object is enough here, because the file is complete on disk when writeString
    // returns.
    IniFile(fresh).writeString(QStringLiteral("SysSet"), QStringLiteral("UKEY"),
                               QStringLiteral("k"));
    QCOMPARE(QFileInfo(fresh).permissions() & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser,
             ownerOnly);
}

// ---------------------------------------------------------------- text helpers

void TestCore::stripWhereClause_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");

    // Once a WHERE is found, everything from it to the end goes, the ORDER BY included. The part
    // that is left comes back in upper case and still ends with the blank that stood before the
    // WHERE, so a caller can append a new clause directly.
    QTest::newRow("lower case with where") << "select * from zlkh where cuscode='a' order by id"
                                           << "SELECT * FROM ZLKH ";
    // The cut is made at the first WHERE; cutting at the last would leave half of the subquery
    // behind.
    QTest::newRow("mixed case where, nested where")
        << "Select a From t Where x in (select y from u where z=1)"
        << "SELECT A FROM T ";
    QTest::newRow("chinese text") << "select * from 客户 where 名称='x'"
                                  << "SELECT * FROM 客户 ";
    QTest::newRow("no where keeps its case") << "select * from zlkh order by id"
                                             << "select * from zlkh order by id";
}

void TestCore::stripWhereClause()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(StripWhereClause(sql), expected);
}

void TestCore::textBeforeAfter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("code and name") << "12)五金"
                                   << "12"
                                   << "五金";
    // Without a separator both halves are empty, so the whole text does not come back as the code
    // or as the name. The result looks the same as for an empty input.
    QTest::newRow("no separator") << "五金"
                                  << ""
                                  << "";
    QTest::newRow("empty name") << "12)"
                                << "12"
                                << "";
    QTest::newRow("empty code") << ")五金"
                                << ""
                                << "五金";
    QTest::newRow("first separator counts") << "1)2)3"
                                            << "1"
                                            << "2)3";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestCore::textBeforeAfter()
{
    QFETCH(QString, text);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The two helpers take the separator differently, one as a string and the other as a single
    // character.
    QCOMPARE(TextBefore(text, QStringLiteral(")")), before);
    QCOMPARE(TextAfter(text, QLatin1Char(')')), after);
}

void TestCore::lastDayOfMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("leap february") << QDate(2024, 2, 10) << QDate(2024, 2, 29);
    QTest::newRow("december") << QDate(2023, 12, 5) << QDate(2023, 12, 31);
    QTest::newRow("already last") << QDate(2024, 1, 31) << QDate(2024, 1, 31);
    // 2100 is divisible by 100 but not by 400, so its February has 28 days.
    QTest::newRow("century not leap") << QDate(2100, 2, 1) << QDate(2100, 2, 28);
    // An invalid date passes through as an invalid date, without an error.
    QTest::newRow("invalid") << QDate() << QDate();
}

void TestCore::lastDayOfMonth()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QCOMPARE(LastDayOfMonth(date), expected);
}

void TestCore::isValidDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("date") << "2024-03-05" << true;
    // Blanks around the text are ignored, but inside it the form is strict: four, two and two
    // ASCII digits with hyphens, and a day that exists in the calendar.
    QTest::newRow("blanks around") << " 2024-03-05 " << true;
    QTest::newRow("leap day") << "2024-02-29" << true;
    QTest::newRow("no leap day") << "2023-02-29" << false;
    QTest::newRow("february 30") << "2024-02-30" << false;
    QTest::newRow("month 13") << "2024-13-01" << false;
    QTest::newRow("single digits") << "2024-2-3" << false;
    QTest::newRow("slashes") << "2024/03/05" << false;
    QTest::newRow("compact") << "20240305" << false;
    QTest::newRow("with time") << "2024-03-05 10:00:00" << false;
    QTest::newRow("full-width digits") << "２０２４-03-05" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCore::isValidDate()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidDate(text), valid);
    // Both functions have to agree on every row, so a caller may check with one and convert with
    // the other. For valid rows the printed date must also lead back to the trimmed input.
    QCOMPARE(ParseDateText(text).isValid(), valid);
    if (valid)
        QCOMPARE(DateText(ParseDateText(text)), text.trimmed());
}

// ---------------------------------------------------------------- dates, quoting

void TestCore::dateTexts_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("dateTime");
    QTest::addColumn<QString>("stamp");

    const QDate day(2024, 3, 5);
    // At exactly midnight the first text drops the time, while the stamp keeps it as 00_00_00 and
    // so has the same length for each valid moment. One second later both show a time.
    QTest::newRow("midnight gives the date alone") << QDateTime(day, QTime(0, 0)) << "2024-03-05"
                                                   << "2024-03-05 00_00_00";
    QTest::newRow("one second after midnight")
        << QDateTime(day, QTime(0, 0, 1)) << "2024-03-05 00:00:01"
        << "2024-03-05 00_00_01";
    QTest::newRow("padded") << QDateTime(day, QTime(8, 5, 9)) << "2024-03-05 08:05:09"
                            << "2024-03-05 08_05_09";
    QTest::newRow("end of day") << QDateTime(day, QTime(23, 59, 59)) << "2024-03-05 23:59:59"
                                << "2024-03-05 23_59_59";
    // An invalid moment gives two empty texts, so a caller that builds a name from the stamp has
    // to expect an empty one.
    QTest::newRow("invalid") << QDateTime() << ""
                             << "";
}

void TestCore::dateTexts()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, dateTime);
    QFETCH(QString, stamp);
    QCOMPARE(DateTimeText(moment), dateTime);
    QCOMPARE(BackupStampText(moment), stamp);
}

void TestCore::dateTextsIgnoreLocale()
{
    // Texts go into SQL and document codes: a locale with other digits or order must not leak in.
    const QLocale saved;
    // Egyptian Arabic formats numbers with its own digits, so a date text that followed the
    // default locale would differ visibly from the expected one.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDate day(2024, 3, 5);
    const QString date = DateText(day);
    const QString time = TimeText(QTime(8, 5, 9));
    const QString compact = CompactDateText(day);
    // The default locale is put back before the first comparison, because a failing QCOMPARE
    // leaves the function at once and would pass the Arabic locale on to the tests that follow.
    QLocale::setDefault(saved);

    QCOMPARE(date, QStringLiteral("2024-03-05"));
    QCOMPARE(time, QStringLiteral("08:05:09"));
    QCOMPARE(compact, QStringLiteral("20240305"));
    QCOMPARE(CompactDateText(QDate()), QString());
}

void TestCore::quotedStr_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "abc"
                           << "'abc'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("inner quote") << "O'Brien"
                                 << "'O''Brien'";
    // The four inner quotes are doubled to eight and two enclose the whole, so the database reads
    // one text value and the OR stays part of it.
    QTest::newRow("injection attempt") << "x' OR '1'='1"
                                       << "'x'' OR ''1''=''1'";
    // Two quotes become four, and the enclosing pair makes six.
    QTest::newRow("only quotes") << "''"
                                 << "''''''";
    QTest::newRow("chinese") << "张'三"
                             << "'张''三'";
}

void TestCore::quotedStr()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(QuotedStr(value), expected);
}

// ---------------------------------------------------------------- passwords

void TestCore::passwordHashRoundTrip()
{
    const QString password = QStringLiteral("secret密码");
    const QString first = PasswordHash::hash(password);
    QVERIFY(PasswordHash::isHash(first));
    // The stored text must not show the password, not even as a part of it.
    QVERIFY(!first.contains(password));
    QVERIFY(PasswordHash::verify(first, password));
    // One missing character, another case and a null text must each be refused, so the comparison
    // covers the whole password, including its characters outside ASCII.
    QVERIFY(!PasswordHash::verify(first, QStringLiteral("secret密")));
    QVERIFY(!PasswordHash::verify(first, QStringLiteral("Secret密码")));
    QVERIFY(!PasswordHash::verify(first, QString()));

    // Salted: equal passwords give different hashes, each verifying.
    const QString second = PasswordHash::hash(password);
    QVERIFY(second != first);
    QVERIFY(PasswordHash::verify(second, password));

    // An empty password gets a real hash too, and a single blank does not match it, which shows
    // that the password is not trimmed.
    const QString empty = PasswordHash::hash(QString());
    QVERIFY(PasswordHash::verify(empty, QString()));
    QVERIFY(!PasswordHash::verify(empty, QStringLiteral(" ")));
}

void TestCore::passwordVerifyPlainValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");

    // A stored value that is no hash is compared as plain text, exactly and with regard to case
    // and blanks. An empty stored value therefore matches an empty password and nothing else.
    QTest::newRow("empty stored, empty password") << ""
                                                  << "" << true;
    QTest::newRow("empty stored, any password") << ""
                                                << "x" << false;
    QTest::newRow("plain text equal") << "abc"
                                      << "abc" << true;
    QTest::newRow("plain text other case") << "abc"
                                           << "ABC" << false;
    QTest::newRow("plain text with blank") << "abc"
                                           << "abc " << false;
    QTest::newRow("plain text, empty password") << "abc"
                                                << "" << false;
    // The stored value begins like a hash but cannot be read as one. Falling back to the plain
    // comparison would accept it here, since the entered text is identical; it has to be refused.
    QTest::newRow("damaged hash") << "$argon2id$v=19$broken"
                                  << "$argon2id$v=19$broken" << false;
}

void TestCore::passwordVerifyPlainValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QCOMPARE(PasswordHash::verify(stored, password), accepted);
}

namespace {
// Data that compresses about as a database does: repeated records with varying numbers and
// stretches of noise.
QByteArray databaseLike(qsizetype size, quint32 seed)
{
    // The same size and seed give the same bytes in each run, so a failure can be repeated. The
    // unsigned arithmetic wraps at 2^32 by definition, which the generator depends on.
    QByteArray data;
    data.reserve(size);
    quint32 x = seed;
    while (data.size() < size) {
        x = x * 1103515245u + 12345u;
        // Roughly one turn in seven adds 64 bytes of noise, the others add a text record. The
        // noise uses the top byte, because the low bits of such a generator repeat after a short
        // period.
        if (x % 7 == 0) {
            for (int i = 0; i < 64; ++i) {
                x = x * 1103515245u + 12345u;
                data.append(char(x >> 24));
            }
        } else {
            data.append(QStringLiteral("XS.20240305-%1 商品%2 个 12.50|")
                            .arg(x % 100000)
                            .arg(x % 977)
                            .toUtf8());
        }
    }
    // The last piece usually runs past the requested size and is cut, possibly in the middle of a
    // UTF-8 character. That does no harm, as the data is handled as plain bytes.
    data.truncate(size);
    return data;
}
} // namespace

void TestCore::packFileRoundTrip_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("noise");
    // Around the block of 1 MiB and the round of 16 blocks that the packer works in; noise makes
    // the compressor store blocks as they are, which ends them on other bit positions.
    const qsizetype block = 1024 * 1024;
    // The smallest input in the table, far below a single block.
    QTest::newRow("one byte") << qsizetype(1) << false;
    QTest::newRow("one block") << block << false;
    QTest::newRow("one block and a byte") << block + 1 << false;
    // This is 17,829,792 bytes: a full round of 16 blocks, then a second round with one whole
    // block and 4000 bytes, so both a change of round and a short last block occur.
    QTest::newRow("a round and a bit") << 17 * block + 4000 << false;
    QTest::newRow("noise, three blocks and a bit") << 3 * block + 5 << true;
}

// The packed file is what the in-memory unpacker and zlib read; the streaming unpacker reads it
// and also what the in-memory packer wrote (backups made before).
void TestCore::packFileRoundTrip()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, noise);
    QTemporaryDir dir;
    // The size doubles as the seed, so each row gets its own sequence of data.
    QByteArray data = databaseLike(size, quint32(size));
    if (noise) {
        // Overwrites every byte, so that none of the repeated records is left for the compressor
        // to find.
        quint32 x = 99;
        for (char &c : data) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 23);
        }
    }
    writeAll(dir.filePath("a.FDB"), data);
    QVERIFY(PackFile(dir.filePath("a.FDB"), dir.filePath("a.fbz")));

    QByteArray packed = readAll(dir.filePath("a.fbz"));
    // A packed file starts with the original size as four little-endian bytes, and the compressed
    // stream follows. The size field has 32 bits, which limits what it can express.
    QCOMPARE(qFromLittleEndian<quint32>(packed.constData()), quint32(size));
    // These two bytes are the zlib stream header for the highest compression level, so a change of
    // level in the packer shows up here.
    QCOMPARE(packed.mid(4, 2), QByteArray("\x78\xDA"));
    QByteArray direct(size, Qt::Uninitialized);
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, which
    // is why it is compared with the size afterwards.
    uLongf directLen = uLongf(size);
    QCOMPARE(uncompress(reinterpret_cast<Bytef *>(direct.data()), &directLen,
                        reinterpret_cast<const Bytef *>(packed.constData() + 4),
                        uLong(packed.size() - 4)),
             Z_OK);
    QCOMPARE(qsizetype(directLen), size);
    QVERIFY(direct == data);
    // Works in place: the packed bytes are replaced by the unpacked ones, so packed no longer
    // holds the file's contents after this line.
    QVERIFY(UnpackStream(packed));
    QVERIFY(packed == data);

    QVERIFY(UnpackFile(dir.filePath("a.fbz"), dir.filePath("b.FDB")));
    QVERIFY(readAll(dir.filePath("b.FDB")) == data);
    // PackStream also overwrites its argument, so it gets a copy and data stays usable for the
    // last comparison.
    QByteArray old = data;
    QVERIFY(PackStream(old));
    writeAll(dir.filePath("old.fbz"), old);
    QVERIFY(UnpackFile(dir.filePath("old.fbz"), dir.filePath("c.FDB")));
    QVERIFY(readAll(dir.filePath("c.FDB")) == data);
}

void TestCore::unpackFileRefusesDamage_data()
{
    QByteArray good = databaseLike(300000, 7);
    QVERIFY(PackStream(good));
    // The copies share their bytes until one is written to; the non-const access below detaches
    // them, so good itself remains intact for the other rows.
    QByteArray longer = good;
    // The header now promises 300001 bytes while the stream yields 300000. The stream itself is in
    // order, so just the comparison of the two lengths can reveal this.
    qToLittleEndian<quint32>(300001, longer.data());
    QByteArray flipped = good;
    // Inverts a single bit in the middle of the stream. Such damage may still decompress to
    // something of a plausible length, and then the checksum of the zlib format is what gives it
    // away.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    QTest::addColumn<QByteArray>("content");
    // Cuts off the closing checksum of four bytes and the last six bytes before it.
    QTest::newRow("truncated") << good.left(good.size() - 10);
    QTest::newRow("trailing bytes") << good + QByteArray("x");
    QTest::newRow("length too large") << longer;
    QTest::newRow("damaged inside") << flipped;
    QTest::newRow("header only") << good.left(4);
    // Read as a size, the first four letters give 1,766,609,235, so the unpacker must not rely on
    // that number before it has looked at the stream.
    QTest::newRow("not packed") << QByteArray("SQLite format 3 and more text");
}

// A damaged backup is refused and leaves nothing under the target's name, nor an old file
// replaced.
void TestCore::unpackFileRefusesDamage()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    writeAll(dir.filePath("x.fbz"), content);
    writeAll(dir.filePath("kept.FDB"), "old");
    // Tried once with a free target name and once with an existing file, since the two can fail in
    // different ways: by leaving something behind or by destroying what was there.
    QVERIFY(!UnpackFile(dir.filePath("x.fbz"), dir.filePath("new.FDB")));
    QVERIFY(!UnpackFile(dir.filePath("x.fbz"), dir.filePath("kept.FDB")));
    // Hidden files are listed as well, because a temporary file whose name starts with a dot would
    // otherwise stay unnoticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"kept.FDB", "x.fbz"}));
    QCOMPARE(readAll(dir.filePath("kept.FDB")), QByteArray("old"));
}

// Progress rises to the whole size; cancelling in the middle leaves no file behind, and an
// existing file of that name as it was.
void TestCore::packFileProgressAndCancel()
{
    QTemporaryDir dir;
    // Two full rounds of 16 MiB and 17 bytes, 33,554,449 in all, so the work takes three rounds
    // and can be interrupted between them.
    const qsizetype size = 2 * 16 * 1024 * 1024 + 17;
    writeAll(dir.filePath("a.FDB"), databaseLike(size, 3));
    QList<qint64> seen;
    // The callback decides whether the work goes on. A wrong total or a step backwards returns
    // false, which cancels the packing, makes PackFile return false and so fails the surrounding
    // check.
    QVERIFY(PackFile(dir.filePath("a.FDB"), dir.filePath("a.fbz"), [&](qint64 done, qint64 total) {
        if (total != size || (!seen.isEmpty() && done < seen.last()))
            return false;
        seen << done;
        return true;
    }));
    // At least the start and one report for each of the three rounds. The first report comes with
    // 0, before anything is done, and the last equals the whole size.
    QVERIFY(seen.size() >= 4);
    QCOMPARE(seen.first(), qint64(0));
    QCOMPARE(seen.last(), qint64(size));

    // The list is used again for unpacking, so the values from packing have to go first.
    seen.clear();
    QVERIFY(UnpackFile(dir.filePath("a.fbz"), dir.filePath("b.FDB"), [&](qint64 done, qint64) {
        seen << done;
        return true;
    }));
    QCOMPARE(seen.last(), qint64(size));

    writeAll(dir.filePath("c.fbz"), "old");
    int calls = 0;
    // The first call lets the work continue and the second stops it, so the cancellation comes
    // after packing has begun.
    QVERIFY(!PackFile(dir.filePath("a.FDB"), dir.filePath("c.fbz"),
                      [&](qint64, qint64) { return ++calls < 2; }));
    // Cancels as soon as 16,777,224 bytes or more are reported, which is half of the size rounded
    // down.
    QVERIFY(!UnpackFile(dir.filePath("a.fbz"), dir.filePath("d.FDB"),
                        [&](qint64 done, qint64) { return done < size / 2; }));
    // There is no d.FDB and no temporary file in the list. QDir sorts by name without regard to
    // case, which puts a.fbz before a.FDB; the expected list has to follow that order.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"a.fbz", "a.FDB", "b.FDB", "c.fbz"}));
    QCOMPARE(readAll(dir.filePath("c.fbz")), QByteArray("old"));
}

namespace {
// Lets a test run under a umask of its own and puts the old one back however it ends.
struct UmaskScope
{
    // umask sets the new mask and returns the old one in the same call, so the initializer does
    // both. The mask belongs to the whole process, hence the need to restore it.
    explicit UmaskScope(mode_t mask) : saved(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved); }
    mode_t saved;
};

// Gives the permission bits without the file type, or -1 if the file cannot be examined, a value
// that no real mode can equal.
int modeOf(const QString &path)
{
    // The keyword struct is needed because a function of the same name hides the type.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

// A backup holds the whole books and the password hashes: it is never readable by others, not
// even while it is being written, whatever the umask, and also when it replaces an older file.
void TestCore::backupFilesAreOwnerOnly()
{
    // With a mask of 0 nothing is taken away from the rights a file is created with, so too
    // generous a mode in the code shows itself. Under a common mask of 022 a part of it would be
    // hidden.
    const UmaskScope permissive(0);
    QTemporaryDir dir;
    writeAll(dir.filePath("a.FDB"), databaseLike(2 * 16 * 1024 * 1024 + 17, 5));
    writeAll(dir.filePath("old.fbz"), "old");
    // The file to be replaced starts out readable by group and others, so the test notices if its
    // old rights are carried over to the new backup.
    QFile::setPermissions(dir.filePath("old.fbz"), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ReadGroup | QFile::ReadOther);
    QStringList modesWhileWriting;
    const bool packed =
        PackFile(dir.filePath("a.FDB"), dir.filePath("old.fbz"), [&](qint64, qint64) {
            // While packing runs, the data goes to a hidden file next to the target whose name
            // starts with the target's name. The pattern depends on this naming; if it changes,
            // the list stays empty and the check below fails.
            const QStringList partial =
                QDir(dir.path()).entryList({".old.fbz.*"}, QDir::Files | QDir::Hidden);
            // Modes are noted as octal text, so the expected one reads "600". They are collected
            // here and checked after PackFile has returned, because the check macros return
            // nothing and do not fit a callback that returns bool.
            for (const QString &name : partial)
                modesWhileWriting << QString::number(modeOf(dir.filePath(name)), 8);
            return true;
        });
    QVERIFY(packed);
    // Without this check the next one would also pass with an empty list, as 0 equals 0.
    QVERIFY(!modesWhileWriting.isEmpty());
    QCOMPARE(modesWhileWriting.filter("600").size(), modesWhileWriting.size());
    QCOMPARE(modeOf(dir.filePath("old.fbz")), 0600);
    QVERIFY(PackFile(dir.filePath("a.FDB"), dir.filePath("new.fbz")));
    QCOMPARE(modeOf(dir.filePath("new.fbz")), 0600);

    QVERIFY(WriteOwnerOnlyFile(dir.filePath("download.fbz"), "packed bytes"));
    QCOMPARE(modeOf(dir.filePath("download.fbz")), 0600);
    QCOMPARE(readAll(dir.filePath("download.fbz")), QByteArray("packed bytes"));
    QString error;
    // The folder does not exist, so the function has to return false and fill in a reason through
    // the optional pointer, without creating the folder.
    QVERIFY(!WriteOwnerOnlyFile(dir.filePath("no such folder/x.fbz"), "x", &error));
    QVERIFY(!error.isEmpty());
    // After three packed or written files and one failed attempt, no temporary file may be left
    // over, hidden ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"a.FDB", "download.fbz", "new.fbz", "old.fbz"}));
}

// Builds a main function with a QCoreApplication, so the tests run without a display. The moc file
// is included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
