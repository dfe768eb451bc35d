#include "ProcessLocale.h"
#include "ServerCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {
// Reads one line from the terminal or from standard input; a secret is not echoed.
QString askLine(const QString &prompt, bool secret)
{
    QTextStream err(stderr);
    err << prompt;
    err.flush();
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (secret && terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // One stream for the whole run: a stream of its own per prompt would read ahead and swallow
    // the lines meant for the next prompt when the answers are piped in.
    static QTextStream in(stdin);
    const QString line = in.readLine();
    if (secret && terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << '\n';
    }
    return line;
}
} // namespace

int main(int argc, char *argv[])
{
    // Started by systemd, usually without LANG: Chinese file names need a UTF-8 character type.
    ProcessLocale::ensureUtf8();
    // Only as the first argument: later ones may be values (a note, a name).
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("qcsale-server " QCSALE_VERSION "\n", stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qcsale-server"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    ServerCommands commands(out, err, askLine);
    const int code = commands.run(QCoreApplication::arguments().mid(1));
    out.flush();
    err.flush();
    return code;
}
