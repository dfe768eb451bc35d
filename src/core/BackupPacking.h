#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The packed form of a backup file (".fbz"): the length of the uncompressed data as a 32-bit
// little-endian integer, then the data as one zlib stream at level 9. The length field limits a
// backup to databases below 2 GiB.

// Replaces the content of the stream by its packed form. Returns false, leaving the stream as it
// was, when the stream is empty, too large or cannot be compressed.
bool PackStream(QByteArray &stream);
// Replaces the packed content of the stream by the data it holds. Returns false, leaving the
// stream as it was, when the stream is empty, truncated, corrupt, or does not unpack to exactly
// the length its header gives.
bool UnpackStream(QByteArray &stream);

// The same format written and read file to file, holding only a few megabytes in memory whatever
// the file size. Packing deflates blocks of the file on two threads at once (libdeflate, level 9),
// checks each block by inflating it, and joins them into one zlib stream with the Adler-32 of the
// whole data: what the in-memory unpacker and zlib itself read. The target is written under a
// temporary name in its folder and appears under its own name only when complete.
//
// The progress callback, when given, is called from the calling thread with the bytes of the
// source handled so far and the source's size; returning false cancels, leaving no target.
using PackProgress = std::function<bool(qint64 done, qint64 total)>;
// The target is created readable and writable by its owner only: a backup holds the whole books.
// Returns false when the source is empty, larger than the format holds, unreadable, the target
// cannot be written, or the work was cancelled.
bool PackFile(const QString &source, const QString &target,
              const PackProgress &progress = PackProgress());
// Returns false when the source is no packed file or is damaged (see UnpackStream), the target
// cannot be written, or the work was cancelled.
bool UnpackFile(const QString &source, const QString &target,
                const PackProgress &progress = PackProgress());
// The same into an open device, written from its current position.
bool UnpackFileTo(const QString &source, class QIODevice &out,
                  const PackProgress &progress = PackProgress());
// Writes an already packed backup (a download) the way PackFile writes its target: owner only,
// complete or not at all. Returns false, with the system's reason in error, when it cannot.
bool WriteOwnerOnlyFile(const QString &target, const QByteArray &data, QString *error = nullptr);
