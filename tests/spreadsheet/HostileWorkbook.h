#pragma once

#include <QString>
#include <QStringList>

// .xlsx files made to cost a reader as much memory or time as possible: elements nested millions
// deep in each part, entities that expand a billion times, a part that unpacks a hundred
// thousand times its packed size, tens of millions of empty shared strings. They are generated
// while they are packed, never held in memory whole.
namespace HostileWorkbook {
// The names of the cases.
QStringList cases();
// Writes the case; `scale` multiplies its size (1 is the full hostile size, a small one makes a
// seed for the fuzz corpus). False when the case cannot be written here (a packing method this
// libzip lacks).
bool write(const QString &name, const QString &path, double scale = 1.0);
} // namespace HostileWorkbook
