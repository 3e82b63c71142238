#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

namespace zp::qt {

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Never closed: a handler running late must not write into a descriptor used for
// something else by then.
int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t firstSignal = 0;

// The sockets the forced end shuts: set on the event thread, read by the watchdog. Never
// closed before the process ends, so a number here always names the same socket.
std::atomic<int> sockets[4] = {-1, -1, -1, -1};
std::atomic<bool> loopEnded{false};
sem_t signalled;
std::atomic<bool> watching{false};

// Waits for the first signal, gives the event thread its time to end the program the
// usual way, then ends it itself. Blocked in sem_wait until then: no wake-ups.
void watchdog() {
    while (::sem_wait(&signalled) != 0) {}
    struct timespec pause = {0, TerminationSignals::kForcedEndMs * 1000000L};
    while (::nanosleep(&pause, &pause) != 0) {}
    for (std::atomic<int>& s : sockets)
        if (const int fd = s.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (!loopEnded) {
        static const char line[] = "z_palto: ended by a signal while a file operation was still pending\n";
        [[maybe_unused]] ssize_t n = ::write(2, line, sizeof line - 1);
    }
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(firstSignal, &sa, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, firstSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::kill(::getpid(), firstSignal);
    ::_exit(128 + firstSignal);
}

extern "C" void onTerminationSignal(int sig) {
    const int saved = errno;
    if (firstSignal == 0) {
        firstSignal = sig;
        if (watching) ::sem_post(&signalled);
    }
    const char byte = 1;
    if (pipeFds[1] >= 0) [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}
}  // namespace

void TerminationSignals::shutOnForcedEnd(int socket) {
    for (std::atomic<int>& s : sockets) {
        int none = -1;
        if (s.compare_exchange_strong(none, socket)) return;
    }
}

void TerminationSignals::eventLoopEnded() { loopEnded = true; }

TerminationSignals::TerminationSignals() {
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {}
        emit terminationRequested();
    });
    if (!watching && ::sem_init(&signalled, 0, 0) == 0) {
        // The watchdog takes no termination signal itself: they go to the event thread.
        sigset_t all, before;
        sigemptyset(&all);
        for (int sig : kSignals) sigaddset(&all, sig);
        ::pthread_sigmask(SIG_BLOCK, &all, &before);
        try {
            std::thread(watchdog).detach();
            watching = true;
        } catch (const std::system_error&) {
            std::fputs("z_palto: no thread to watch for termination signals\n", stderr);
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    // A signal that came before the notifier existed is not lost.
    if (firstSignal != 0) {
        if (watching) ::sem_post(&signalled);
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
    }
}

// The handler stays: the process is ending, and a signal now only waits for the end.
TerminationSignals::~TerminationSignals() = default;

int TerminationSignals::received() { return firstSignal; }

void TerminationSignals::endByReceivedSignal() {
    const int sig = firstSignal;
    if (sig == 0) return;
    std::fflush(nullptr);
    // Once: the others of the burst stay blocked and die with the process.
    sigset_t all;
    sigemptyset(&all);
    for (int s : kSignals) sigaddset(&all, s);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    ::raise(sig);  // pending while blocked
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    ::_exit(128 + sig);  // not reached: the default action has ended the process
}

}  // namespace zp::qt
