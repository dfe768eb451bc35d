#pragma once

#include <QStringList>

// What a workstation killed in the middle of a backup or a restore leaves behind, removed at the
// next start: the hidden copy a backup packs (".qcsale-copy-*", in the backup folders and beside
// the account sets), the unpacked database of a restore (".qcsale-restore-*.FDB" in data/) and
// the replaced set's link of a restore ("<set>_<yyyyMMddHHmmss>.replaced.bak" in data/, only
// while "<set>.FDB" is there, so that a set is never left without its file). Only these names,
// and only files that no live process holds open.
class LeftoverCleanupService
{
public:
    // `autoDir` is the backup folder of the settings (blank: only the default one beside the
    // program). Returns the files removed.
    static QStringList run(const QString &appPath, const QString &autoDir);
    // The leftovers found, without removing anything.
    static QStringList candidates(const QString &appPath, const QString &autoDir);
};
