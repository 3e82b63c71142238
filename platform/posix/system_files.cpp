// Files on POSIX systems: the settings file, its directories and the pictures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "ui/files.h"
#include "ui/program.h"
#include "ui/system_files.h"

namespace zp {

namespace fs = std::filesystem;

const char PathSeparator[] = "/";

namespace {
std::string reasonOf(int err) { return std::strerror(err); }
}  // namespace

namespace {
// Where a name leads: a symbolic link followed to its target (also one still to be made),
// so that the file the link names is replaced, and the link stays a link.
fs::path followLinks(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

// The rename is on the disk once the directory that holds the name is.
void syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

std::string replaceFileContentsHere(const std::string& path, std::string_view bytes) {
    const fs::path target = followLinks(toPath(path));
    std::random_device rd;
    fs::path temp = target;
    temp += "." + std::to_string(rd() % 1000000) + ".tmp";

    // A read-only settings file stays as it is, even for a user who may replace it.
    struct stat st;
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && (st.st_mode & 0222) == 0) return reasonOf(EACCES);
    // A device or a FIFO named as the settings file is never replaced by a file (as root,
    // /dev/null would be).
    if (existed && S_ISDIR(st.st_mode)) return reasonOf(EISDIR);
    if (existed && !S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
    if (fd < 0) return reasonOf(errno);
    // The new file keeps the old one's permissions (a private 0600 file stays private).
    if (existed) ::fchmod(fd, st.st_mode & 07777);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        std::error_code ec;
        fs::remove(temp, ec);
        return reasonOf(err);
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = ok ? 0 : errno;
    if (std::fflush(f) != 0 && ok) { ok = false; err = errno; }
    if (ok && ::fsync(fileno(f)) != 0) { ok = false; err = errno; }
    if (std::fclose(f) != 0 && ok) { ok = false; err = errno; }
    std::error_code ec;
    if (!ok) {
        fs::remove(temp, ec);
        return reasonOf(err ? err : EIO);
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::string reason = reasonOf(errno);
        fs::remove(temp, ec);
        return reason;
    }
    syncDirectory(target.parent_path());
    removeStaleTemporaries(target, temp);
    return "";
}

std::string makeOneDirectory(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return reasonOf(errno);
    return "";
}

std::string notADirectoryReason() { return reasonOf(ENOTDIR); }

int openRegularFile(const std::string& path, int64_t maxBytes, int64_t& size) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(toPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return -1;
    }
    size = static_cast<int64_t>(st.st_size);
    return fd;
}

size_t readFileAt(int fd, int64_t offset, void* into, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, static_cast<char*>(into) + done, n - done,
                                    static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void closeFile(int fd) { ::close(fd); }

}  // namespace zp
