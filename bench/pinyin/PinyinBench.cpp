// Pinyin initials benchmark: characters per second of PinyinInitials over a page of names,
// against the plain GBK conversion of the same names measured in the same run.
// Usage: pinyin-bench [names] [rounds]
#include "PinyinInitials.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Names like those of a product or customer list: two to eight characters of GB2312 (its level 1
// and 2 areas), now and then with a model number or a size in ASCII.
QStringList makeNames(int count)
{
    QRandomGenerator random(20240601);
    QStringList names;
    names.reserve(count);
    QStringDecoder fromGbk("GBK");
    for (int k = 0; k < count; ++k) {
        QByteArray gbk;
        const int chinese = 2 + int(random.bounded(7));
        for (int c = 0; c < chinese; ++c) {
            gbk.append(char(0xB0 + random.bounded(0xD7 - 0xB0)));
            gbk.append(char(0xA1 + random.bounded(0xFE - 0xA1 + 1)));
        }
        if (random.bounded(3) == 0)
            gbk.append(" " + QByteArray::number(random.bounded(1000)) + "ml");
        names.append(fromGbk.decode(gbk));
    }
    return names;
}

// The best of the rounds, in seconds: the least disturbed by the rest of the machine.
double bestSeconds(int rounds, const std::function<qsizetype()> &work, qsizetype &sink)
{
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        sink += work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 200000;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 7;

    const QStringList names = makeNames(count);
    qsizetype characters = 0;
    for (const QString &name : names)
        characters += name.size();
    std::vector<QByteArray> gbkNames;
    gbkNames.reserve(names.size());
    QStringEncoder toGbk("GBK", QStringConverter::Flag::Stateless);
    for (const QString &name : names)
        gbkNames.push_back(toGbk.encode(name));

    qsizetype sink = 0;
    const double convert = bestSeconds(
        rounds,
        [&] {
            qsizetype bytes = 0;
            // One converter for the whole run, as the routine keeps one per thread.
            for (const QString &name : names) {
                const QByteArray gbk = toGbk.encode(name);
                bytes += gbk.size();
            }
            return bytes;
        },
        sink);
    const double routine = bestSeconds(
        rounds,
        [&] {
            qsizetype letters = 0;
            for (const QByteArray &gbk : gbkNames)
                letters += PinyinInitials(gbk, PinyinUnknownAsQuestionMark, 255).size();
            return letters;
        },
        sink);
    const double whole = bestSeconds(
        rounds,
        [&] {
            qsizetype letters = 0;
            for (const QString &name : names)
                letters += PinyinInitials(name, PinyinUnknownAsQuestionMark, 255).size();
            return letters;
        },
        sink);

    QTextStream out(stdout);
    const auto perSecond = [&](double seconds) { return double(characters) / seconds / 1e6; };
    out << "names " << count << ", characters " << characters << ", best of " << rounds
        << " rounds (checksum " << sink << ")\n";
    out << QStringLiteral("GBK conversion (baseline)      : %1 M chars/s\n")
               .arg(perSecond(convert), 8, 'f', 2);
    out << QStringLiteral("PinyinInitials on GBK bytes    : %1 M chars/s\n")
               .arg(perSecond(routine), 8, 'f', 2);
    out << QStringLiteral("PinyinInitials on text         : %1 M chars/s\n")
               .arg(perSecond(whole), 8, 'f', 2);
    out << QStringLiteral("speed ratio, bytes / baseline  : %1\n")
               .arg(convert / routine, 8, 'f', 2);
    out << QStringLiteral("speed ratio, text / baseline   : %1\n").arg(convert / whole, 8, 'f', 2);
    return 0;
}
