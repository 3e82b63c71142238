#include "platform/posix/address_space_holder.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zp::qt {

namespace {

// The helper's stack, in the shared address space, which nothing else uses.
alignas(64) char holderStack[64 * 1024];
int processFd = -1;  // the ending process, as the helper watches it

// In the helper: system calls only, none of the C library's state (errno, which they may
// set, is the ending thread's and no longer read).
int holder(void*) {
    // No signal of the process's handlers reaches it: they are the process's, not its own.
    const unsigned long all = ~0ul;
    ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &all, nullptr, sizeof all);
    // Its descriptors are copies of the process's: all go but the one it watches, so that
    // nothing the process had open outlives it.
    const unsigned watched = static_cast<unsigned>(processFd);
    const bool ranged = (watched == 0 || ::syscall(SYS_close_range, 0u, watched - 1, 0) == 0) &&
                        ::syscall(SYS_close_range, watched + 1, ~0u, 0) == 0;
    if (!ranged)  // a system without close_range: one by one, as far as a process usually goes
        for (unsigned fd = 0; fd < 65536; ++fd)
            if (fd != watched) ::syscall(SYS_close, fd);
    // Not to be taken for a running copy of the program by its name.
    static const char name[16] = "z_palto:freeing";
    ::syscall(SYS_prctl, PR_SET_NAME, name, 0, 0, 0);
    // It ends once the whole process has, every thread: were it to end first, the last of
    // them would free the pages.
    pollfd gone{processFd, POLLIN, 0};
    while (::syscall(SYS_ppoll, &gone, 1, nullptr, nullptr, 0) != 1) {
    }
    ::syscall(SYS_exit, 0);
    return 0;
}

}  // namespace

int holdAddressSpaceAfterEnd() {
    processFd = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (processFd < 0) return 0;
    // A process of its own (a thread would end with the process), in the same address
    // space, with the signal a child ends with.
    const int pid = ::clone(holder, holderStack + sizeof holderStack, CLONE_VM | SIGCHLD, nullptr);
    ::close(processFd);  // the helper has its own copy
    return pid > 0 ? pid : 0;
}

}  // namespace zp::qt
