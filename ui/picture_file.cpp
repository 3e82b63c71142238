#include <cerrno>
#include <filesystem>

#include "ui/picture_decoder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zp {

namespace {

class DescriptorFile final : public PictureFile {
public:
    DescriptorFile(int fd, int64_t size) : fd_(fd), size_(size) {}
    ~DescriptorFile() override {
#ifdef _WIN32
        _close(fd_);
#else
        ::close(fd_);
#endif
    }
    int64_t size() const override { return size_; }
    size_t readAt(int64_t offset, void* into, size_t n) override {
        if (offset < 0 || offset >= size_) return 0;
        if (static_cast<int64_t>(n) > size_ - offset) n = static_cast<size_t>(size_ - offset);
        size_t done = 0;
        while (done < n) {
#ifdef _WIN32
            if (_lseeki64(fd_, offset + static_cast<int64_t>(done), SEEK_SET) < 0) break;
            const int chunk = static_cast<int>(std::min<size_t>(n - done, 1u << 30));
            const int got = _read(fd_, static_cast<char*>(into) + done, static_cast<unsigned>(chunk));
#else
            const ssize_t got = ::pread(fd_, static_cast<char*>(into) + done, n - done,
                                        static_cast<off_t>(offset + static_cast<int64_t>(done)));
            if (got < 0 && errno == EINTR) continue;
#endif
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        return done;
    }

private:
    int fd_;
    int64_t size_;
};

}  // namespace

std::optional<std::vector<uint8_t>> PictureFile::read(int64_t offset, size_t n) {
    try {
        std::vector<uint8_t> bytes(n);
        bytes.resize(readAt(offset, bytes.data(), n));
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::unique_ptr<PictureFile> openPictureFile(const std::string& path) {
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
#ifdef _WIN32
    const int fd = _wopen(p.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return nullptr;
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG || st.st_size > kMaxImageFileBytes) {
        _close(fd);
        return nullptr;
    }
#else
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxImageFileBytes) {
        ::close(fd);
        return nullptr;
    }
#endif
    try {
        return std::make_unique<DescriptorFile>(fd, static_cast<int64_t>(st.st_size));
    } catch (const std::bad_alloc&) {
#ifdef _WIN32
        _close(fd);
#else
        ::close(fd);
#endif
        return nullptr;
    }
}

}  // namespace zp
