#include "platform/posix/single_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zp::qt {

std::string SingleCopyLock::lockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::string(runtime) + "/z_palto.lock";
    return "/tmp/z_palto-" + std::to_string(::getuid()) + ".lock";
}

int SingleCopyLock::runningCopies() {
    if (answer_) return answer_;
    // O_NOFOLLOW: in a shared /tmp the name must not lead us to someone else's file.
    fd_ = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return answer_ = 1;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return answer_ = 1;
    const bool held = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return answer_ = held ? 2 : 1;
}

SingleCopyLock::~SingleCopyLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace zp::qt
