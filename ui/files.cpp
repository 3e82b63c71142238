#include "ui/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zp {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

#ifdef _WIN32
// The system's own text for a Win32 error, in the user's language (the C runtime's texts
// are English whatever the user reads).
std::string windowsReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (!FormatMessageW(flags, nullptr, code, GetUserDefaultUILanguage(), reinterpret_cast<wchar_t*>(&text), 0,
                        nullptr))
        FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (text) {
        int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        out.resize(n > 0 ? n - 1 : 0);
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
        LocalFree(text);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    }
    return out.empty() ? "error " + std::to_string(code) : out;
}

std::string lastWindowsError() { return windowsReason(GetLastError()); }
#else
std::string reasonOf(int err) { return std::strerror(err); }
#endif

}  // namespace

std::optional<char> readFirstByte(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(toPath(path), ec)) return std::nullopt;
    std::ifstream in(toPath(path), std::ios::binary);
    char c;
    if (!in.get(c)) return std::nullopt;
    return c;
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, int64_t maxBytes) {
    std::error_code ec;
    const fs::path p = toPath(path);
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    const auto size = fs::file_size(p, ec);
    if (ec || static_cast<int64_t>(size) > maxBytes) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

std::string replaceFileContents(const std::string& path, std::string_view bytes) {
    const fs::path target = toPath(path);
    std::random_device rd;
    fs::path temp = target;
    temp += "." + std::to_string(rd() % 1000000) + ".tmp";

#ifdef _WIN32
    // Win32 calls throughout, so every failure has the system's own words.
    // A read-only settings file stays as it is: its attribute says so.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return windowsReason(ERROR_ACCESS_DENIED);
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return lastWindowsError();
    DWORD err = 0, written = 0;
    if (!WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) err = GetLastError();
    else if (written != bytes.size()) err = ERROR_WRITE_FAULT;
    if (!err && !FlushFileBuffers(f)) err = GetLastError();
    if (!CloseHandle(f) && !err) err = GetLastError();
    if (!err && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = GetLastError();
    if (err) {
        DeleteFileW(temp.c_str());
        return windowsReason(err);
    }
#else
    // A read-only settings file stays as it is, even for a user who may replace it.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return reasonOf(EACCES);
    std::FILE* f = std::fopen(temp.c_str(), "wbx");
    if (!f) return reasonOf(errno);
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
#endif
    return "";
}

std::string parentDirectory(const std::string& path) {
    const fs::path parent = toPath(path).parent_path();
    const std::u8string text = parent.u8string();
    return std::string(text.begin(), text.end());
}

std::string makePrivateDirectories(const std::string& path) {
    if (path.empty()) return "";
    std::error_code ec;
    const fs::path target = toPath(path);
    if (fs::is_directory(target, ec)) return "";
    const fs::path parent = target.parent_path();
    if (!parent.empty() && parent != target) {
        const std::u8string up = parent.u8string();
        const std::string failure = makePrivateDirectories(std::string(up.begin(), up.end()));
        if (!failure.empty()) return failure;
    }
#ifdef _WIN32
    if (!CreateDirectoryW(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return lastWindowsError();
#else
    if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST) return reasonOf(errno);
#endif
#ifdef _WIN32
    if (!fs::is_directory(target, ec)) return windowsReason(ERROR_DIRECTORY);
#else
    if (!fs::is_directory(target, ec)) return reasonOf(ENOTDIR);
#endif
    return "";
}

}  // namespace zp
