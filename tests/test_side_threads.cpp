// Work beside the calling thread on threads kept for the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ui/side_threads.h"

namespace zp {
namespace {

TEST(SideThreads, EveryJobRunsTheFirstHereTheOthersOnThreadsKeptForThem) {
    SideThreads side;
    std::vector<std::vector<std::thread::id>> runs;
    for (size_t count : {3u, 3u, 1u, 4u}) {
        std::vector<std::thread::id> where(count);
        std::vector<std::function<void()>> jobs;
        for (size_t k = 0; k < count; ++k) jobs.emplace_back([&where, k] { where[k] = std::this_thread::get_id(); });
        side.runAll(jobs);
        EXPECT_EQ(where[0], std::this_thread::get_id());
        for (size_t k = 1; k < count; ++k) {
            EXPECT_NE(where[k], std::this_thread::get_id()) << k;
            for (size_t j = 1; j < k; ++j) EXPECT_NE(where[k], where[j]) << "two jobs on one thread at once";
        }
        runs.push_back(where);
    }
    // The same threads each time: none is started for each run.
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[3][1], runs[0][1]);
    EXPECT_EQ(runs[3][2], runs[0][2]);
}

TEST(SideThreads, AJobThatThrowsIsReportedOnceAllAreDone) {
    SideThreads side;
    for (size_t thrower : {0u, 1u, 2u}) {
        SCOPED_TRACE(thrower);
        std::atomic<int> done{0};
        std::vector<std::function<void()>> jobs;
        for (size_t k = 0; k < 3; ++k)
            jobs.emplace_back([&, k] {
                if (k == thrower) throw std::runtime_error("no memory for the frame");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still at work when the other throws
                ++done;
            });
        EXPECT_THROW(side.runAll(jobs), std::runtime_error);
        EXPECT_EQ(done, 2);
    }
    // And they go on serving.
    std::atomic<int> ran{0};
    std::vector<std::function<void()>> jobs{[&] { ++ran; }, [&] { ++ran; }};
    side.runAll(jobs);
    EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace zp
