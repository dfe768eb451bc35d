#include "BackupPacking.h"

#include <QtEndian>

#include <limits>
#include <new>
#include <zlib.h>

namespace {
constexpr int HeaderSize = 4;
// The length field is read as a signed 32-bit integer by other tools that handle these files.
constexpr qint64 MaxDataSize = std::numeric_limits<qint32>::max();
// deflate never compresses better than about 1032:1: a header claiming more is corrupt, and must
// not make us reserve gigabytes for it.
constexpr qint64 MaxRatio = 1032;
} // namespace

bool PackStream(QByteArray &stream)
{
    if (stream.isEmpty() || stream.size() > MaxDataSize)
        return false;
    try {
        const uLong sourceLen = uLong(stream.size());
        uLongf packedLen = compressBound(sourceLen);
        QByteArray packed(qsizetype(HeaderSize + packedLen), Qt::Uninitialized);
        qToLittleEndian<quint32>(quint32(stream.size()), packed.data());
        const int rc = compress2(reinterpret_cast<Bytef *>(packed.data() + HeaderSize), &packedLen,
                                 reinterpret_cast<const Bytef *>(stream.constData()), sourceLen,
                                 Z_BEST_COMPRESSION);
        if (rc != Z_OK)
            return false;
        packed.truncate(qsizetype(HeaderSize + packedLen));
        stream = std::move(packed);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool UnpackStream(QByteArray &stream)
{
    if (stream.size() <= HeaderSize)
        return false;
    const qint64 length = qFromLittleEndian<quint32>(stream.constData());
    const qint64 packedLen = stream.size() - HeaderSize;
    if (length <= 0 || length > MaxDataSize || length > packedLen * MaxRatio + 64)
        return false;
    try {
        QByteArray data(qsizetype(length), Qt::Uninitialized);
        uLongf dataLen = uLongf(length);
        uLong sourceLen = uLong(packedLen);
        const int rc = uncompress2(reinterpret_cast<Bytef *>(data.data()), &dataLen,
                                   reinterpret_cast<const Bytef *>(stream.constData() + HeaderSize),
                                   &sourceLen);
        // The stream must end exactly where the data ends: a shorter stream, a longer one or
        // trailing bytes mean a damaged file.
        if (rc != Z_OK || qint64(dataLen) != length || qint64(sourceLen) != packedLen)
            return false;
        stream = std::move(data);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}
