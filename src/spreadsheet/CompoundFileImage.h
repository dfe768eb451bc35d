#pragma once

#include <string>

// OLE2 compound files (the container of a BIFF8 workbook) as bytes in memory, in plain C++ so
// that the .xls reading program can use them without Qt.
namespace CompoundFileImage {

// A version 3 file (512-byte sectors) holding one stream in its root storage. Streams shorter
// than 4096 bytes are padded with zeros to that size so that they live in regular sectors and
// no mini stream is needed.
std::string build(const std::u16string &streamName, std::string stream);

// Finds the stream named `name` (compared without regard to ASCII case) in the root storage of
// `file` and copies it into *stream. False when `file` is not a compound file, has no such
// stream, or its sector chains are damaged (out of range, looping, shorter than the stream).
bool readStream(const std::string &file, const std::u16string &name, std::string *stream);

} // namespace CompoundFileImage
