/*
 * Reads, replaces and inspects files and directories named by UTF-8 paths, giving failure back as
 * an empty optional or a reason string. Settings reads pass through readWithinLimit, which may
 * hand the work to another thread and stop waiting for it; slowPaths then remembers the path, so
 * later reads of it return empty at once. limitSettingsReads sets the wait for the reads that
 * follow it. replaceFileContents also works off the calling thread but waits for its result.
 */
#include "ui/files.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "ui/off_thread.h"
#include "ui/system_files.h"

namespace zp {

namespace fs = std::filesystem;

namespace {

// Negative means no limit, and reads then run on the calling thread.
std::atomic<int> settingsReadWait{-1};

// Paths whose read took too long: not waited for again in this run.
std::mutex slowMutex;
std::set<std::string> slowPaths;

bool knownSlow(const std::string& path) {
    const std::lock_guard lock(slowMutex);
    return slowPaths.count(path) != 0;
}

void tooSlow(const std::string& path) {
    const std::lock_guard lock(slowMutex);
    // The insertion succeeds for one caller only, so the line is printed once per path even when
    // two threads run out of time on it together.
    if (slowPaths.insert(path).second)
        std::fprintf(stderr, "z_palto: reading %s takes too long; going on without it\n", path.c_str());
}

// `read` on a thread of its own within the limit, or here when there is none.
template <class T>
std::optional<T> readWithinLimit(const std::string& path, std::function<std::optional<T>()> read) {
    // Loaded once, so the test and the wait below use the same value even if the limit changes in
    // between.
    const int wait = settingsReadWait;
    if (wait < 0) return read();
    if (knownSlow(path)) return std::nullopt;
    // Two optionals are nested: an empty outer one counts as out of time and marks the path slow,
    // while an empty inner one is a finished read that found nothing.
    const auto got = offThread<std::optional<T>>(wait, std::move(read));
    if (!got) tooSlow(path);
    return got ? *got : std::nullopt;
}

}  // namespace

void limitSettingsReads(int waitMs) { settingsReadWait = waitMs; }

std::optional<char> readFirstByte(const std::string& path) {
    // The path is captured by value because the read may still be running after this call has
    // given up on it.
    return readWithinLimit<char>(path, [path]() -> std::optional<char> {
        std::error_code ec;
        // Checked before opening, since opening a FIFO could block until a writer comes.
        if (!fs::is_regular_file(toPath(path), ec)) return std::nullopt;
        std::ifstream in(toPath(path), std::ios::binary);
        char c;
        if (!in.get(c)) return std::nullopt;
        return c;
    });
}

std::optional<std::vector<uint8_t>> readSettingsFile(const std::string& path, int64_t maxBytes) {
    return readWithinLimit<std::vector<uint8_t>>(path, [path, maxBytes] { return readWholeFile(path, maxBytes); });
}

std::string replaceFileContents(const std::string& path, std::string_view bytes) {
    return *offThread<std::string>(-1, [path, text = std::string(bytes)] { return replaceFileContentsHere(path, text); });
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, int64_t maxBytes) {
    std::error_code ec;
    const fs::path p = toPath(path);
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    const auto size = fs::file_size(p, ec);
    // Checked before the buffer is allocated; a file of exactly maxBytes is still accepted.
    if (ec || static_cast<int64_t>(size) > maxBytes) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    // An empty file skips the read and yields an empty vector, not nullopt. A file that shrank
    // since its size was taken fails here.
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

std::string parentDirectory(const std::string& path) {
    const fs::path parent = toPath(path).parent_path();
    const std::u8string text = parent.u8string();
    return std::string(text.begin(), text.end());
}

// Works upwards by recursion until a directory exists, then creates on the way back: with only a
// present, a/b/c makes a/b and then a/b/c.
std::string makePrivateDirectories(const std::string& path) {
    if (path.empty()) return "";
    std::error_code ec;
    const fs::path target = toPath(path);
    if (fs::is_directory(target, ec)) return "";
    const fs::path parent = target.parent_path();
    // The parent is empty for a bare relative name and equals the path itself at a root; either
    // ends the climb.
    if (!parent.empty() && parent != target) {
        const std::u8string up = parent.u8string();
        const std::string failure = makePrivateDirectories(std::string(up.begin(), up.end()));
        if (!failure.empty()) return failure;
    }
    const std::string failure = makeOneDirectory(target);
    if (!failure.empty()) return failure;
    if (!fs::is_directory(target, ec)) return notADirectoryReason();
    return "";
}

void removeStaleTemporaries(const std::filesystem::path& target, const std::filesystem::path& keep) {
    namespace fs = std::filesystem;
    const std::string prefix = target.filename().string() + ".", suffix = ".tmp";
    std::error_code ec;
    // A bare file name has no parent part, so the current directory is listed instead.
    for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than both ends together, leaving at least one character between
        // them: for a.ini, a.ini.12.tmp goes on with 12, while a.ini..tmp is skipped.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || it->path() == keep) continue;
        std::error_code quiet;
        // symlink_status does not follow links, so a link with a matching name is left alone.
        // Errors go to a separate code, so one failed removal does not end the loop.
        if (fs::is_regular_file(fs::symlink_status(it->path(), quiet))) fs::remove(it->path(), quiet);
    }
}

}  // namespace zp

namespace zp {

PathKind kindOfPath(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(toPath(path), ec);
    if (ec || !std::filesystem::exists(status)) return PathKind::Unknown;
    return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::Other;
}

bool isAbsolutePath(const std::string& path) { return toPath(path).is_absolute(); }

}  // namespace zp
