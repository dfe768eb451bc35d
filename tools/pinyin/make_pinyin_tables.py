#!/usr/bin/env python3
"""Generates the constant pinyin tables of src/core (PinyinTables.h and PinyinTables.cpp).

The tables give every Chinese character of the GBK code page one toneless Mandarin syllable:
- a syllable list: entry 0 unused, then the syllables in alphabetical order, then a tail of
  further syllables (ei, m, n, dia, cen, nou, jv, qv, xv, lv, nv) kept apart as in the
  program's own table; each entry is a length byte and six letter bytes, "v" standing for u-umlaut;
- an index of 126 rows (lead bytes 0x81 to 0xFE) by 191 columns (trail bytes 0x40 to 0xFE) of
  syllable numbers, 0 where a code has no reading. The symbol rows 0xA1 to 0xA9 carry none.

Source of the readings: the first kMandarin value of Unicode's Unihan_Readings.txt (the reading
customary in the mainland), for a compatibility ideograph that of the character it stands for,
then kHanyuPinyin, kXHC1983 or kTGHZ2013 where kMandarin is missing, and last the short
OVERRIDES list below, which wins over everything else.

Rerun after changing this script or to take a newer Unihan (Debian package unicode-data):
    apt-get install unicode-data
    python3 tools/pinyin/make_pinyin_tables.py [/usr/share/unicode/Unihan_Readings.txt.bz2]
    clang-format -i src/core/PinyinTables.h src/core/PinyinTables.cpp   (changes nothing)
and commit the two generated files: the build itself never needs the Unihan data.
Python 3 standard library only.
"""

import bz2
import collections
import os
import sys
import unicodedata

DEFAULT_SOURCE = "/usr/share/unicode/Unihan_Readings.txt.bz2"
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "core")

# Where the program's table fixes a heteronym to another reading than Unihan's customary one,
# and a few unit characters (read as the first syllable of their two-syllable reading) that
# Unihan gives no Mandarin for.
OVERRIDES = {
    "行": "hang",  # Unihan: xing; the program's table reads it as in 银行
    "还": "huan",  # Unihan: hai; the program's table reads it as in 还款
    "兙": "shi",  # 十克
    "兡": "bai",  # 百克
    "嗧": "jia",  # 加仑
    "瓧": "shi",  # 十瓦
    "瓰": "fen",  # 分瓦
    "瓱": "hao",  # 毫瓦
    "甅": "li",  # 厘瓦
}

# Fixed readings every generated table must keep; the generator stops when one does not hold.
TELLING = {
    "啊": "a", "中": "zhong", "国": "guo", "张": "zhang", "长": "zhang", "行": "hang",
    "重": "zhong", "乐": "le", "还": "huan", "厦": "sha", "都": "dou", "曾": "ceng",
}

TAIL = ["ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv"]

FIRST_LEAD, LAST_LEAD = 0x81, 0xFE
FIRST_TRAIL, LAST_TRAIL = 0x40, 0xFE
ROWS = LAST_LEAD - FIRST_LEAD + 1
COLUMNS = LAST_TRAIL - FIRST_TRAIL + 1
SYMBOL_ROWS = range(0xA1, 0xAA)


def toneless(reading):
    """'zhōng' -> 'zhong', 'lǜ' -> 'lv', 'ḿ' -> 'm'."""
    decomposed = unicodedata.normalize("NFD", reading.strip().lower())
    decomposed = decomposed.replace("u\u0308", "v")
    plain = "".join(ch for ch in decomposed if not unicodedata.combining(ch))
    if not plain.isascii() or not plain.isalpha() or not 1 <= len(plain) <= 6:
        raise ValueError(f"unexpected reading {reading!r}")
    return plain


def load_readings(path):
    fields = collections.defaultdict(dict)
    with bz2.open(path, "rt", encoding="utf-8") as source:
        for line in source:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t")
            fields[int(code[2:], 16)][field] = value
    return fields


def first_reading(values):
    """The first reading of a Unihan readings field, or None."""
    if not values:
        return None
    first = values.split()[0]
    if ":" in first:  # kHanyuPinyin "10019.020:tiàn,tián", kXHC1983 "0001.010:ā"
        first = first.split(":", 1)[1]
    return toneless(first.split(",")[0])


def reading_of(char, fields):
    if char in OVERRIDES:
        return OVERRIDES[char]
    for candidate in (char, unicodedata.normalize("NFC", char)):
        entry = fields.get(ord(candidate), {})
        for field in ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013"):
            reading = first_reading(entry.get(field))
            if reading:
                return reading
    return None


