#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zp {

// What each system does its own way with files, behind files.h, picture_decoder.h (opening
// a picture file) and program.h (PathSeparator). One unit per system implements it
// (platform/posix/system_files.cpp, platform/win32/system_files.cpp); the build takes the
// one for the system it builds for, so the forms layer itself has no system conditionals.

// UTF-8 text as a path of the system's own notation.
inline std::filesystem::path toPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// replaceFileContents (files.h) as each system does it, on the calling thread.
std::string replaceFileContentsHere(const std::string& path, std::string_view bytes);

// Makes one directory, readable by its owner alone; one that exists already is no failure.
// Returns the reason on failure ("" on success), in the system's words.
std::string makeOneDirectory(const std::filesystem::path& dir);

// The reason to give when a path that should be a directory is something else.
std::string notADirectoryReason();

// A regular file of at most maxBytes opened for reading, without waiting on it (a FIFO or a
// device is refused, not waited for): its descriptor and size, or -1.
int openRegularFile(const std::string& path, int64_t maxBytes, int64_t& size);
// Reads up to n bytes at offset (fewer only at an error or the end); the count read.
size_t readFileAt(int fd, int64_t offset, void* into, size_t n);
void closeFile(int fd);

}  // namespace zp
