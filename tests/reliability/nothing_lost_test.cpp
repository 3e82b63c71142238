// OK in the dialog when the settings file cannot be replaced: the message box names the
// path and the reason, the program ends, the old file is intact byte for byte and no
// temporary file is left beside it.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/headless/headless_platform.h"
#include "program/program_events.h"
#include "settings/form2.h"
#include "tests/fixture.h"
#include "tests/reliability/picture_fixtures.h"
#include "tests/reliability/support.h"

namespace zp {
namespace {

namespace fs = std::filesystem;
namespace fx = fixtures;
using test::TempDir;

const std::string kOldContent = "0\r\nwhat was here before\r\n";

// Picks "fast" and presses OK; "" when the outcome is the one described above.
std::string pressOkAndCheck(const std::string& dir, const std::string& reason, bool oldFileKept = true) {
    const std::string ini = dir + "/Z_Palto.ini";
    const auto before = reliability::listDir(dir);
    HeadlessPlatform::Options o;
    o.programDirectory = dir;
    o.argumentText = "/c";
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    if (!s.dialogShown()) return "no dialog";
    s.dialogClicked(form2(s).opt_Speed[2].id);
    s.dialogClicked(form2(s).cmd_OK.id);

    std::string problems;
    if (!platform.ended) problems += "the program did not end; ";
    if (platform.messages.size() != 1) {
        problems += std::to_string(platform.messages.size()) + " message boxes; ";
    } else {
        const std::string& text = platform.messages[0].text;
        if (text.find(ini) == std::string::npos) problems += "the message does not name " + ini + ": " + text + "; ";
        if (text.find(reason) == std::string::npos) problems += "the message does not say \"" + reason + "\": " + text + "; ";
    }
    if (oldFileKept) {
        const fx::Bytes after = fx::readFile(ini);
        if (std::string(after.begin(), after.end()) != kOldContent) problems += "the old file changed; ";
    }
    if (reliability::listDir(dir) != before) problems += "the directory changed (a file left behind?); ";
    return problems;
}

std::string pressOkAndCheck(const std::string& dir, int expectedErrno) { return pressOkAndCheck(dir, std::strerror(expectedErrno)); }

void writeOld(const std::string& ini) { fx::writeFile(ini, fx::Bytes(kOldContent.begin(), kOldContent.end())); }


#define EXPECT_OUTCOME(result)                                              \
    do {                                                                    \
        const std::string r = (result);                                     \
        if (r.rfind("SKIP:", 0) == 0) GTEST_SKIP() << r.substr(6);          \
        EXPECT_EQ(r, "");                                                   \
    } while (0)

TEST(NothingLost, ReadOnlySettingsFile) {
    TempDir dir;
    writeOld(dir / "Z_Palto.ini");
    ::chmod((dir / "Z_Palto.ini").c_str(), 0444);
    EXPECT_OUTCOME(pressOkAndCheck(dir.path(), EACCES));
}

TEST(NothingLost, UnwritableDirectory) {
    TempDir dir;
    writeOld(dir / "Z_Palto.ini");
    ::chmod(dir.path().c_str(), 0555);
    // Root writes into any directory: the case runs as nobody.
    EXPECT_OUTCOME(reliability::runInChild({.asNobody = true}, [&] { return pressOkAndCheck(dir.path(), EACCES); }));
}

// A small file system of its own, mounted in a mount namespace of the child's, so it
// vanishes with the child whatever happens.
std::string onSmallTmpfs(const std::string& mountPoint, const std::function<std::string()>& body) {
    if (!reliability::isRoot()) return "SKIP: mounting a small file system needs root";
    return reliability::runInChild({.privateMounts = true}, [&]() -> std::string {
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64,mode=0755") != 0)
            return std::string("SKIP: cannot mount a tmpfs: ") + std::strerror(errno);
        std::string r = body();
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        return r;
    });
}

TEST(NothingLost, FullDisk) {
    TempDir dir;
    EXPECT_OUTCOME(onSmallTmpfs(dir.path(), [&]() -> std::string {
        writeOld(dir / "Z_Palto.ini");
        // Fill every block that is left, then every byte.
        std::FILE* f = std::fopen((dir / "filler").c_str(), "wb");
        if (!f) return "cannot create the filler";
        std::setvbuf(f, nullptr, _IONBF, 0);
        const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {}
        while (std::fwrite(block, 1, 1, f) == 1) {}
        std::fclose(f);
        return pressOkAndCheck(dir.path(), ENOSPC);
    }));
}

TEST(NothingLost, ReadOnlyFileSystem) {
    TempDir dir;
    EXPECT_OUTCOME(onSmallTmpfs(dir.path(), [&]() -> std::string {
        writeOld(dir / "Z_Palto.ini");
        if (::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("SKIP: cannot remount read-only: ") + std::strerror(errno);
        return pressOkAndCheck(dir.path(), EROFS);
    }));
}

TEST(NothingLost, DirectoryInTheSettingsFilesPlace) {
    TempDir dir;
    fs::create_directory(dir / "Z_Palto.ini");
    writeOld(dir / "Z_Palto.ini/keep");
    const auto before = reliability::listDir(dir.path());
    HeadlessPlatform::Options o;
    o.programDirectory = dir.path();
    o.argumentText = "/c";
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    s.dialogClicked(form2(s).cmd_OK.id);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].text.find(dir / "Z_Palto.ini"), std::string::npos) << platform.messages[0].text;
    EXPECT_NE(platform.messages[0].text.find(std::strerror(EISDIR)), std::string::npos) << platform.messages[0].text;
    EXPECT_EQ(reliability::listDir(dir.path()), before);
    const fx::Bytes kept = fx::readFile(dir / "Z_Palto.ini/keep");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), kOldContent);
}

