/*
 * Turns SIGTERM and SIGINT into an orderly end of the Qt event loops. The handler only writes a
 * byte to a socket pair, as little else is allowed inside a signal handler; the notifier then
 * calls arrived() in the event loop, where Qt may be used. The descriptors and flags are global,
 * so one object at a time can be in use.
 */
#include "ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier
volatile std::sig_atomic_t g_live = 0;
bool g_received = false;

void onSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(g_fds[0], &byte, 1);
    (void)written;
}
} // namespace

ShutdownSignals::ShutdownSignals()
{
    g_received = false;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) {
        qWarning("No pipe for termination signals; they end the program the default way.");
        return;
    }
    // Programs started from here do not inherit the descriptors. The handler's end is also
    // non-blocking, so a full buffer cannot hang the program inside a signal.
    for (int fd : g_fds)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::arrived);
    g_live = 1;
    install();
}

ShutdownSignals::~ShutdownSignals()
{
    if (!g_live)
        return;
    g_live = 0;
    // The default handling returns before the descriptors are closed, so onSignal() does not write
    // to a closed one.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void ShutdownSignals::install()
{
    if (!g_live)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool ShutdownSignals::received()
{
    return g_received;
}

void ShutdownSignals::arrived()
{
    char byte = 0;
    const ssize_t got = ::read(g_fds[1], &byte, 1);
    (void)got;
    g_received = true;
    qWarning("Termination requested: the program ends.");
    // Leaves every running event loop, the modal windows' included; loops started afterwards
    // return at once.
    QCoreApplication::exit(0);
}
