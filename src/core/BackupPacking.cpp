#include "BackupPacking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <libdeflate.h>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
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
        QByteArray packed(HeaderSize + qsizetype(packedLen), Qt::Uninitialized);
        qToLittleEndian<quint32>(quint32(stream.size()), packed.data());
        const int rc = compress2(reinterpret_cast<Bytef *>(packed.data() + HeaderSize), &packedLen,
                                 reinterpret_cast<const Bytef *>(stream.constData()), sourceLen,
                                 Z_BEST_COMPRESSION);
        if (rc != Z_OK)
            return false;
        packed.truncate(HeaderSize + qsizetype(packedLen));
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

namespace {
// Blocks deflated independently on the workers, then joined into one deflate stream: every block
// but the last is ended on a byte boundary like a zlib sync flush. libdeflate at level 9 takes
// less than half of zlib's time at level 9 for a stream a few percent larger; it cannot start
// from the previous block's window, which large blocks make up for.
constexpr qsizetype BlockSize = 1024 * 1024;
// Blocks read but not yet written, about 16 MiB in and 16 MiB out at most: enough work queued
// that the workers never wait for this thread when the machine is busy and it gets its turn late.
constexpr qsizetype BlocksInFlight = 16;
constexpr qint64 ReportEvery = 4 * 1024 * 1024;
constexpr int Workers = 2;

struct Block
{
    QByteArray data;
    QByteArray packed;
    uLong adler = 1;
    bool last = false;
    bool ok = false;
    bool finished = false;
};

// A worker's compressor and the inflate state that checks its output, made once for all blocks.
class Deflater
{
public:
    Deflater() : m_compressor(libdeflate_alloc_compressor(9)), m_check(BlockSize, Qt::Uninitialized)
    {
        m_inflateOk = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
    }
    ~Deflater()
    {
        if (m_compressor)
            libdeflate_free_compressor(m_compressor);
        if (m_inflateOk)
            inflateEnd(&m_z);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    void run(Block &block)
    {
        block.adler = adler32(1, reinterpret_cast<const Bytef *>(block.data.constData()),
                              uInt(block.data.size()));
        block.ok = m_compressor && m_inflateOk && block.data.size() <= m_check.size() &&
                   pack(block) && join(block);
    }

private:
    bool pack(Block &block)
    {
        const size_t bound =
            libdeflate_deflate_compress_bound(m_compressor, size_t(block.data.size()));
        // Room for the empty stored block that ends a block on a byte boundary.
        block.packed.resize(qsizetype(bound) + 8);
        const size_t size =
            libdeflate_deflate_compress(m_compressor, block.data.constData(),
                                        size_t(block.data.size()), block.packed.data(), bound);
        block.packed.truncate(qsizetype(size));
        return size > 0;
    }

    // Inflates the packed block once, which both proves that it holds the data and finds its
    // final deflate block. Unless the block is the stream's last, that final block is marked as
    // not final and followed by an empty stored block, so the next one starts on a byte boundary.
    bool join(Block &block)
    {
        if (inflateReset(&m_z) != Z_OK)
            return false;
        m_z.next_in = reinterpret_cast<Bytef *>(block.packed.data());
        m_z.avail_in = uInt(block.packed.size());
        m_z.next_out = reinterpret_cast<Bytef *>(m_check.data());
        m_z.avail_out = uInt(m_check.size());
        // The bit where the header of the deflate block being read starts, and the bit after
        // the final block's end.
        qint64 header = 0;
        qint64 end = -1;
        // A call that can make no progress ends the loop with Z_BUF_ERROR.
        int rc = Z_OK;
        while (rc == Z_OK) {
            // Z_BLOCK stops before each block header after the first, and once more after the
            // final block, which is then marked as read.
            rc = inflate(&m_z, Z_BLOCK);
            if (rc != Z_OK || !(m_z.data_type & 128))
                continue;
            const qint64 bit = qint64(block.packed.size() - m_z.avail_in) * 8 - (m_z.data_type & 7);
            if (m_z.data_type & 64)
                end = bit;
            else
                header = bit;
        }
        const qsizetype produced = m_check.size() - qsizetype(m_z.avail_out);
        if (rc != Z_STREAM_END || m_z.avail_in != 0 || produced != block.data.size() ||
            memcmp(m_check.constData(), block.data.constData(), size_t(produced)) != 0)
            return false;
        const qsizetype size = block.packed.size();
        const qint64 unusedBits = qint64(size) * 8 - end;
        if (end < 0 || unusedBits < 0 || unusedBits > 7)
            return false;
        if (block.last)
            return true;
        unsigned char *bytes = reinterpret_cast<unsigned char *>(block.packed.data());
        bytes[header / 8] &= ~(1u << (header % 8));
        // The bits left unused in the last byte become the start of the stored block's header:
        // three zero bits, then zeros up to the byte boundary.
        const int unused = int(unusedBits);
        bytes[size - 1] &= (1u << (8 - unused)) - 1;
        const QByteArray stored =
            unused >= 3 ? QByteArray("\x00\x00\xff\xff", 4) : QByteArray("\x00\x00\x00\xff\xff", 5);
        block.packed.append(stored);
        return true;
    }

    libdeflate_compressor *m_compressor;
    QByteArray m_check;
    z_stream m_z{};
    bool m_inflateOk = false;
};

bool report(const PackProgress &progress, qint64 done, qint64 total)
{
    return !progress || progress(done, total);
}

// A backup file under way. It holds the whole books and the operators' password hashes, so it is
// created readable and writable by its owner only (not narrowed afterwards, when another user
// could already have opened it). It is written under a hidden temporary name in the target's
// folder and renamed over the target only once complete and on disk; one never committed is
// removed.
class OwnerOnlyTarget
{
public:
    explicit OwnerOnlyTarget(const QString &target) : m_target(target) {}
    ~OwnerOnlyTarget()
    {
        if (!m_committed && m_file.isOpen()) {
            m_file.close();
            QFile::remove(m_file.fileName());
        }
    }
    OwnerOnlyTarget(const OwnerOnlyTarget &) = delete;
    OwnerOnlyTarget &operator=(const OwnerOnlyTarget &) = delete;

