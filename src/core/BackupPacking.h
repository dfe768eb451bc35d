#pragma once

#include <QByteArray>

// The packed form of a backup file (".fbz"): the length of the uncompressed data as a 32-bit
// little-endian integer, then the data as one zlib stream at level 9. The whole content is held in
// memory, which limits a backup to databases below 2 GiB.

// Replaces the content of the stream by its packed form. Returns false, leaving the stream as it
// was, when the stream is empty, too large or cannot be compressed.
bool PackStream(QByteArray &stream);
// Replaces the packed content of the stream by the data it holds. Returns false, leaving the
// stream as it was, when the stream is empty, truncated, corrupt, or does not unpack to exactly
// the length its header gives.
bool UnpackStream(QByteArray &stream);
