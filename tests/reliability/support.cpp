/*
 * Runs test bodies in a forked child and reads process memory figures and directory names for the
 * reliability tests. The child prepares its isolation, runs the body and sends its result string
 * through a pipe; the parent collects that text, then checks how the child ended. An empty string
 * means success.
 */
#include "tests/reliability/support.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zp::reliability {

namespace fs = std::filesystem;

bool isRoot() { return ::geteuid() == 0; }

std::string runInChild(const ChildOptions& options, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            if (options.privateMounts &&
                (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
                result = "SKIP: no mount namespace of our own here";
            // Comes after the mount step, which needs the privileges given up here. Groups change
            // before the user id, since a process that is no longer root may not set them.
            if (result.empty() && options.asNobody && isRoot()) {
                const gid_t nogroup = 65534;
                if (::setgroups(1, &nogroup) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                    ::setresuid(65534, 65534, 65534) != 0)
                    result = "SKIP: cannot drop root to run as nobody";
            }
            if (result.empty()) result = body();
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    // Reads to end of file before waiting: a child blocked on a full pipe could never exit.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process died (status " + std::to_string(status) + ")" + (out.empty() ? "" : ": " + out);
    return out;
}

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    // statm counts pages: with 4096-byte pages, 300 resident pages give 300 * 4 = 1200 KiB.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long peakResidentKb() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened gives an empty list, as an empty one does.
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zp::reliability
