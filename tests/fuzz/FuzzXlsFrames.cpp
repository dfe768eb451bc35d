// What the .xls reading program writes is decoded in the program the user works in: whatever
// the bytes (a reading program that went astray, a stream cut short), the decoder must refuse
// them with a message, never crash, hang or read outside its buffer. The first byte of the input
// sets the size of the pieces the stream arrives in, so frames are also split across reads.
#include "AppError.h"
#include "XlsFrameReader.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    qsizetype given = 0;
    XlsFrameReader reader([&](QByteArray &buffer) {
        if (given >= stream.size())
            throw AppError(XlsFrameReader::unreadableMessage());
        const QByteArray more = stream.mid(given, piece);
        given += more.size();
        buffer += more;
    });
    try {
        reader.readSheets();
        for (;;) {
            quint32 rows = 0;
            quint16 columns = 0;
            reader.readDimensions(&rows, &columns);
            SheetRow row;
            while (reader.readRow(&row)) {
            }
        }
    } catch (const AppError &) {
    }
    return 0;
}
