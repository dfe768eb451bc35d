/*
 * Builds and reads OLE2 compound files held whole in memory as byte strings. build() first works
 * out how many sectors the link tables need, then appends header, stream, directory, FAT and DIFAT
 * in the same order in which it numbered the sectors. readStream() goes the other way: header,
 * FAT, directory, matching entry, then the stream's own chain, with a detour through the mini
 * stream for sizes below the cutoff. Both rely on the rule that a table entry holds the number of
 * the next sector.
 */
#include "CompoundFileImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const int SectorSize = 512;
const int EntriesPerSector = SectorSize / 4;
const int HeaderDifatEntries = 109;
// Also written to the header as the mini stream cutoff. Because build() pads to this size,
// readStream() finds such streams through the regular FAT.
const std::size_t MinimumStreamSize = 4096;
const int DirectoryEntrySize = 128;

const std::uint32_t DifatSector = 0xFFFFFFFC;
const std::uint32_t FatSector = 0xFFFFFFFD;
const std::uint32_t EndOfChain = 0xFFFFFFFE;
const std::uint32_t FreeSector = 0xFFFFFFFF;
const std::uint32_t NoStream = 0xFFFFFFFF;
const std::uint32_t MaxRegularSector = 0xFFFFFFFA;

// Stores the low byte first, so 0x003E becomes 3E 00 on any host. The string must already reach
// past the offset, as nothing is grown here.
void put16(std::string &data, std::size_t offset, std::uint16_t value)
{
    data[offset] = char(value & 0xFF);
    data[offset + 1] = char(value >> 8);
}

