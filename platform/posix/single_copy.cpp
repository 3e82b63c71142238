#include "platform/posix/single_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zp::qt {

namespace {

// Opens a lock file that is this user's alone: a regular file it owns, which nobody else
// may open. Anything else at that name (another user's file, a FIFO, a link) is left as it
// is: -1.
int openOwnLockFile(const std::string& path) {
    // O_NOFOLLOW: in a shared /tmp the name must not lead us to someone else's file.
    // O_NONBLOCK: nor may a FIFO put there keep us waiting.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A directory of this user's own in /tmp, for when the usual name is taken by someone
// else: made with mode 0700, or found so and owned by the user. "" when there is none.
std::string privateDirectory() {
    const std::string dir = "/tmp/z_palto-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return "";
    return dir;
}

}  // namespace

std::string SingleCopyLock::lockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::string(runtime) + "/z_palto.lock";
    return "/tmp/z_palto-" + std::to_string(::getuid()) + ".lock";
}

int SingleCopyLock::runningCopies() {
    if (answer_) return answer_;
    std::string path = lockPath();
    fd_ = openOwnLockFile(path);
    if (fd_ < 0) {
        // The name is not ours to use (or cannot be made): the user's own directory then,
        // where nobody else can put anything.
        const std::string dir = privateDirectory();
        if (!dir.empty()) fd_ = openOwnLockFile(path = dir + "/z_palto.lock");
    }
    if (fd_ < 0) {
        std::fprintf(stderr, "z_palto: no lock file of this user's own at %s; running without the single-copy lock\n",
                     lockPath().c_str());
        return answer_ = 1;
    }
    // Only this user can hold a lock on a file only this user can open: held, it is
    // another copy of this user's.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return answer_ = 1;
    const bool held = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return answer_ = held ? 2 : 1;
}

void SingleCopyLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

SingleCopyLock::~SingleCopyLock() { release(); }

}  // namespace zp::qt
