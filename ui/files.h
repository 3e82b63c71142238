#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// Paths are UTF-8 text in the platform's own notation.

// How long the settings' reads may hold up the thread that asks: past it the file counts
// as unreadable (the defaults apply) and one line on stderr says so. By default a read
// takes as long as it takes (the headless platform's runs stay the same however loaded
// the machine); the desktop programs set kSettingsReadWaitMs at their start.
inline constexpr int kSettingsReadWaitMs = 300;
void limitSettingsReads(int waitMs);

// The first byte of a file; nothing when the file is missing, unreadable or empty, or when
// reading it takes longer than the limit above.
std::optional<char> readFirstByte(const std::string& path);

// The whole file, if it is a regular file of at most maxBytes.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, int64_t maxBytes);
// The same for a settings file, within the limit above.
std::optional<std::vector<uint8_t>> readSettingsFile(const std::string& path, int64_t maxBytes);

// Replaces the file's content all at once: the bytes go to a new file in the same directory,
// which is then renamed over the old one, so the old content stays whole if anything fails.
// Only a regular file (or a name not yet taken) is replaced: a device, a FIFO or a socket
// in its place is refused. Returns the reason on failure ("" on success). The work runs on
// a thread of its own, so a write that hangs (an fsync on a dead mount) keeps the caller
// waiting but not from ending on a signal.
std::string replaceFileContents(const std::string& path, std::string_view bytes);

// The temporary files that replaceFileContents leaves beside `target` when the process is
// killed mid-write (NAME.DIGITS.tmp): removed, all but `keep`.
void removeStaleTemporaries(const std::filesystem::path& target, const std::filesystem::path& keep);

// The directory part of a path ("" when it has none).
std::string parentDirectory(const std::string& path);

// Makes the directory and any missing parents, each readable by its owner alone (0700 on
// POSIX); directories that exist stay as they are. Returns the reason on failure.
std::string makePrivateDirectories(const std::string& path);

}  // namespace zp

namespace zp {

// What a path names, following links: nothing (or nothing that can be found out, such as
// a folder behind a directory that may not be searched), a folder, or something else.
enum class PathKind { Unknown, Folder, Other };
PathKind kindOfPath(const std::string& path);

// Whether a path is absolute in the platform's own notation.
bool isAbsolutePath(const std::string& path);

}  // namespace zp
