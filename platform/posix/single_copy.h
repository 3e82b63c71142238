#pragma once
#include <string>

namespace zp::qt {

// The count of running copies, per user: an exclusive flock on a lock file in
// $XDG_RUNTIME_DIR (or /tmp/z_palto-UID.lock), held for as long as this process lives. The
// kernel drops the lock with the process, so a killed copy never leaves it held. The file
// is used only if it is a regular file of the user's own that nobody else may open; a
// name taken by someone else sends the lock to /tmp/z_palto-UID/ (the user's, mode 0700),
// or, failing that, the saver runs without one. Nobody else can hold it.
class SingleCopyLock {
public:
    SingleCopyLock() = default;
    SingleCopyLock(const SingleCopyLock&) = delete;
    SingleCopyLock& operator=(const SingleCopyLock&) = delete;
    ~SingleCopyLock();

    // 2 when another copy holds the lock, 1 otherwise (also when no lock file can be
    // made: better a second copy than no saver at all). Asks once, then keeps the answer.
    int runningCopies();

    // Gives the lock up before the process ends: a process whose last thread is stuck in a
    // read (a dead mount) lives on, and with it its descriptors, until the read returns.
    void release();

    static std::string lockPath();

private:
    int fd_ = -1;
    int answer_ = 0;
};

}  // namespace zp::qt
