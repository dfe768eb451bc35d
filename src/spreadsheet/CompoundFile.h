#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// An OLE2 compound file (version 3, 512-byte sectors) holding one stream in its root storage, the
// container of a BIFF8 workbook. Streams shorter than 4096 bytes are padded with zeros to that
// size so that they live in regular sectors and no mini stream is needed.
class CompoundFile
{
public:
    // Writes the whole file; false when the device refuses a write (see its errorString()).
    static bool write(QIODevice &device, const QString &streamName, QByteArray stream);
};
