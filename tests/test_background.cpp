// Work handed to the threads kept for the run: each job runs once, a thread that is done
// sleeps and takes the next job instead of ending, and jobs that wait for one another all
// get a thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "ui/background.h"

namespace zp {
namespace {

TEST(Background, EachJobRunsOnceAndTheFutureIsReadyAfterIt) {
    std::vector<std::atomic<int>> runs(64);
    std::vector<std::future<void>> done;
    for (size_t i = 0; i < runs.size(); ++i) done.push_back(inBackground([&, i] { runs[i].fetch_add(1); }));
    for (auto& d : done) d.get();
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "job " << i;
}

// Once every thread sleeps, the next job is done by one of them: no thread is made for it.
TEST(Background, AJobAfterAnotherIsDoneByAThreadThatWasKept) {
    const auto allAsleep = [] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const BackgroundThreads t = backgroundThreads();
            if (t.sleeping == t.made || std::chrono::steady_clock::now() > deadline) return t;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    inBackground([] {}).get();
    const BackgroundThreads before = allAsleep();
    ASSERT_GT(before.made, 0u);
    ASSERT_EQ(before.sleeping, before.made) << "a thread that ran its job did not go back to sleep";
    for (int round = 0; round < 50; ++round) {
        std::thread::id ran;
        inBackground([&] { ran = std::this_thread::get_id(); }).get();
        EXPECT_NE(ran, std::this_thread::get_id());
        allAsleep();
    }
    EXPECT_EQ(backgroundThreads().made, before.made) << "threads were made for jobs a sleeping thread could take";
}

// A job waiting for others it handed out (a folder's walk waiting for a decode, say) does
// not hold them up: each gets a thread of its own when none sleeps.
TEST(Background, JobsThatWaitForEachOtherAllRun) {
    constexpr int kJobs = 6;
    std::atomic<int> arrived{0};
    std::vector<std::future<void>> done;
    for (int i = 0; i < kJobs; ++i)
        done.push_back(inBackground([&] {
            arrived.fetch_add(1);
            while (arrived.load() < kJobs) std::this_thread::yield();
        }));
    for (auto& d : done) EXPECT_EQ(d.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace
}  // namespace zp
