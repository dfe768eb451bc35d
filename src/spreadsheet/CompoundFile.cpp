/*
 * Connects the Qt-free image builder to a QIODevice: the complete file is built in memory, then
 * written in one call.
 */
#include "CompoundFile.h"

#include "CompoundFileImage.h"

bool CompoundFile::write(QIODevice &device, const QString &streamName, QByteArray stream)
{
    std::string bytes(stream.constData(), std::size_t(stream.size()));
    // Gives up this reference to the data before build() needs memory for the file.
    stream = QByteArray();
    bytes = CompoundFileImage::build(streamName.toStdU16String(), std::move(bytes));
    return device.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}
