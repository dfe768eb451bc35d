#pragma once

#include <QString>
#include <QStringList>

// The program's version, set once in CMake: four numbers (major.minor.release.build).
class AppVersion
{
public:
    static QString full() { return QStringLiteral(QCSALE_VERSION); }
    // The first two numbers, as the title bar shows them.
    static QString shortText() { return full().section(QLatin1Char('.'), 0, 1); }
};
