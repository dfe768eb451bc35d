#include "PinyinInitials.h"

#include "PinyinTables.h"

#include <QStringEncoder>
#include <QVarLengthArray>

namespace {

// Row 0xA2 of GBK, by trail byte 0xA1 to 0xFE: small Roman numerals, numbers with a full stop,
// parenthesised numbers, circled numbers, parenthesised ideographic numbers, Roman numerals.
// Codes without a numeral give nothing (they are known, not "?").
// clang-format off
const char *const RowA2Numerals[0xFE - 0xA1 + 1] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                  // A1-AA ⅰ to ⅹ
    "", "", "", "", "", "",                                             // AB-B0
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                  // B1-BA ⒈ to ⒑
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",         // BB-C4 ⒒ to ⒛
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                  // C5-CE ⑴ to ⑽
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",         // CF-D8 ⑾ to ⒇
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                  // D9-E2 ① to ⑩
    "", "",                                                             // E3-E4
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                  // E5-EE ㈠ to ㈩
    "", "",                                                             // EF-F0
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",      // F1-FC Ⅰ to Ⅻ
    "", "",                                                             // FD-FE
};
// clang-format on

// Row 0xA6 of GBK: the 24 Greek letters in alphabet order, capitals at A1-B8, small letters at
// C1-D8, both transliterated in upper case.
const char *const GreekLetters[24] = {"A", "B", "G", "D", "E",  "Z",  "E",  "TH",
                                      "I", "K", "L", "M", "N",  "X",  "O",  "P",
                                      "R", "S", "T", "U", "PH", "KH", "PS", "O"};

bool isAsciiLetterOrDigit(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

uchar asciiUpper(uchar c)
{
    return (c >= 'a' && c <= 'z') ? uchar(c - 'a' + 'A') : c;
}

// Pieces are ASCII, and a kept byte above 0x7F stands for the character of that code: Latin-1.
using Latin1Buffer = QVarLengthArray<char, 256>;

void appendText(Latin1Buffer &result, const char *text)
{
    while (*text)
        result.append(*text++);
}

// Appends the piece of the double-byte character c n; false when the character is unknown.
bool appendDoubleByte(Latin1Buffer &result, uchar c, uchar n, bool fullSyllables, bool keepAll)
{
    // 0xFF is neither a lead nor a trail byte of GBK.
    if (c == 0xFF || n == 0xFF)
        return false;
    if (c == 0xA2) {
        if (n < 0xA1)
            return false;
        appendText(result, RowA2Numerals[n - 0xA1]);
        return true;
    }
    if (c == 0xA3) {
        // Full-width ASCII: A3 C1 is Ａ, A3 E1 is ａ. Trail bytes below 0x80 have no ASCII
        // counterpart.
        if (n < 0x80)
            return false;
        const uchar ascii = uchar(n - 0x80);
        if (keepAll || isAsciiLetterOrDigit(ascii))
            result.append(char(ascii));
        return true;
    }
    if (c == 0xA6) {
        if (n >= 0xA1 && n <= 0xB8)
            appendText(result, GreekLetters[n - 0xA1]);
        else if (n >= 0xC1 && n <= 0xD8)
            appendText(result, GreekLetters[n - 0xC1]);
        else
            return false;
        return true;
    }
    const quint16 syllable =
        PinyinTables::syllableIndex[(c - PinyinTables::firstLead) * PinyinTables::columns +
                                    (n - PinyinTables::firstTrail)];
    if (syllable == 0)
        return false;
    const char *entry = PinyinTables::syllables[syllable];
    const int letters = fullSyllables ? entry[0] : 1;
    for (int k = 1; k <= letters; ++k)
        result.append(char(asciiUpper(uchar(entry[k]))));
    return true;
}

} // namespace

QString PinyinInitials(const QString &text, int flags, int maxLength)
{
    // Opening a converter costs more than converting a name: one per thread, kept. Characters
    // outside GBK become a single-byte "?", which is dropped like any punctuation.
    thread_local QStringEncoder toGbk("GBK", QStringConverter::Flag::Stateless);
    const QByteArray gbk = toGbk.encode(text);
    return PinyinInitials(gbk, flags, maxLength);
}

QString PinyinInitials(const QByteArray &gbk, int flags, int maxLength)
{
    if (flags < 0 || maxLength <= 0)
        return {};
    const bool fullSyllables = flags & PinyinFullSyllables;
    const bool markUnknown = flags & PinyinUnknownAsQuestionMark;
    const bool keepAll = flags & PinyinKeepAllCharacters;

    const auto *bytes = reinterpret_cast<const uchar *>(gbk.constData());
    const qsizetype size = gbk.size();
    Latin1Buffer result;
    qsizetype i = 0;
    while (i < size && result.size() < maxLength) {
        const uchar c = bytes[i];
        const uchar n = i + 1 < size ? bytes[i + 1] : 0;
        if (c < 0x81 || n < 0x40) {
            if (keepAll || isAsciiLetterOrDigit(c))
                result.append(char(asciiUpper(c)));
            ++i;
        } else {
            if (!appendDoubleByte(result, c, n, fullSyllables, keepAll) && markUnknown)
                result.append('?');
            i += 2;
        }
    }
    return QString::fromLatin1(result.constData(), qMin<qsizetype>(result.size(), maxLength));
}