def gbk_char(lead, trail):
    try:
        text = bytes([lead, trail]).decode("gbk")
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def build(fields):
    readings = {}  # (lead, trail) -> syllable
    missing = []
    for lead in range(FIRST_LEAD, LAST_LEAD + 1):
        if lead in SYMBOL_ROWS:
            continue
        for trail in range(FIRST_TRAIL, LAST_TRAIL + 1):
            char = gbk_char(lead, trail)
            if char is None or not unicodedata.name(char, "").startswith("CJK"):
                continue
            reading = reading_of(char, fields)
            if reading:
                readings[(lead, trail)] = reading
            else:
                missing.append(f"{lead:02X}{trail:02X} {char} U+{ord(char):04X}")

    main = sorted(set(readings.values()) - set(TAIL))
    syllables = [""] + main + TAIL
    number = {syllable: i for i, syllable in enumerate(syllables) if syllable}
    index = [0] * (ROWS * COLUMNS)
    for (lead, trail), reading in readings.items():
        index[(lead - FIRST_LEAD) * COLUMNS + (trail - FIRST_TRAIL)] = number[reading]

    for char, expected in TELLING.items():
        lead, trail = char.encode("gbk")
        got = syllables[index[(lead - FIRST_LEAD) * COLUMNS + (trail - FIRST_TRAIL)]]
        if got != expected:
            sys.exit(f"{char}: reading {got!r}, the program's table wants {expected!r}")
    return syllables, index, missing


def write_header(path, syllable_count):
    with open(path, "w", encoding="utf-8") as out:
        out.write(f"""// Generated by tools/pinyin/make_pinyin_tables.py from Unihan readings; do not edit.
#pragma once

#include <QtGlobal>

namespace PinyinTables {{

// Syllables 1 to syllableCount (entry 0 is never referred to): a length byte, then up to six
// lower-case letters ("v" for u-umlaut); alphabetical, then the tail ei, m, n, dia, cen, nou, jv,
// qv, xv, lv, nv.
constexpr int syllableCount = {syllable_count};
extern const char syllables[syllableCount + 1][7];

// One row per GBK lead byte 0x81 to 0xFE, one column per trail byte 0x40 to 0xFE: the syllable
// number of the character, 0 for none (the symbol rows 0xA1 to 0xA9, the trail byte 0x7F, the
// user-defined areas).
constexpr int firstLead = 0x81;
constexpr int firstTrail = 0x40;
constexpr int rows = 126;
constexpr int columns = 191;
extern const quint16 syllableIndex[rows * columns];

}} // namespace PinyinTables
""")


def write_source(path, syllables, index):
    lines = [
        "// Generated by tools/pinyin/make_pinyin_tables.py from Unihan readings; do not edit.",
        '#include "PinyinTables.h"',
        "",
        "// clang-format off",
        "namespace PinyinTables {",
        "",
        "const char syllables[syllableCount + 1][7] = {",
    ]
    entries = []
    for syllable in syllables:
        letters = "".join(f", '{ch}'" for ch in syllable)
        entries.append(f"{{{len(syllable)}{letters}}},")
    for start in range(0, len(entries), 3):
        lines.append("    " + " ".join(entries[start:start + 3]))
    lines += ["};", "", "const quint16 syllableIndex[rows * columns] = {"]
    for row in range(ROWS):
        lines.append(f"    // lead byte 0x{FIRST_LEAD + row:02X}")
        values = index[row * COLUMNS:(row + 1) * COLUMNS]
        for start in range(0, COLUMNS, 16):
            lines.append("    " + " ".join(f"{v}," for v in values[start:start + 16]))
    lines += ["};", "", "} // namespace PinyinTables", "// clang-format on", ""]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SOURCE
    syllables, index, missing = build(load_readings(source))
    write_header(os.path.join(OUT_DIR, "PinyinTables.h"), len(syllables) - 1)
    write_source(os.path.join(OUT_DIR, "PinyinTables.cpp"), syllables, index)
    used = sum(1 for v in index if v)
    print(f"{len(syllables) - 1} syllables, {used} of {len(index)} codes with a reading")
    if missing:
        print(f"{len(missing)} GBK ideographs without any Mandarin reading in Unihan:")
        for line in missing:
            print("   ", line)


if __name__ == "__main__":
    main()
