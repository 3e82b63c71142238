// Files on Windows: Win32 calls throughout, so every failure has the system's own words.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <random>

#include "ui/files.h"
#include "ui/program.h"
#include "ui/system_files.h"

namespace zp {

namespace fs = std::filesystem;

const char PathSeparator[] = "\\";

namespace {

// The system's own text for a Win32 error, in the user's language (the C runtime's texts
// are English whatever the user reads).
std::string windowsReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // The user's language may have no text for this code; the second call, with language 0, lets
    // Windows search its default languages.
    if (!FormatMessageW(flags, nullptr, code, GetUserDefaultUILanguage(), reinterpret_cast<wchar_t*>(&text), 0,
                        nullptr))
        FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (text) {
        // With length -1 the count includes the ending zero: a text of 20 bytes gives 21, and the
        // string is sized to 20.
        int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        out.resize(n > 0 ? n - 1 : 0);
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
        LocalFree(text);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    }
    return out.empty() ? "error " + std::to_string(code) : out;
}

// Has to follow the failed call directly, since another Win32 call may overwrite the error code.
std::string lastWindowsError() { return windowsReason(GetLastError()); }

}  // namespace

// Writes a temporary file beside the target and then moves it over, so a failed write leaves the
// old contents in place. Returns an empty string on success, else the reason.
std::string replaceFileContentsHere(const std::string& path, std::string_view bytes) {
    const fs::path target = toPath(path);
    std::random_device rd;
    fs::path temp = target;
    temp += "." + std::to_string(rd() % 1000000) + ".tmp";

    // A read-only settings file stays as it is: its attribute says so.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return windowsReason(ERROR_ACCESS_DENIED);
    // CREATE_NEW fails if the name is taken, so another writer's temporary file is not
    // overwritten.
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return lastWindowsError();
    DWORD err = 0, written = 0;
    // A write can succeed and still store fewer bytes than asked; that counts as a failure too.
    // The steps below keep the first error.
    if (!WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) err = GetLastError();
    else if (written != bytes.size()) err = ERROR_WRITE_FAULT;
    // The bytes are flushed before the move, so that the target's name does not come to stand for
    // data not yet on the disk.
    if (!err && !FlushFileBuffers(f)) err = GetLastError();
    // The file was opened without sharing, so it has to be closed before it can be moved or
    // deleted.
    if (!CloseHandle(f) && !err) err = GetLastError();
    if (!err && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = GetLastError();
    if (err) {
        DeleteFileW(temp.c_str());
        return windowsReason(err);
    }
    removeStaleTemporaries(target, temp);
    return "";
}

std::string makeOneDirectory(const fs::path& dir) {
    // A name already taken counts as success, whether a folder or a file has it.
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return lastWindowsError();
    return "";
}

std::string notADirectoryReason() { return windowsReason(ERROR_DIRECTORY); }

// On success the caller owns the descriptor and ends it with closeFile. On failure the result is
// -1 and size is left untouched.
int openRegularFile(const std::string& path, int64_t maxBytes, int64_t& size) {
    // Binary mode keeps the C runtime from translating line ends and from taking a Ctrl-Z byte as
    // the end of the file.
    const int fd = _wopen(toPath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return -1;
    struct _stat64 st;
    // A file of exactly maxBytes is still accepted.
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG || st.st_size > maxBytes) {
        _close(fd);
        return -1;
    }
    size = static_cast<int64_t>(st.st_size);
    return fd;
}

// Returns the number of bytes read; fewer than n means the file ended or a call failed, and the
// two are not told apart.
size_t readFileAt(int fd, int64_t offset, void* into, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (_lseeki64(fd, offset + static_cast<int64_t>(done), SEEK_SET) < 0) break;
        // _read takes no count above INT_MAX, so a large read goes in pieces of at most 1 GiB: 2.5
        // GiB takes at least three rounds.
        const int chunk = static_cast<int>(std::min<size_t>(n - done, 1u << 30));
        const int got = _read(fd, static_cast<char*>(into) + done, static_cast<unsigned>(chunk));
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void closeFile(int fd) { _close(fd); }

}  // namespace zp
