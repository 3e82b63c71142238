#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace zp::qt {

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Never closed: a handler running late must not write into a descriptor used for
// something else by then.
int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t firstSignal = 0;

extern "C" void onTerminationSignal(int sig) {
    const int saved = errno;
    if (firstSignal == 0) firstSignal = sig;
    const char byte = 1;
    if (pipeFds[1] >= 0) [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}
}  // namespace

TerminationSignals::TerminationSignals() {
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {}
        emit terminationRequested();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    // A signal that came before the notifier existed is not lost.
    if (firstSignal != 0) {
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
