#pragma once

#include <QStringList>

// Temporary files that a process of this program leaves behind only when it is killed in the
// middle of its work (a backup's copy, a restore's unpacked database). Each part of the program
// knows its own names; what they share is here: a file still open in a live process is never
// removed, so a second instance at work keeps its files.
namespace LeftoverFiles {
// Whether a process with this id exists (one of another user too).
bool processAlive(qint64 pid);
// Removes the regular files (or links) among `paths` that no live process of this user holds
// open; returns the ones removed.
QStringList removeUnheld(const QStringList &paths);
} // namespace LeftoverFiles