    bool open()
    {
        const QFileInfo target(m_target);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QString suffix =
                QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
            m_file.setFileName(target.dir().filePath(QLatin1Char('.') + target.fileName() +
                                                     QLatin1Char('.') + suffix +
                                                     QStringLiteral(".tmp")));
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return true;
            if (!QFileInfo::exists(m_file.fileName()))
                return false; // the folder takes no new file
        }
        return false;
    }
    QFile &file() { return m_file; }
    QString errorString() const { return m_file.errorString(); }

    // Replaces an existing file of the target's name, as a second backup in the same second does.
    bool commit()
    {
        if (!m_file.flush() || ::fsync(m_file.handle()) != 0)
            return false;
        const QString written = m_file.fileName();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError ||
            std::rename(QFile::encodeName(written).constData(),
                        QFile::encodeName(m_target).constData()) != 0) {
            QFile::remove(written);
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    QString m_target;
    QFile m_file;
    bool m_committed = false;
};
} // namespace

bool WriteOwnerOnlyFile(const QString &target, const QByteArray &data, QString *error)
{
    OwnerOnlyTarget out(target);
    const bool ok = out.open() && out.file().write(data) == data.size() && out.commit();
    if (!ok && error)
        *error = out.errorString();
    return ok;
}

bool PackFile(const QString &source, const QString &target, const PackProgress &progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const qint64 total = in.size();
    if (total <= 0 || total > MaxDataSize)
        return false;
    OwnerOnlyTarget backup(target);
    if (!backup.open())
        return false;
    QFile &out = backup.file();
    char header[HeaderSize + 2];
    qToLittleEndian<quint32>(quint32(total), header);
    // The zlib header of a stream at level 9 with a 32 KiB window.
    header[HeaderSize] = char(0x78);
    header[HeaderSize + 1] = char(0xDA);
    if (out.write(header, sizeof header) != qint64(sizeof header))
        return false;

    // A pipeline like pigz's: this thread reads blocks ahead and writes the deflated ones in
    // order, while the workers take the next block waiting, so no thread waits for a whole round.
    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable blockDone;
    std::deque<std::shared_ptr<Block>> waiting;  // read, not yet taken by a worker
    std::deque<std::shared_ptr<Block>> inFlight; // read, not yet written, in file order
    bool stop = false;
    const auto worker = [&] {
        Deflater deflater;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workReady.wait(lock, [&] { return stop || !waiting.empty(); });
            if (stop)
                return;
            std::shared_ptr<Block> b = waiting.front();
            waiting.pop_front();
            lock.unlock();
            deflater.run(*b);
            lock.lock();
            b->finished = true;
            blockDone.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(Workers);
    for (int t = 0; t < Workers; ++t)
        threads.emplace_back(worker);
    struct Join
    {
        std::vector<std::thread> &threads;
        std::mutex &mutex;
        bool &stop;
        std::condition_variable &workReady;
        ~Join()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            workReady.notify_all();
            for (std::thread &t : threads)
                t.join();
        }
    } join{threads, mutex, stop, workReady};

    uLong adler = adler32(0, nullptr, 0);
    qint64 read = 0;
    qint64 done = 0;
    qint64 reported = 0;
    // Written blocks come back here with their buffers: fresh buffers for every block would
    // cost the kernel a page fault for every 4 KiB of them.
    std::vector<std::shared_ptr<Block>> spare;
    if (!report(progress, 0, total))
        return false;
    while (done < total) {
        // Read ahead while there is room.
        while (read < total && qsizetype(inFlight.size()) < BlocksInFlight) {
            std::shared_ptr<Block> b;
            if (spare.empty()) {
                b = std::make_shared<Block>();
            } else {
                b = std::move(spare.back());
                spare.pop_back();
                b->finished = b->ok = false;
            }
            const qint64 size = qMin<qint64>(BlockSize, total - read);
            b->data.resize(qsizetype(size));
            if (in.read(b->data.data(), size) != size)
                return false;
            read += size;
            b->last = read >= total;
            std::lock_guard<std::mutex> lock(mutex);
            inFlight.push_back(b);
            waiting.push_back(b);
            workReady.notify_one();
        }
        // Write what is ready, in order.
        std::shared_ptr<Block> front;
        {
            std::unique_lock<std::mutex> lock(mutex);
            blockDone.wait(lock, [&] { return inFlight.front()->finished; });
            front = inFlight.front();
            inFlight.pop_front();
        }
        if (!front->ok || out.write(front->packed) != front->packed.size())
            return false;
        adler = adler32_combine(adler, front->adler, z_off_t(front->data.size()));
        done += front->data.size();
        spare.push_back(std::move(front));
        if (done - reported >= ReportEvery || done == total) {
            reported = done;
            if (!report(progress, done, total))
                return false;
        }
    }
    if (in.error() != QFileDevice::NoError || in.read(1).size() != 0)
        return false; // the file changed while it was read
    char check[4];
    qToBigEndian<quint32>(quint32(adler), check);
    if (out.write(check, sizeof check) != qint64(sizeof check))
        return false;
    return backup.commit();
}

bool UnpackFile(const QString &source, const QString &target, const PackProgress &progress)
{
    QSaveFile out(target);
    return out.open(QIODevice::WriteOnly) && UnpackFileTo(source, out, progress) && out.commit();
}

bool UnpackFileTo(const QString &source, QIODevice &out, const PackProgress &progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const qint64 packedTotal = in.size();
    const QByteArray header = in.read(HeaderSize);
    if (header.size() != HeaderSize || packedTotal <= HeaderSize)
        return false;
    const qint64 length = qFromLittleEndian<quint32>(header.constData());
    if (length <= 0 || length > MaxDataSize || length > (packedTotal - HeaderSize) * MaxRatio + 64)
        return false;

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    struct End
    {
        z_stream &z;
        ~End() { inflateEnd(&z); }
    } end{z};
    QByteArray input;
    QByteArray output(1 << 20, Qt::Uninitialized);
    qint64 written = 0;
    int rc = Z_OK;
    if (!report(progress, 0, length))
        return false;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            input = in.read(1 << 20);
            if (input.isEmpty())
                return false; // the stream ends early
            z.next_in = reinterpret_cast<Bytef *>(input.data());
            z.avail_in = uInt(input.size());
        }
        z.next_out = reinterpret_cast<Bytef *>(output.data());
        z.avail_out = uInt(output.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            return false;
        const qint64 produced = output.size() - qint64(z.avail_out);
        written += produced;
        if (written > length || out.write(output.constData(), produced) != produced)
            return false;
        if (produced > 0 && !report(progress, written, length))
            return false;
    }
    // The stream must end exactly where the data and the file end.
    return written == length && z.avail_in == 0 && in.atEnd() && in.error() == QFileDevice::NoError;
}
