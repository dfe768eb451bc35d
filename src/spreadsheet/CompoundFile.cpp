#include "CompoundFile.h"

#include <QtEndian>
#include <cstring>
#include <vector>

namespace {

const int SectorSize = 512;
const int EntriesPerSector = SectorSize / 4;
const int HeaderDifatEntries = 109;
const int MinimumStreamSize = 4096;

const quint32 DifatSector = 0xFFFFFFFC;
const quint32 FatSector = 0xFFFFFFFD;
const quint32 EndOfChain = 0xFFFFFFFE;
const quint32 FreeSector = 0xFFFFFFFF;
const quint32 NoStream = 0xFFFFFFFF;

void put16(QByteArray &data, int offset, quint16 value)
{
    qToLittleEndian(value, data.data() + offset);
}

void put32(QByteArray &data, int offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
}

int sectorsFor(qint64 bytes)
{
    return int((bytes + SectorSize - 1) / SectorSize);
}

// A 128-byte directory entry; an entry without a name is an unused slot.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint32 size)
{
    QByteArray entry(128, '\0');
    put32(entry, 0x44, NoStream);
    put32(entry, 0x48, NoStream);
    put32(entry, 0x4C, NoStream);
    if (name.isEmpty())
        return entry;
    for (int i = 0; i < name.size() && i < 31; ++i)
        put16(entry, i * 2, name.at(i).unicode());
    put16(entry, 0x40, quint16((qMin(int(name.size()), 31) + 1) * 2));
    entry[0x42] = char(type);
    entry[0x43] = 1; // black: a tree of one node
    put32(entry, 0x4C, child);
    put32(entry, 0x74, start);
    put32(entry, 0x78, size);
    return entry;
}

} // namespace

bool CompoundFile::write(QIODevice &device, const QString &streamName, QByteArray stream)
{
    if (stream.size() < MinimumStreamSize)
        stream.append(QByteArray(MinimumStreamSize - stream.size(), '\0'));
    const quint32 streamSize = quint32(stream.size());
    const int streamSectors = sectorsFor(stream.size());
    stream.append(QByteArray(streamSectors * SectorSize - stream.size(), '\0'));

    // Sectors in file order: the stream, one directory sector, the FAT, the DIFAT sectors that
    // list the FAT sectors the header has no room for.
    int fatSectors = 0;
    int difatSectors = 0;
    for (;;) {
        const int total = streamSectors + 1 + fatSectors + difatSectors;
        const int neededFat = (total + EntriesPerSector - 1) / EntriesPerSector;
        const int neededDifat =
            neededFat > HeaderDifatEntries
                ? (neededFat - HeaderDifatEntries + EntriesPerSector - 2) / (EntriesPerSector - 1)
                : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const quint32 directorySector = quint32(streamSectors);
    const quint32 firstFatSector = directorySector + 1;
    const quint32 firstDifatSector = firstFatSector + quint32(fatSectors);

    std::vector<quint32> fat(size_t(fatSectors) * EntriesPerSector, FreeSector);
    for (int i = 0; i < streamSectors; ++i)
        fat[size_t(i)] = i + 1 < streamSectors ? quint32(i + 1) : EndOfChain;
    fat[directorySector] = EndOfChain;
    for (int i = 0; i < fatSectors; ++i)
        fat[firstFatSector + quint32(i)] = FatSector;
    for (int i = 0; i < difatSectors; ++i)
        fat[firstDifatSector + quint32(i)] = DifatSector;

    QByteArray header(SectorSize, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), signature, 8);
    put16(header, 0x18, 0x003E); // minor version
    put16(header, 0x1A, 0x0003); // major version 3: 512-byte sectors
    put16(header, 0x1C, 0xFFFE); // little-endian
    put16(header, 0x1E, 9);      // sector size 2^9
    put16(header, 0x20, 6);      // mini sector size 2^6
    put32(header, 0x2C, quint32(fatSectors));
    put32(header, 0x30, directorySector);
    put32(header, 0x38, quint32(MinimumStreamSize)); // mini stream cutoff
    put32(header, 0x3C, EndOfChain);                 // no mini FAT
    put32(header, 0x44, difatSectors > 0 ? firstDifatSector : EndOfChain);
    put32(header, 0x48, quint32(difatSectors));
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(header, 0x4C + i * 4, i < fatSectors ? firstFatSector + quint32(i) : FreeSector);

    QByteArray directory;
    directory.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    directory.append(directoryEntry(streamName, 2, NoStream, 0, streamSize));
    directory.append(directoryEntry(QString(), 0, NoStream, 0, 0));
    directory.append(directoryEntry(QString(), 0, NoStream, 0, 0));

    QByteArray fatBytes(fatSectors * SectorSize, '\0');
    for (size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, int(i * 4), fat[i]);

    QByteArray difatBytes(difatSectors * SectorSize, '\0');
    for (int sector = 0; sector < difatSectors; ++sector) {
        const int base = sector * SectorSize;
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            const int fatIndex = HeaderDifatEntries + sector * (EntriesPerSector - 1) + i;
            put32(difatBytes, base + i * 4,
                  fatIndex < fatSectors ? firstFatSector + quint32(fatIndex) : FreeSector);
        }
        put32(difatBytes, base + (EntriesPerSector - 1) * 4,
              sector + 1 < difatSectors ? firstDifatSector + quint32(sector + 1) : EndOfChain);
    }

    for (const QByteArray *part : {&header, &stream, &directory, &fatBytes, &difatBytes}) {
        if (device.write(*part) != part->size())
            return false;
    }
    return true;
}