// What is named as the settings file but is not a file (`--settings /dev/null`, a FIFO):
// OK refuses to put a file in its place, and leaves it as it was.
TEST(NothingLost, NoFileInTheSettingsFilesPlace) {
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> make;  // "" when made, else why it was skipped
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0 ? "" : std::strerror(errno); }},
        {"symlink_to_a_fifo", [](const fs::path& p) {
             if (::mkfifo((p.string() + ".fifo").c_str(), 0644) != 0) return std::string(std::strerror(errno));
             fs::create_symlink(p.filename().string() + ".fifo", p);
             return std::string();
         }},
        {"character_device", [](const fs::path& p) {  // a null device of the test's own
             if (!reliability::isRoot()) return std::string("making a device node needs root");
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? std::string() : std::strerror(errno);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path ini = dir / "Z_Palto.ini";
        const std::string skipped = c.make(ini);
        if (!skipped.empty()) {
            std::printf("skipped %s: %s\n", c.name, skipped.c_str());
            continue;
        }
        const auto type = fs::status(ini).type();
        EXPECT_EQ(pressOkAndCheck(dir.path(), "not a regular file", false), "");
        EXPECT_EQ(fs::status(ini).type(), type);
    }
}

// A process killed during OK leaves its temporary file; the next OK removes it, and only
// files of that form.
TEST(NothingLost, StaleTemporariesGoWithTheNextOk) {
    TempDir dir;
    fx::writeFile(dir / "Z_Palto.ini", {'0', '\r', '\n'});
    for (const char* name : {"Z_Palto.ini.123456.tmp", "Z_Palto.ini.7.tmp", "Z_Palto.ini.12a.tmp", "Z_Palto.ini.tmp",
                             "Other.ini.123456.tmp"})
        fx::writeFile(dir / name, {'x'});
    HeadlessPlatform::Options o;
    o.programDirectory = dir.path();
    o.argumentText = "/c";
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    s.dialogClicked(form2(s).opt_Speed[2].id);
    s.dialogClicked(form2(s).cmd_OK.id);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(reliability::listDir(dir.path()),
              (std::vector<std::string>{"Other.ini.123456.tmp", "Z_Palto.ini", "Z_Palto.ini.12a.tmp", "Z_Palto.ini.tmp"}));
    const fx::Bytes now = fx::readFile(dir / "Z_Palto.ini");
    EXPECT_EQ(std::string(now.begin(), now.end()), "2\r\n");
}

}  // namespace
}  // namespace zp
