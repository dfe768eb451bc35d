/*
 * Checks how Chinese text is turned into pinyin letters and whether the reading tables behind that
 * hold together. Table-driven cases send Unicode text, then raw GBK bytes, through PinyinInitials
 * with a set of flags and a limit of 255. The remaining cases cover truncation and then read
 * PinyinTables directly: a list of syllables numbered from 1, and an index that maps a two-byte
 * GBK code to such a number, with 0 for a code that has no reading.
 */
#include "PinyinInitials.h"
#include "PinyinTables.h"

#include <QStringDecoder>
#include <QtTest>

namespace {

const int Program = PinyinUnknownAsQuestionMark; // what every caller of the program passes
// Full and KeepAll are each passed alone, not combined with Program, so a row that uses them shows
// the effect of one flag at a time.
const int Full = PinyinFullSyllables;
const int KeepAll = PinyinKeepAllCharacters;

// The index is one flat array, row after row by lead byte: lead firstLead + 1 with trail
// firstTrail + 2 sits at element columns + 2. The bounds are not checked here, so both bytes must
// lie inside the table.
quint16 syllableAt(int lead, int trail)
{
    return PinyinTables::syllableIndex[(lead - PinyinTables::firstLead) * PinyinTables::columns +
                                       (trail - PinyinTables::firstTrail)];
}

// An entry begins with its length byte, so the size comes from entry[0] and not from a terminating
// zero. Callers count from 1, because 0 in the index means "no reading".
QByteArray syllableText(int number)
{
    const char *entry = PinyinTables::syllables[number];
    return QByteArray(entry + 1, entry[0]);
}

} // namespace

class TestPinyin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one named after it plus _data and runs it once per row, so
    // renaming one of a pair means renaming both.
    void initials_data();
    void initials();
    void gbkBytes_data();
    void gbkBytes();
    void maximumLength();
    void syllableList();
    void indexCoversEveryIdeograph();
};

void TestPinyin::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << Program << QString();
    QTest::newRow("ascii kept") << QStringLiteral("ABC123") << Program << QStringLiteral("ABC123");
    QTest::newRow("ascii upper-cased") << QStringLiteral("abc") << Program << QStringLiteral("ABC");
    QTest::newRow("punctuation and spaces vanish")
        << QStringLiteral("a-b c") << Program << QStringLiteral("ABC");
    // The numbers in the row names belong to the constants above: flag 4 is KeepAll, flag 2 is
    // Program.
    QTest::newRow("flag 4 keeps them")
        << QStringLiteral("a-b c") << KeepAll << QStringLiteral("A-B C");
    QTest::newRow("name") << QStringLiteral("张三") << Program << QStringLiteral("ZS");
    QTest::newRow("full syllables") << QStringLiteral("张三") << Full << QStringLiteral("ZHANGSAN");
    QTest::newRow("product name") << QStringLiteral("可口可乐 330ml") << Program
                                  << QStringLiteral("KKKL330ML");
    // One fixed reading per heteronym: the readings users have always searched by.
    QTest::newRow("fixed readings")
        << QStringLiteral("啊中国张长行重乐还厦都曾") << Full
        << QStringLiteral("AZHONGGUOZHANGZHANGHANGZHONGLEHUANSHADOUCENG");
    QTest::newRow("extension area character")
        << QStringLiteral("丂") << Full << QStringLiteral("KAO");
    QTest::newRow("kana unknown") << QStringLiteral("あ") << Program << QStringLiteral("?");
    QTest::newRow("kana dropped without flag 2") << QStringLiteral("あ") << 0 << QString();
    QTest::newRow("box drawing unknown") << QStringLiteral("┌─") << Program << QStringLiteral("??");
    // This comma turns into "?" although it is punctuation, whereas the full-width brackets
    // further down are treated like ASCII ones and vanish.
    QTest::newRow("ideographic comma unknown")
        << QStringLiteral("甲、乙") << Program << QStringLiteral("J?Y");
    QTest::newRow("full-width letters and digits")
        << QStringLiteral("ＡＢ１") << Program << QStringLiteral("AB1");
    QTest::newRow("full-width small letter keeps its case")
        << QStringLiteral("ａ") << Program << QStringLiteral("a");
    QTest::newRow("full-width punctuation dropped")
        << QStringLiteral("（甲）") << Program << QStringLiteral("J");
    QTest::newRow("full-width punctuation kept with flag 4")
        << QStringLiteral("（甲）") << KeepAll << QStringLiteral("(J)");
    // Numerals are written out in digits and simply joined: 1 and 10 give 110.
    QTest::newRow("circled") << QStringLiteral("①⑩") << Program << QStringLiteral("110");
    QTest::newRow("roman") << QStringLiteral("Ⅻ") << Program << QStringLiteral("12");
    QTest::newRow("small roman") << QStringLiteral("ⅹ") << Program << QStringLiteral("10");
    QTest::newRow("full stop and parenthesised")
        << QStringLiteral("⒛⑴") << Program << QStringLiteral("201");
    QTest::newRow("parenthesised ideographic")
        << QStringLiteral("㈩") << Program << QStringLiteral("10");
    // One Greek letter can give two Latin ones: A, TH, PS and O make ATHPSO.
    QTest::newRow("greek") << QStringLiteral("αθΨω") << Program << QStringLiteral("ATHPSO");
    // € is single byte 0x80 in GBK: an ordinary symbol, not a lead byte.
    QTest::newRow("euro") << QStringLiteral("€5") << Program << QStringLiteral("5");
    // Outside GBK the text carries a plain "?", dropped like any punctuation.
    QTest::newRow("outside gbk") << QStringLiteral("a😀b") << Program << QStringLiteral("AB");
    // A negative value is refused as a whole and gives an empty result, even though -1 has every
    // flag bit set.
    QTest::newRow("negative flags") << QStringLiteral("张三") << -1 << QString();
}

