// Names typed or imported in any script and any byte sequence read as GBK.
#include "PinyinInitials.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int maxLength = size > 0 ? data[0] % 64 : 0;
    for (int flags : {0, 1, 2, 4, 7}) {
        const QString initials = PinyinInitials(QString::fromUtf8(bytes), flags, 255);
        if (initials.size() > 255)
            __builtin_trap();
        if (PinyinInitials(QString::fromUtf8(bytes), flags, maxLength).size() > maxLength)
            __builtin_trap();
        PinyinInitials(bytes, flags, 255);
    }
    return 0;
}