void put32(std::string &data, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// Each char passes through uint8_t first; where char is signed, a byte such as 0xFE would
// otherwise be sign-extended and spoil the high bits.
std::uint16_t get16(const std::string &data, std::size_t offset)
{
    return std::uint16_t(std::uint8_t(data[offset]) | (std::uint8_t(data[offset + 1]) << 8));
}

std::uint32_t get32(const std::string &data, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(std::uint8_t(data[offset + std::size_t(i)])) << (8 * i);
    return value;
}

// Rounds up: 4096 bytes give 8 sectors, 4097 give 9.
int sectorsFor(std::size_t bytes)
{
    return int((bytes + SectorSize - 1) / SectorSize);
}

// A 128-byte directory entry; an entry without a name is an unused slot.
std::string directoryEntry(const std::u16string &name, std::uint8_t type, std::uint32_t child,
                           std::uint32_t start, std::uint32_t size)
{
    std::string entry(DirectoryEntrySize, '\0');
    // Left sibling, right sibling and child. They are set before the test for a name because
    // unused slots need "none" here too; zero would point at entry 0.
    put32(entry, 0x44, NoStream);
    put32(entry, 0x48, NoStream);
    put32(entry, 0x4C, NoStream);
    if (name.empty())
        return entry;
    // The name field has room for 32 UTF-16 units including the terminating zero, so longer names
    // are cut to 31.
    const std::size_t length = name.size() < 31 ? name.size() : 31;
    for (std::size_t i = 0; i < length; ++i)
        put16(entry, i * 2, name[i]);
    // The length is in bytes and counts the terminator: "Root Entry" has 10 characters and gives
    // 22.
    put16(entry, 0x40, std::uint16_t((length + 1) * 2));
    entry[0x42] = char(type);
    entry[0x43] = 1; // black: a tree of one node
    put32(entry, 0x4C, child);
    put32(entry, 0x74, start);
    put32(entry, 0x78, size);
    return entry;
}

// Folds only a to z; other characters have to match exactly.
char16_t foldAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// The sectors of a file being read: every access is checked against the file's size.
class Sectors
{
public:
    // Keeps a reference to the file, which must outlive this object. The sector size is a power of
    // two: shift 9 gives 512 bytes, 12 gives 4096.
    Sectors(const std::string &file, int shift) : m_file(file), m_size(std::size_t(1) << shift) {}

    std::size_t size() const { return m_size; }
    std::size_t count() const
    {
        // The header takes up the first sector's space and isn't counted, nor is an incomplete
        // sector at the end: 5632 bytes with 512-byte sectors give 10.
        return m_file.size() > m_size ? (m_file.size() - m_size) / m_size : 0;
    }
    // Sector `n` or nullptr when it lies beyond the file.
    const char *sector(std::uint32_t n) const
    {
        if (n > MaxRegularSector || std::size_t(n) >= count())
            return nullptr;
        // The added 1 skips the header, so sector 0 of a 512-byte layout starts at byte 512.
        return m_file.data() + (std::size_t(n) + 1) * m_size;
    }

private:
    const std::string &m_file;
    std::size_t m_size;
};

// Follows a chain from `first` through `table`, appending every link to *chain; false when a
// link leaves the table or the chain loops.
bool followChain(const std::vector<std::uint32_t> &table, std::uint32_t first,
                 std::vector<std::uint32_t> *chain)
{
    // One flag per table entry limits the walk to the table's length, even when damaged links form
    // a loop.
    std::vector<bool> seen(table.size(), false);
    for (std::uint32_t n = first; n != EndOfChain;) {
        // Free and other special markers are far larger than a table index, so a chain that runs
        // into one fails here as well.
        if (n >= table.size() || seen[n])
            return false;
        seen[n] = true;
        chain->push_back(n);
        n = table[n];
    }
    return true;
}

// Concatenates the sectors of a chain, cut to `size` bytes; false when a sector is missing or
// the chain is too short.
bool readChain(const Sectors &sectors, const std::vector<std::uint32_t> &fat, std::uint32_t first,
               std::uint64_t size, std::string *out)
{
    std::vector<std::uint32_t> chain;
    // Compares in 64 bits and before reserving memory, so a size field larger than the chain can
    // hold is refused without a large allocation.
    if (!followChain(fat, first, &chain) || std::uint64_t(chain.size()) * sectors.size() < size)
        return false;
    out->clear();
    out->reserve(std::size_t(size));
    for (std::uint32_t n : chain) {
        if (out->size() >= size)
            break;
        const char *data = sectors.sector(n);
        if (!data)
            return false;
        // The last sector is used only in part: 1000 bytes from 512-byte sectors are taken as 512
        // and 488.
        const std::size_t take =
            std::size_t(size - out->size() < sectors.size() ? size - out->size() : sectors.size());
        out->append(data, take);
    }
    return out->size() == size;
}

// The sector links (FAT or mini FAT entries) held by the given sectors, in order; false when one
// of the sectors lies outside the file.
bool readLinks(const Sectors &sectors, const std::vector<std::uint32_t> &numbers,
               std::vector<std::uint32_t> *links)
{
    const std::size_t perSector = sectors.size() / 4;
    // New links are appended behind those already present, because a link's position in the vector
    // is the sector number it belongs to.
    links->reserve(links->size() + numbers.size() * perSector);
    for (std::uint32_t n : numbers) {
        const char *data = sectors.sector(n);
        if (!data)
            return false;
        for (std::size_t i = 0; i < perSector; ++i) {
            std::uint32_t link = 0;
            std::memcpy(&link, data + i * 4, 4);
            links->push_back(link);
        }
    }
    return true;
}

} // namespace

