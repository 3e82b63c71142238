// The helper that holds an ending process's address space: it holds none of the process's
// files, takes none of its signals, and ends once the process has ended, not before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/posix/address_space_holder.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

int openFiles(int pid) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

std::string nameOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Whether the process runs (it is there and has not ended).
bool running(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Polls `done` every millisecond for up to 20 s.
template <class F>
bool within20s(F&& done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(AddressSpaceHolder, HoldsNoFilesTakesNoSignalsAndEndsAfterTheProcess) {
    // The helper of the process below comes to this one when that process ends.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2], hold[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t process = ::fork();
    ASSERT_GE(process, 0);
    if (process == 0) {
        // The ending process, with a thread besides its own that outlives the main one's
        // last call, and a file open (the write end of `report`).
        ::close(report[0]);
        ::close(hold[1]);
        std::thread([] { for (;;) ::pause(); }).detach();
        const int helper = qt::holdAddressSpaceAfterEnd();
        (void)!::write(report[1], &helper, sizeof helper);
        char go;
        (void)!::read(hold[0], &go, 1);  // the test has looked at the helper
        ::_exit(7);
    }
    ::close(report[1]);
    ::close(hold[0]);
    int helper = 0;
    ASSERT_EQ(::read(report[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(within20s([&] { return nameOf(helper) == "z_palto:freeing"; })) << nameOf(helper);
    // Of the process's files it keeps only the one that tells it the process has ended.
    EXPECT_TRUE(within20s([&] { return openFiles(helper) == 1; })) << openFiles(helper) << " files open";
    // A termination signal meant for the process's group does not end it early.
    ::kill(helper, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(running(helper)) << "the helper ended before the process";
    (void)!::write(hold[1], "x", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(process, &status, 0), process);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "the process did not end with its own status";
    // The write end of `report` went with the process: nothing else held it.
    char byte;
    EXPECT_EQ(::read(report[0], &byte, 1), 0);
    int ended = 0;
    EXPECT_TRUE(within20s([&] { return ::waitpid(helper, &ended, WNOHANG) == helper; })) << "the helper lives on";
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0);
    ::close(report[0]);
    ::close(hold[1]);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace zp::test
