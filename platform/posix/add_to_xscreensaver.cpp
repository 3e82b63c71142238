/*
 * Adds a saver entry to a user's .xscreensaver and builds the shell command that entry runs.
 * addToXScreenSaver reads the old file and the defaults into memory, lets addProgram work out the
 * new text, and writes only after every refusal has had its chance. The backup goes first and the
 * file itself second, so a failed backup stops the change. The outcome starts as a failure, and
 * only the two successful ends set its status to 0.
 */
#include "platform/posix/add_to_xscreensaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/posix/xscreensaver_programs.h"
#include "ui/files.h"

namespace zp::qt {

namespace {

constexpr size_t kLargestSettings = 16u << 20;  // far beyond any real ~/.xscreensaver

// An error of 0 means the whole file was read; otherwise the bytes may be only its beginning.
struct Read {
    std::string bytes;
    int error = 0;
};

Read readAll(const std::string& path) {
    Read r;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) r.error = errno;
        if (got <= 0) break;
        r.bytes.append(buffer, static_cast<size_t>(got));
        // A file of exactly 16 MiB passes; one byte more gives EFBIG. Checking after each block
        // bounds the memory used even for a file that never ends.
        if (r.bytes.size() > kLargestSettings) {
            r.error = EFBIG;
            break;
        }
    }
    ::close(fd);
    return r;
}

// Only puts the program's name in front; messages of success go through it too.
std::string fail(const std::string& what) { return "z_palto: " + what; }

// A name beside the file that holds nothing yet, so that no earlier backup is lost.
std::string freeBackupName(const std::string& file) {
    const std::string base = file + ".before-z_palto";
    std::string name = base;
    std::error_code ec;
    // The link itself is examined, so a dangling symlink counts as taken. A name that cannot be
    // examined ends the search and is returned.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++n)
        name = base + "." + std::to_string(n);
    return name;
}

bool plainShellWord(const std::string& s) {
    // An empty word would vanish from the command line unless quoted.
    if (s.empty()) return false;
    for (const unsigned char c : s)
        if (!std::isalnum(c) && !std::strchr("/._-+,:@%", c)) return false;
    return true;
}

// Whether this user has xscreensaver-settings open: it keeps the list it read at its start
// and writes it back whole on the next change, dropping an entry added meanwhile.
bool settingsProgramOpen() {
    std::error_code ec;
    // If /proc cannot be opened the loop has no entries, and the answer is no.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        struct stat st;
        // A process may end between the listing and this call; it is then skipped, like those of
        // other users.
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        Read comm = readAll(entry.path() / "comm");
        // A prefix test, since the kernel ends the name with a newline.
        if (!comm.error && comm.bytes.rfind("xscreensaver-se", 0) == 0) return true;  // the name cut to 15
    }
    return false;
}

}  // namespace

AddOutcome addToXScreenSaver(const std::string& home, const std::vector<std::string>& appDefaults,
                             const std::string& command) {
    AddOutcome out;
    // A relative path would make the result depend on the current directory.
    if (home.empty() || home[0] != '/') {
        out.message = fail("HOME names no directory, so there is no ~/.xscreensaver to add the saver to");
        return out;
    }
    const std::string path = (home.back() == '/' ? home : home + "/") + ".xscreensaver";
    struct stat st;
    // stat follows links, so a link to a regular file is accepted, and one whose target is missing
    // counts as no file.
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        out.message = fail("cannot reach " + path + ": " + std::strerror(errno));
        return out;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        out.message = fail(path + " is not a regular file; left as it is");
        return out;
    }
    std::string old;
    if (exists) {
        Read r = readAll(path);
        if (r.error) {
            out.message = fail("cannot read " + path + ": " + std::strerror(r.error));
            return out;
        }
        old = std::move(r.bytes);
    }
    std::string defaults;
    for (const std::string& candidate : appDefaults) {
        Read r = readAll(candidate);
        // The first file that can be read wins; when none can, addProgram gets empty defaults.
        if (r.error) continue;
        defaults = std::move(r.bytes);
        break;
    }

    const ProgramsEdit edit = addProgram(old, defaults, command);
    switch (edit.outcome) {
        case ProgramsEdit::Outcome::Refused:
            out.message = fail(path + " left as it is: " + edit.reason);
            return out;
        case ProgramsEdit::Outcome::AlreadyThere:
            out.status = 0;
            out.message = fail(path + " lists Z_Palto already (" + edit.existing + ")" +
                               (edit.disabled ? ", unticked: tick it in xscreensaver-settings" : "") +
                               "; nothing changed");
            return out;
        case ProgramsEdit::Outcome::Added:
            break;
    }
    // Asked only once there is something to write, so an entry already in the list is reported
    // even while that program is open.
    if (settingsProgramOpen()) {
        out.message = fail("xscreensaver-settings is open and would write its own list back over the new entry: "
                           "close it, then run this again; " + path + " left as it is");
        return out;
    }

    std::string backup;
    if (exists) {
        backup = freeBackupName(path);
        // An empty string from replaceFileContents means success. The backup is written from the
        // same bytes the edit was made from.
        if (const std::string why = replaceFileContents(backup, old); !why.empty()) {
            out.message = fail("cannot keep the old " + path + " as " + backup + ": " + why + "; left as it is");
            return out;
        }
        ::chmod(backup.c_str(), st.st_mode & 0777);  // as private as the file it keeps
    }
    if (const std::string why = replaceFileContents(path, edit.text); !why.empty()) {
        out.message = fail("cannot write " + path + ": " + why);
        std::error_code ec;
        // The name is empty when there was no old file and so no backup to take away.
        if (!backup.empty()) std::filesystem::remove(backup, ec);  // the file is as it was
        return out;
    }
    out.status = 0;
    out.message = exists ? fail("added Z_Palto to the programs in " + path + " (the old file is " + backup +
                                "); choose it in xscreensaver-settings")
                         : fail("made " + path + " with XScreenSaver's default programs and Z_Palto; " +
                                "choose it in xscreensaver-settings");
    return out;
}

std::string saverCommand(const std::string& program, const std::string& installed) {
    std::error_code a, b;
    const auto self = std::filesystem::canonical(program, a);
    const auto usual = std::filesystem::canonical(installed, b);
    // Both paths have their links resolved, so starting the installed copy through a symlink still
    // gives the bare name.
    if (!a && !b && self == usual) return "z_palto --root";
    // A path that cannot be resolved is used as it was given.
    const std::string path = a ? program : self.string();
    if (plainShellWord(path)) return path + " --root";
    std::string quoted = "'";
    // Inside single quotes the shell gives no character but the quote a meaning, so each one
    // closes the quoting, adds an escaped quote and opens it again: /opt/it's/saver becomes
    // '/opt/it'\''s/saver' --root.
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "' --root";
}

}  // namespace zp::qt