namespace CompoundFileImage {

std::string build(const std::u16string &streamName, std::string stream)
{
    if (stream.size() < MinimumStreamSize)
        stream.resize(MinimumStreamSize, '\0');
    // Taken after the padding to 4096 but before the rounding to whole sectors, as the directory
    // records the former: 5000 bytes stay 5000 although they occupy 10 sectors, or 5120 bytes.
    const std::uint32_t streamSize = std::uint32_t(stream.size());
    const int streamSectors = sectorsFor(stream.size());
    stream.resize(std::size_t(streamSectors) * SectorSize, '\0');

    // Sectors in file order: the stream, one directory sector, the FAT, the DIFAT sectors that
    // list the FAT sectors the header has no room for.
    int fatSectors = 0;
    int difatSectors = 0;
    // The FAT has to describe its own sectors and the DIFAT's too, so the counts are recomputed
    // until they stop changing. With 127 stream sectors, the first pass sees 128 sectors and needs
    // 1 FAT sector; that makes 129, which need 2; the total of 130 still needs 2, and the loop
    // ends.
    for (;;) {
        const int total = streamSectors + 1 + fatSectors + difatSectors;
        const int neededFat = (total + EntriesPerSector - 1) / EntriesPerSector;
        // Rounds up over 127 entries per DIFAT sector, since the last of the 128 links to the next
        // one. 110 FAT sectors need one DIFAT sector, 236 still one, 237 two.
        const int neededDifat =
            neededFat > HeaderDifatEntries
                ? (neededFat - HeaderDifatEntries + EntriesPerSector - 2) / (EntriesPerSector - 1)
                : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const std::uint32_t directorySector = std::uint32_t(streamSectors);
    const std::uint32_t firstFatSector = directorySector + 1;
    const std::uint32_t firstDifatSector = firstFatSector + std::uint32_t(fatSectors);

    // Entries behind the last real sector keep the free marker, as the FAT always fills whole
    // sectors.
    std::vector<std::uint32_t> fat(std::size_t(fatSectors) * EntriesPerSector, FreeSector);
    for (int i = 0; i < streamSectors; ++i)
        fat[std::size_t(i)] = i + 1 < streamSectors ? std::uint32_t(i + 1) : EndOfChain;
    fat[directorySector] = EndOfChain;
    // The tables' own sectors carry special markers instead of links, so that they aren't taken
    // for free space or for part of a stream.
    for (int i = 0; i < fatSectors; ++i)
        fat[firstFatSector + std::uint32_t(i)] = FatSector;
    for (int i = 0; i < difatSectors; ++i)
        fat[firstDifatSector + std::uint32_t(i)] = DifatSector;

    std::string file(SectorSize, '\0');
    std::memcpy(&file[0], "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(file, 0x18, 0x003E); // minor version
    put16(file, 0x1A, 0x0003); // major version 3: 512-byte sectors
    put16(file, 0x1C, 0xFFFE); // little-endian
    put16(file, 0x1E, 9);      // sector size 2^9
    put16(file, 0x20, 6);      // mini sector size 2^6
    put32(file, 0x2C, std::uint32_t(fatSectors));
    put32(file, 0x30, directorySector);
    put32(file, 0x38, std::uint32_t(MinimumStreamSize)); // mini stream cutoff
    put32(file, 0x3C, EndOfChain);                       // no mini FAT
    put32(file, 0x44, difatSectors > 0 ? firstDifatSector : EndOfChain);
    put32(file, 0x48, std::uint32_t(difatSectors));
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(file, 0x4C + std::size_t(i) * 4,
              i < fatSectors ? firstFatSector + std::uint32_t(i) : FreeSector);
    // Reserving the final size keeps the appends below from reallocating and copying a large file.
    // For a minimal stream that is 512 + 4096 + 2 * 512 = 5632 bytes.
    file.reserve(file.size() + stream.size() +
                 std::size_t(1 + fatSectors + difatSectors) * SectorSize);
    file += stream;
    stream = std::string();

    // The child is slot 1, the stream's entry just below. The root has no mini stream, hence the
    // end marker and size 0. Four entries of 128 bytes fill the directory sector exactly, so the
    // two empty ones are needed to keep the FAT at its sector number.
    file += directoryEntry(u"Root Entry", 5, 1, EndOfChain, 0);
    // Starts at sector 0, because the stream directly follows the header.
    file += directoryEntry(streamName, 2, NoStream, 0, streamSize);
    file += directoryEntry(std::u16string(), 0, NoStream, 0, 0);
    file += directoryEntry(std::u16string(), 0, NoStream, 0, 0);

    std::string fatBytes(std::size_t(fatSectors) * SectorSize, '\0');
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, i * 4, fat[i]);
    file += fatBytes;

    std::string difatBytes(std::size_t(difatSectors) * SectorSize, '\0');
    for (int sector = 0; sector < difatSectors; ++sector) {
        const std::size_t base = std::size_t(sector) * SectorSize;
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            // Continues where the header's 109 entries stop: the first DIFAT sector begins with
            // FAT sector index 109, the second with 236.
            const int fatIndex = HeaderDifatEntries + sector * (EntriesPerSector - 1) + i;
            put32(difatBytes, base + std::size_t(i) * 4,
                  fatIndex < fatSectors ? firstFatSector + std::uint32_t(fatIndex) : FreeSector);
        }
        put32(difatBytes, base + (EntriesPerSector - 1) * 4,
              sector + 1 < difatSectors ? firstDifatSector + std::uint32_t(sector + 1)
                                        : EndOfChain);
    }
    file += difatBytes;
    return file;
}

// A false result can come after part of the data was copied, so *stream must not be used then.
bool readStream(const std::string &file, const std::u16string &name, std::string *stream)
{
    // The length test comes first because the header fields are read without further checks; the
    // last of them, the 109-entry list at 0x4C, ends exactly at byte 512.
    if (file.size() < std::size_t(SectorSize) ||
        std::memcmp(file.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0 ||
        get16(file, 0x1C) != 0xFFFE)
        return false;
    const int shift = get16(file, 0x1E);
    const int miniShift = get16(file, 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return false;
    const Sectors sectors(file, shift);
    const std::size_t perSector = sectors.size() / 4;

    // The FAT sectors: 109 listed in the header, the rest in the DIFAT chain.
    const std::uint32_t fatCount = get32(file, 0x2C);
    // A file can't have more FAT sectors than sectors, so this bounds the lists built from the
    // count.
    if (fatCount > sectors.count())
        return false;
    std::vector<std::uint32_t> fatSectors;
    for (int i = 0; i < HeaderDifatEntries && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(get32(file, 0x4C + std::size_t(i) * 4));
    std::uint32_t difat = get32(file, 0x44);
    // Runs only when the header's list was not enough. An end marker reached too early gives a
    // null sector and so false, and the hop limit stops a chain that goes round in circles.
    for (std::size_t hops = 0; fatSectors.size() < fatCount; ++hops) {
        const char *data = sectors.sector(difat);
        if (!data || hops > sectors.count())
            return false;
        for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i) {
            std::uint32_t n = 0;
            std::memcpy(&n, data + i * 4, 4);
            fatSectors.push_back(n);
        }
        std::memcpy(&difat, data + (perSector - 1) * 4, 4);
    }
    std::vector<std::uint32_t> fat;
    if (!readLinks(sectors, fatSectors, &fat))
        return false;

    std::vector<std::uint32_t> directoryChain;
    if (!followChain(fat, get32(file, 0x30), &directoryChain))
        return false;
    std::string directory;
    for (std::uint32_t n : directoryChain) {
        const char *data = sectors.sector(n);
        if (!data)
            return false;
        directory.append(data, sectors.size());
    }
    if (directory.size() < std::size_t(DirectoryEntrySize) || directory[0x42] != 5)
        return false;

    const std::uint32_t miniCutoff = get32(file, 0x38);
    // Goes through the slots in file order instead of following the tree links; slot 0 is the
    // root. The first stream whose name matches decides the result.
    for (std::size_t at = DirectoryEntrySize; at + DirectoryEntrySize <= directory.size();
         at += DirectoryEntrySize) {
        const std::uint16_t nameBytes = get16(directory, at + 0x40);
        // Type 2 is a stream. The byte count includes the terminator, so it is at least 2, even,
        // and at most the 64 bytes of the name field.
        if (directory[at + 0x42] != 2 || nameBytes < 2 || nameBytes > 64 || nameBytes % 2)
            continue;
        const std::size_t length = nameBytes / 2 - 1;
        if (length != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i)
            same = foldAscii(char16_t(get16(directory, at + i * 2))) == foldAscii(name[i]);
        if (!same)
            continue;
        // Only the low 32 bits of the size count in version 3 files.
        const std::uint64_t size = get32(directory, at + 0x78);
        const std::uint32_t start = get32(directory, at + 0x74);
        if (size >= miniCutoff)
            return readChain(sectors, fat, start, size, stream);

        // A small stream lives in the mini stream, the root entry's chain of 64-byte sectors.
        std::string mini;
        // The root entry's start and size fields describe the mini stream, which is itself stored
        // in regular sectors.
        if (!readChain(sectors, fat, get32(directory, 0x74), get32(directory, 0x78), &mini))
            return false;
        std::vector<std::uint32_t> miniFat;
        std::vector<std::uint32_t> miniFatChain;
        if (!followChain(fat, get32(file, 0x3C), &miniFatChain) ||
            !readLinks(sectors, miniFatChain, &miniFat))
            return false;
        std::vector<std::uint32_t> chain;
        if (!followChain(miniFat, start, &chain) || std::uint64_t(chain.size()) * 64 < size)
            return false;
        stream->clear();
        for (std::uint32_t n : chain) {
            if (stream->size() >= size)
                break;
            // Mini sectors count from the start of the mini stream, with no header to skip: number
            // 2 covers bytes 128 to 191.
            if ((std::size_t(n) + 1) * 64 > mini.size())
                return false;
            const std::size_t take =
                std::size_t(size - stream->size() < 64 ? size - stream->size() : 64);
            stream->append(mini, std::size_t(n) * 64, take);
        }
        return stream->size() == size;
    }
    return false;
}

} // namespace CompoundFileImage
