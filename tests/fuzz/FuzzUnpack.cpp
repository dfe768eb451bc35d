// A ".fbz" chosen for a restore may be anything: unpacking must fail cleanly or give the data
// that packing it again would give back.
#include "BackupPacking.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray stream(reinterpret_cast<const char *>(data), int(size));
    if (!UnpackStream(stream))
        return 0;
    QByteArray again = stream;
    if (!PackStream(again) || !UnpackStream(again) || again != stream)
        __builtin_trap();
    return 0;
}
