/*
 * Walks the records of a workbook's globals, decodes the shared string table found there into
 * UTF-8, and can build a copy of the stream whose table holds only numbers. `read` goes first: it
 * notes where the table, the EXTSST records and the end of the globals lie, then has `parseTable`
 * decode the strings through TableReader, which hides the borders between records. `indexedStream`
 * works from those noted positions, so it must be given the very stream that `read` was given.
 * `text` turns a number found in a cell of that copy back into the decoded string.
 */
#include "XlsSharedStrings.h"

#include <cstring>

namespace {

const std::uint16_t RecordBof = 0x0809;
const std::uint16_t RecordEof = 0x000A;
const std::uint16_t RecordBoundSheet = 0x0085;
const std::uint16_t RecordFilePass = 0x002F;
const std::uint16_t RecordSst = 0x00FC;
const std::uint16_t RecordExtSst = 0x00FF;
const std::uint16_t RecordContinue = 0x003C;
const std::uint16_t Biff8 = 0x0600;
// The longest body a BIFF8 record may have, not counting its four header bytes.
const std::size_t MaxRecordData = 8224;

std::uint16_t get16(const char *at)
{
    // Each char goes through uint8_t because char may be signed: a byte of 0x80 or more would
    // otherwise spread ones over the high byte. The bytes 09 08 give 0x0809.
    return std::uint16_t(std::uint8_t(at[0]) | (std::uint8_t(at[1]) << 8));
}

std::uint32_t get32(const char *at)
{
    return std::uint32_t(get16(at)) | (std::uint32_t(get16(at + 2)) << 16);
}

void put16(std::string &out, std::uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

void put32(std::string &out, std::uint32_t value)
{
    put16(out, std::uint16_t(value & 0xFFFF));
    put16(out, std::uint16_t(value >> 16));
}

// The length of the sequence follows from the size of the code, six bits to each trailing byte:
// U+4E2D becomes E4 B8 AD.
void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8(const std::u16string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            appendUtf8(out, 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) +
                                (std::uint32_t(text[i + 1]) - 0xDC00));
            // The second half is used up; left in place it would come out once more as U+FFFD.
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

// The bodies of the SST record and its CONTINUE records, read as one table: plain bytes run
// on from one record into the next; characters start every record with an option byte.
class TableReader
{
public:
    explicit TableReader(std::vector<std::pair<const char *, std::size_t>> records)
        : m_records(std::move(records))
    {}

    // Copies `count` bytes, crossing as many record borders as needed; a null `out` only moves on.
    // False when the records run out first.
    bool bytes(std::size_t count, char *out)
    {
        while (count > 0) {
            if (!nextIfAtEnd())
                return false;
            const std::size_t take = count < left() ? count : left();
            if (out) {
                std::memcpy(out, here(), take);
                out += take;
            }
            m_at += take;
            count -= take;
        }
        return true;
    }

    // The count is 64-bit because it comes straight from the file's size fields; comparing it with
    // `left()` before narrowing keeps the cast lossless.
    bool skip(std::uint64_t count)
    {
        while (count > 0) {
            if (!nextIfAtEnd())
                return false;
            const std::size_t take = std::size_t(count < left() ? count : left());
            m_at += take;
            count -= take;
        }
        return true;
    }

    // `count` characters, 16-bit when `wide`; a piece that starts a new record takes its width
    // from that record's first byte.
    bool characters(std::size_t count, bool wide, std::u16string *out)
    {
        out->clear();
        out->reserve(count);
        while (count > 0) {
            // The option byte is looked for only while characters are still due. A string that
            // ends exactly with its record leaves the next record to begin with the following
            // string's header, which has no such byte, so `nextIfAtEnd` cannot serve here.
            if (m_at == m_records[m_record].second) {
                if (!nextRecord() || left() == 0)
                    return false;
                const std::uint8_t option = std::uint8_t(*here());
                // Only bit 0, the width, may be set; any other bit means the record does not carry
                // on the characters, and the table counts as damaged.
                if (option & 0xFE)
                    return false;
                wide = option & 1;
                ++m_at;
            }
            const std::size_t size = wide ? 2 : 1;
            std::size_t take = left() / size;
            if (take == 0)
                return false; // half a 16-bit character at the end of a record
            if (take > count)
                take = count;
            const char *data = here();
            for (std::size_t i = 0; i < take; ++i)
                out->push_back(wide ? char16_t(get16(data + 2 * i))
                                    : char16_t(std::uint8_t(data[i])));
            m_at += take * size;
            count -= take;
        }
        return true;
    }

private:
    std::size_t left() const { return m_records[m_record].second - m_at; }
    const char *here() const { return m_records[m_record].first + m_at; }
    bool nextRecord()
    {
        if (m_record + 1 >= m_records.size())
            return false;
        ++m_record;
        m_at = 0;
        return true;
    }
    // A loop, not a single step, since a CONTINUE record may have an empty body.
    bool nextIfAtEnd()
    {
        while (left() == 0) {
            if (!nextRecord())
                return false;
        }
        return true;
    }

    // Never empty when reading starts: `left` and `here` index it unchecked, and `parseTable`
    // always puts in at least the SST record.
    std::vector<std::pair<const char *, std::size_t>> m_records;
    std::size_t m_record = 0;
    std::size_t m_at = 0;
};

} // namespace

// Walks the globals record by record up to their EOF. The strings are complete only after
// Result::Read; a table that fails halfway keeps those decoded up to then.
XlsSharedStrings::Result XlsSharedStrings::read(const std::string &stream)
{
    m_strings.clear();
    m_dropped.clear();
    m_table = Span();
    m_globalsEnd = 0;

    const char *data = stream.data();
    const std::size_t size = stream.size();
    // The version sits at offset 4, behind the record header, so both the stream and the record's
    // own length must reach that far before it is read.
    if (size < 8 || get16(data) != RecordBof || get16(data + 2) < 2 || get16(data + 4) != Biff8)
        return Result::NoTable;
    bool table = false;
    std::size_t at = 0;
    for (;;) {
        // A stream cut short is Damaged once the table has been seen, but NoTable before that.
        if (at + 4 > size)
            return table ? Result::Damaged : Result::NoTable;
        const std::uint16_t type = get16(data + at);
        const std::size_t length = get16(data + at + 2);
        const std::size_t end = at + 4 + length;
        if (end > size)
            return table ? Result::Damaged : Result::NoTable;
        if (type == RecordFilePass)
            return Result::Encrypted;
        if (type == RecordSst) {
            if (table)
                return Result::Damaged;
            table = true;
            m_table.begin = at;
            m_table.end = end;
            // Takes in the CONTINUE records right behind the table. The condition makes sure only
            // that a header is there; the body of the last one may still reach past the stream,
            // hence the check that follows.
            while (m_table.end + 4 <= size && get16(data + m_table.end) == RecordContinue)
                m_table.end += 4 + get16(data + m_table.end + 2);
            if (m_table.end > size)
                return Result::Damaged;
            // The walk only moves forward, so the spans end up in ascending order without overlap,
            // as `indexedStream` needs.
            m_dropped.push_back(m_table);
            at = m_table.end;
            continue;
        }
        if (type == RecordExtSst)
            m_dropped.push_back({at, end});
        at = end;
        if (type == RecordEof)
            break;
    }
    m_globalsEnd = at;
    if (!table)
        return Result::NoTable;
    return parseTable(stream) ? Result::Read : Result::Damaged;
}

bool XlsSharedStrings::parseTable(const std::string &stream)
{
    std::vector<std::pair<const char *, std::size_t>> records;
    // The headers can be followed without bounds checks, as `read` has already found the whole
    // span to lie inside the stream.
    for (std::size_t at = m_table.begin; at < m_table.end; at += 4 + get16(&stream[at + 2]))
        records.emplace_back(&stream[at + 4], get16(&stream[at + 2]));
    TableReader in(std::move(records));
    char counts[8];
    if (!in.bytes(8, counts))
        return false;
    // The first four bytes count the references from cells and are not needed; the next four count
    // the strings stored.
    const std::uint32_t unique = get32(counts + 4);
    // Every string takes at least three bytes: no more can be in the table than that.
    const std::size_t bytes = m_table.end - m_table.begin;
    // Tested ahead of `reserve`, so that a false count cannot demand gigabytes: a span of 3,000
    // bytes admits 1,000 strings at most.
    if (unique > bytes / 3)
        return false;
    m_strings.reserve(unique);
    std::u16string text;
    for (std::uint32_t i = 0; i < unique; ++i) {
        char header[3];
        if (!in.bytes(3, header))
            return false;
        const std::uint16_t count = get16(header);
        const std::uint8_t flags = std::uint8_t(header[2]);
        std::uint16_t runs = 0;
        std::uint32_t phonetic = 0;
        // The two optional size fields stand before the characters, in this order, while the
        // blocks they measure come after them.
        if (flags & 0x08) {
            char field[2];
            if (!in.bytes(2, field))
                return false;
            runs = get16(field);
        }
        if (flags & 0x04) {
            char field[4];
            if (!in.bytes(4, field))
                return false;
            phonetic = get32(field);
        }
        // The order is that of the file: characters, formatting runs of four bytes each, phonetic
        // block. The last two are skipped, but must be passed to reach the next string's header.
        if (!in.characters(count, flags & 0x01, &text) || !in.skip(std::uint64_t(runs) * 4) ||
            !in.skip(phonetic))
            return false;
        m_strings.push_back(utf8(text));
    }
    return true;
}

std::string XlsSharedStrings::indexedStream(const std::string &stream) const
{
    // The replacement table: every string short and whole inside one record.
    std::string table;
    std::size_t recordStart = 0;
    // The length is written as 0 and filled in by `closeRecord`, so every record started must be
    // closed before the next one.
    const auto startRecord = [&](std::uint16_t type) {
        recordStart = table.size();
        put16(table, type);
        put16(table, 0);
    };
    const auto closeRecord = [&] {
        const std::size_t length = table.size() - recordStart - 4;
        table[recordStart + 2] = char(length & 0xFF);
        table[recordStart + 3] = char(length >> 8);
    };
    startRecord(RecordSst);
    put32(table, std::uint32_t(m_strings.size()));
    put32(table, std::uint32_t(m_strings.size()));
    for (std::size_t i = 0; i < m_strings.size(); ++i) {
        const std::string number = std::to_string(i);
        // A number that would not fit whole opens a CONTINUE record, which then begins with a
        // string header and needs no option byte. With 8 bytes of counts and 3 bytes before each
        // number, 0 to 1331 fill the SST record up to 8,222 bytes and 1332 starts the next.
        if (table.size() - recordStart - 4 + 3 + number.size() > MaxRecordData) {
            closeRecord();
            startRecord(RecordContinue);
        }
        put16(table, std::uint16_t(number.size()));
        table.push_back('\0');
        table += number;
    }
    closeRecord();

    std::string out;
    out.reserve(stream.size());
    std::vector<std::size_t> boundSheets;
    std::size_t at = 0;
    // Copies what lies between the dropped spans, noting on the way where each sheet's offset
    // field will stand in the copy.
    for (const Span &dropped : m_dropped) {
        for (std::size_t record = at; record < dropped.begin;
             record += 4 + get16(&stream[record + 2])) {
            // Measured before the stretch is appended: `out.size()` is where the stretch will
            // begin, and 4 steps over the record header to the offset.
            if (get16(&stream[record]) == RecordBoundSheet && get16(&stream[record + 2]) >= 4)
                boundSheets.push_back(out.size() + (record - at) + 4);
        }
        out.append(stream, at, dropped.begin - at);
        // Only the table is replaced. EXTSST records go without a substitute, since they point at
        // string positions inside the old table.
        if (dropped.begin == m_table.begin)
            out += table;
        at = dropped.end;
    }
    for (std::size_t record = at; record < m_globalsEnd; record += 4 + get16(&stream[record + 2])) {
        if (get16(&stream[record]) == RecordBoundSheet && get16(&stream[record + 2]) >= 4)
            boundSheets.push_back(out.size() + (record - at) + 4);
    }
    out.append(stream, at, m_globalsEnd - at);
    const std::size_t newGlobalsEnd = out.size();
    out.append(stream, m_globalsEnd, std::string::npos);

    // The sheets start where they started, moved by the change in the globals' size.
    for (std::size_t field : boundSheets) {
        const std::uint32_t offset = get32(&out[field]);
        // A sheet cannot start inside the globals, so such an offset is left as it was found.
        if (offset < m_globalsEnd)
            continue;
        // Worked out in 64 bits, subtracting first, so that nothing wraps: if the globals shrink
        // from 50,000 to 20,000 bytes, a sheet at 61,000 moves to 31,000.
        const std::uint64_t moved = std::uint64_t(offset) - m_globalsEnd + newGlobalsEnd;
        if (moved > 0xFFFFFFFFu)
            continue;
        std::string bytes;
        put32(bytes, std::uint32_t(moved));
        out.replace(field, 4, bytes);
    }
    return out;
}

// The pointer leads into `m_strings` and holds only until the next `read`.
const std::string *XlsSharedStrings::text(const char *number) const
{
    if (!number || !*number)
        return nullptr;
    std::size_t index = 0;
    for (const char *c = number; *c; ++c) {
        // Stopping once the index exceeds the table size also keeps the multiplication from
        // overflowing, however many digits follow.
        if (*c < '0' || *c > '9' || index > m_strings.size())
            return nullptr;
        index = index * 10 + std::size_t(*c - '0');
    }
    return index < m_strings.size() ? &m_strings[index] : nullptr;
}
