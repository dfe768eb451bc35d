#pragma once

#include <QByteArray>
#include <QString>

// Pinyin initials of a name (拼音简码), stored with every product, customer and employee and
// searched by the pickers: 张三 gives ZS, "ABC 中国" gives ABCZG.
//
// Each Chinese character gives the first letter of its one fixed reading (a heteronym always
// reads the same way: 行 hang, 长 zhang); ASCII letters and digits are kept upper-cased, other
// single bytes are dropped; full-width ASCII letters and digits are kept in their own case; the
// numerals of GBK row 0xA2 (①, ⑴, ⒈, ㈠, ⅰ, Ⅻ) give their number in digits; Greek letters give
// their transliteration (α A, θ TH); any other double-byte character is unknown (kana, box
// drawing, 、) and gives nothing or "?". The result is cut to maxLength characters; negative
// flags give an empty text.
enum PinyinInitialsFlag : int
{
    // The whole syllable in upper case (ZHANGSAN) instead of its first letter.
    PinyinFullSyllables = 1,
    // An unknown double-byte character gives "?" instead of nothing.
    PinyinUnknownAsQuestionMark = 2,
    // Every single byte (upper-cased) and every full-width ASCII character is kept, not only
    // letters and digits.
    PinyinKeepAllCharacters = 4,
};

// The program calls it with PinyinUnknownAsQuestionMark and a maximum length of 255.
QString PinyinInitials(const QString &text, int flags, int maxLength);

// The same on text already in the GBK code page. A lead byte without a trail byte (at the end, or
// before a byte below 0x40) counts as a single byte; a kept single byte above 0x7F stands for the
// character of that code.
QString PinyinInitials(const QByteArray &gbk, int flags, int maxLength);
