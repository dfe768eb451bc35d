#include "ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier
volatile std::sig_atomic_t g_live = 0;
bool g_received = false;
std::atomic<bool> g_taken{false};

void unblockInChild()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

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
    g_taken = false;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) {
        qWarning("No pipe for termination signals; they end the program the default way.");
        return;
    }
    for (int fd : g_fds)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::arrived);
    g_live = 1;
    install();
    // The database engine's threads start later from this thread and inherit its signal mask:
    // with the termination signals blocked here, a signal can never interrupt the engine in the
    // middle of its work (a wait cut short there leaves a detach spinning for ever). A thread of
    // its own takes the signals instead.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Programs started from here (the updater, a restart, an input method) get the usual mask.
    static const bool atFork = pthread_atfork(nullptr, nullptr, unblockInChild) == 0;
    (void)atFork;
    static const bool waiting = [set] {
        std::thread([set] {
            for (;;) {
                int signal = 0;
                if (sigwait(&set, &signal) != 0)
                    continue;
                // A second signal, or one after the orderly end began, ends the program at once.
                if (g_taken.exchange(true) || !g_live)
                    ::_exit(128 + signal);
                onSignal(signal);
            }
        }).detach();
        return true;
    }();
    (void)waiting;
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
    // Leaves every running event loop, the modal windows' included. A loop that goes on after
    // the one inside it returned (the main window's, once a question box is gone) is told again
    // until the program is through.
    QCoreApplication::exit(0);
    auto *again = new QTimer(this);
    connect(again, &QTimer::timeout, this, [] { QCoreApplication::exit(0); });
    again->start(20);
}
