// Writes and reads the hostile workbooks by hand, one process each, to see what they cost:
//   xlsx-hostile write <case> <file> [scale]
//   xlsx-hostile read <file>     prints the rows read (-1: refused), seconds and peak memory
#include "HostileWorkbook.h"
#include "WorkbookReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("write")) {
        const double scale = args.size() > 4 ? args.at(4).toDouble() : 1.0;
        return HostileWorkbook::write(args.at(2), args.at(3), scale) ? 0 : 1;
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("read")) {
        QElapsedTimer timer;
        timer.start();
        const int rows = ReadWholeWorkbook(args.at(2));
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%d rows, %.2f s, peak %ld kB\n", rows, timer.nsecsElapsed() / 1e9,
                    usage.ru_maxrss);
        return 0;
    }
    std::fprintf(stderr, "usage: xlsx-hostile write <%s> <file> [scale] | read <file>\n",
                 qPrintable(HostileWorkbook::cases().join(QLatin1Char('|'))));
    return 2;
}