void TestPinyin::initials()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    // The limit of 255 is longer than any row's result, so truncation cannot blur these cases;
    // maximumLength() tests it separately.
    QCOMPARE(PinyinInitials(text, flags, 255), expected);
}

// Byte sequences a conversion from Unicode never produces, but a GBK text from elsewhere can hold.
void TestPinyin::gbkBytes_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lead byte at the end") << QByteArray("a\xD5") << Program << QStringLiteral("A");
    QTest::newRow("lead byte at the end kept with flag 4")
        << QByteArray("a\xD5") << KeepAll << QStringLiteral("A\u00D5");
    // The literal is split because a hex escape takes every hex digit that follows, so "\xD51"
    // would be read as one number. Only the lead byte is dropped; the "1" after it is still read
    // as a character of its own.
    QTest::newRow("lead byte before a low byte") << QByteArray("\xD5"
                                                               "1")
                                                 << Program << QStringLiteral("1");
    // Here the second byte is taken together with the lead byte, so the pair gives a single "?".
    QTest::newRow("trail byte 0x7F") << QByteArray("\xD5\x7F") << Program << QStringLiteral("?");
    QTest::newRow("lead byte 0xFF") << QByteArray("\xFF\xA1") << Program << QStringLiteral("?");
    QTest::newRow("trail byte 0xFF") << QByteArray("\xD5\xFF") << Program << QStringLiteral("?");
    QTest::newRow("user-defined area") << QByteArray("\xAA\xA1") << Program << QStringLiteral("?");
    QTest::newRow("row A2 below the numerals")
        << QByteArray("\xA2\xA0") << Program << QStringLiteral("?");
    QTest::newRow("row A2 gap is known and empty")
        << QByteArray("\xA2\xAB\xA2\xE3\xA2\xFE") << Program << QString();
    QTest::newRow("row A6 outside the letters")
        << QByteArray("\xA6\xB9\xA6\xE0") << Program << QStringLiteral("??");
    QTest::newRow("row A3 below 0x80") << QByteArray("\xA3\x41") << Program << QStringLiteral("?");
    // The explicit length 3 is needed, since QByteArray would otherwise stop at the zero byte and
    // hold only "a".
    QTest::newRow("embedded zero byte kept with flag 4")
        << QByteArray("a\0b", 3) << KeepAll << QStringLiteral("A") + QChar(0) + QStringLiteral("B");
}

void TestPinyin::gbkBytes()
{
    QFETCH(QByteArray, gbk);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    QCOMPARE(PinyinInitials(gbk, flags, 255), expected);
}

