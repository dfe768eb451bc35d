/*
 * Turns a signal into an ordinary event of the Qt loop. The handler only writes a byte into a
 * socket pair, since little more than such calls is allowed inside one; the notifier at the other
 * end wakes the loop, and arrived() ends it with code 0.
 */
#include "ServerShutdown.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier
volatile std::sig_atomic_t g_live = 0;

void onSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(g_fds[0], &byte, 1);
    (void)written;
}
} // namespace

ServerShutdown::ServerShutdown(QObject *parent) : QObject(parent)
{
    // Returning here leaves m_notifier null, which tells the destructor that this object owns
    // nothing to undo.
    if (g_live || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0)
        return;
    for (int fd : g_fds)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ServerShutdown::arrived);
    // Set before install(), which does nothing without it.
    g_live = 1;
    install();
}

ServerShutdown::~ServerShutdown()
{
    if (!m_notifier)
        return;
    g_live = 0;
    // The default actions come back before the descriptors are closed, so no later signal writes
    // to a closed one.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void ServerShutdown::install()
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

void ServerShutdown::arrived()
{
    char byte = 0;
    const ssize_t got = ::read(g_fds[1], &byte, 1);
    (void)got;
    QCoreApplication::exit(0);
}
