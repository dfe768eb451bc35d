// Backup benchmark: packs a generated account set of more than 500 MiB (or a given file) into a
// ".fbz" with the program's packer and with `pigz -9 -z -p2` (a zlib stream at level 9 on two
// threads), alternating them in each run, both outputs synced to disk as the program's backups
// are, and unpacks it again. Prints medians, throughput, the ratio against pigz, both packed
// sizes and the peak memory of this process.
#include "AccountSetGenerator.h"
#include "AppError.h"
#include "BackupPacking.h"
#include "InstallationFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
// The size of the generated account set: the realistic business of the statistics benchmarks,
// grown to a bit more than 500 MiB (notes of twelve lines, 130,000 of them).
AccountSetGenerator::Size benchSize()
{
    AccountSetGenerator::Size size;
    size.notes = 130000;
    size.linesPerNote = 12;
    return size;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: backup-bench <account set file> [runs]\n"
                             "       backup-bench --generate <cache folder>\n");
        return 2;
    }
    if (QString::fromLocal8Bit(argv[1]) == QStringLiteral("--generate") && argc > 2) {
        // The account set of the realistic generator, made once in the cache folder; its file
        // is printed. A process of its own, so the engine's memory while generating is not
        // counted as the packer's.
        try {
            const QString file = AccountSetGenerator::cachedInstallation(
                                     QString::fromLocal8Bit(argv[2]), benchSize()) +
                                 QStringLiteral("data/") +
                                 InstallationFiles::DefaultAccountSetName + QStringLiteral(".FDB");
            if (QFileInfo(file).size() < 500LL * 1048576) {
                std::fprintf(stderr, "the generated account set is smaller than 500 MiB\n");
                return 1;
            }
            std::printf("%s\n", file.toLocal8Bit().constData());
        } catch (const AppError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
            return 1;
        }
        return 0;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const qint64 size = QFileInfo(source).size();
    const QString ours = source + QStringLiteral(".ours.fbz");
    const QString theirs = source + QStringLiteral(".pigz.z");
    const QString back = source + QStringLiteral(".back");
    const double mib = size / 1048576.0;
    std::vector<double> oursMs, pigzMs, unpackMs, oursCpu, pigzCpu;
    // Both packers time their own run; which of them goes first changes every iteration, so
    // neither always meets a warmer cache or a quieter machine.
    const auto packOurs = [&]() -> bool {
        QElapsedTimer t;
        const double cpu = cpuMs(RUSAGE_SELF);
        t.start();
        if (!PackFile(source, ours)) {
            std::fprintf(stderr, "packing failed\n");
            return false;
        }
        oursMs.push_back(t.nsecsElapsed() / 1e6);
        oursCpu.push_back(cpuMs(RUSAGE_SELF) - cpu);
        return true;
    };
    const auto packPigz = [&]() -> bool {
        QElapsedTimer t;
        const double cpu = cpuMs(RUSAGE_CHILDREN);
        t.start();
        QProcess pigz;
        pigz.setStandardInputFile(source);
        pigz.setStandardOutputFile(theirs);
        pigz.start(QStringLiteral("pigz"), {QStringLiteral("-9"), QStringLiteral("-z"),
                                            QStringLiteral("-p2"), QStringLiteral("-c")});
        if (!pigz.waitForFinished(-1) || pigz.exitCode() != 0) {
            std::fprintf(stderr, "pigz failed (is the pigz package installed?)\n");
            return false;
        }
        {
            // The packer makes its file durable before naming it; pigz's file is made so too.
            QFile written(theirs);
            if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0) {
                std::fprintf(stderr, "cannot sync pigz's output\n");
                return false;
            }
        }
        pigzMs.push_back(t.nsecsElapsed() / 1e6);
        pigzCpu.push_back(cpuMs(RUSAGE_CHILDREN) - cpu);
        return true;
    };
    for (int i = 0; i < runs; ++i) {
        const bool packed = i % 2 == 0 ? packOurs() && packPigz() : packPigz() && packOurs();
        if (!packed)
            return 1;

        QElapsedTimer t;
        t.start();
        if (!UnpackFile(ours, back)) {
            std::fprintf(stderr, "unpacking failed\n");
            return 1;
        }
        unpackMs.push_back(t.nsecsElapsed() / 1e6);
    }
    // The unpacked copy must be the source byte for byte.
    QFile a(source), b(back);
    bool same = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size();
    while (same && !a.atEnd())
        same = a.read(1 << 20) == b.read(1 << 20);
    const double o = median(oursMs), p = median(pigzMs), u = median(unpackMs);
    std::printf("account set                      : %8.1f MiB\n", mib);
    std::printf("pack, ours                       : %8.0f ms  %6.1f MiB/s  -> %.1f MiB\n", o,
                mib / (o / 1000), QFileInfo(ours).size() / 1048576.0);
    std::printf("pack, pigz -9 -z -p2 + fsync     : %8.0f ms  %6.1f MiB/s  -> %.1f MiB\n", p,
                mib / (p / 1000), QFileInfo(theirs).size() / 1048576.0);
    std::printf("processor time, ours / pigz      : %8.0f ms / %.0f ms\n", median(oursCpu),
                median(pigzCpu));
    std::printf("throughput ours / pigz           : %8.2f  (target >= 1.00) %s\n", p / o,
                p / o >= 1.0 ? "met" : "MISSED");
    std::printf("unpack, ours                     : %8.0f ms  %6.1f MiB/s\n", u, mib / (u / 1000));
    std::printf("unpacked equals the source       : %s\n", same ? "yes" : "NO");
    std::printf("peak memory of this process      : %8.1f MiB  (target <= 100) %s\n",
                peakKiB() / 1024.0, peakKiB() <= 100 * 1024 ? "met" : "MISSED");
    QFile::remove(ours);
    QFile::remove(theirs);
    QFile::remove(back);
    return same ? 0 : 1;
}