void TestPinyin::maximumLength()
{
    // The IMCODE column takes 255 characters; a long name must not overflow it.
    QCOMPARE(PinyinInitials(QString(300, QLatin1Char('a')), Program, 255),
             QString(255, QLatin1Char('A')));
    // A whole syllable is cut in its middle, and so is a numeral.
    QCOMPARE(PinyinInitials(QStringLiteral("张三"), Full, 3), QStringLiteral("ZHA"));
    QCOMPARE(PinyinInitials(QStringLiteral("甲⑩"), Program, 2), QStringLiteral("J1"));
    // A limit of 0 means no output, not "unlimited".
    QCOMPARE(PinyinInitials(QStringLiteral("张三"), Program, 0), QString());
}

void TestPinyin::syllableList()
{
    using namespace PinyinTables;
    QCOMPARE(syllableText(1), QByteArray("a"));
    // These syllables stand at the end of the list, outside its alphabetical part, and are
    // compared by position, so their order here matters.
    const QList<QByteArray> tail = {"ei", "m",  "n",  "dia", "cen", "nou",
                                    "jv", "qv", "xv", "lv",  "nv"};
    // The + 1 comes from numbering at 1: in a list of 400 syllables these 11 would begin at number
    // 390.
    const int tailStart = syllableCount - int(tail.size()) + 1;
    for (int k = 1; k <= syllableCount; ++k) {
        const QByteArray text = syllableText(k);
        QVERIFY2(text.size() >= 1 && text.size() <= 6, text.constData());
        for (const char letter : text)
            QVERIFY2(letter >= 'a' && letter <= 'z', text.constData());
        // Strictly smaller also rules out duplicates in the sorted part. The test k > 1 keeps
        // entry 0 from being compared.
        if (k < tailStart && k > 1)
            QVERIFY2(syllableText(k - 1) < text, text.constData());
        if (k >= tailStart)
            QCOMPARE(text, tail.at(k - tailStart));
    }
    // Numbers are unsigned, so the upper bound is enough to keep a lookup by index value inside
    // the syllable list.
    for (const quint16 number : syllableIndex)
        QVERIFY(number <= syllableCount);
}

// The converter the program uses and the reading data must agree on which code is which
// character: every ideograph the converter finds in a GBK code has a reading there.
void TestPinyin::indexCoversEveryIdeograph()
{
    using namespace PinyinTables;
    // Unihan records no Mandarin reading for these (Japanese-made characters and compatibility
    // ideographs); they stay unknown.
    const QString withoutReading = QStringLiteral("桛烪瓼﨎﨏﨑﨓﨔﨟﨡﨣﨤﨧﨨﨩");
    // Collected in order of code, so the expected string must list its characters in that order
    // too. Comparing once at the end shows all the gaps together instead of stopping at the first.
    QString missing;
    int ideographs = 0;
    for (int lead = firstLead; lead < firstLead + rows; ++lead) {
        for (int trail = firstTrail; trail < firstTrail + columns; ++trail) {
            const bool symbolRow = lead >= 0xA1 && lead <= 0xA9;
            if (symbolRow || trail == 0x7F) {
                QVERIFY(syllableAt(lead, trail) == 0);
                continue;
            }
            // A new decoder for each code keeps the state left by an incomplete or invalid pair
            // from affecting the next one.
            QStringDecoder fromGbk("GBK");
            const char code[] = {char(lead), char(trail)};
            const QString text = fromGbk.decode(QByteArrayView(code, 2));
            // Codes that convert to several units or to something other than a Han character need
            // no reading and are passed over.
            if (text.size() != 1 || text.at(0).script() != QChar::Script_Han)
                continue;
            ++ideographs;
            if (syllableAt(lead, trail) == 0)
                missing += text;
        }
    }
    QCOMPARE(missing, withoutReading);
    // A floor on how many ideographs were met, so the comparison above cannot rest on a converter
    // that knows only part of GBK.
    QVERIFY2(ideographs > 20900, QByteArray::number(ideographs).constData());
    // Every character of GB2312, the part of GBK in daily use, reads (D7FA-D7FE are empty).
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            QVERIFY((syllableAt(lead, trail) != 0) == !(lead == 0xD7 && trail >= 0xFA));
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
