#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace zp {

// Threads kept for the run to do work beside the calling thread: the frames of several
// screens due at one wake-up compose side by side, each but the first on a thread of its
// own, without a thread started for each frame. An idle thread sleeps until it is given
// work; none runs between transitions.
class SideThreads {
public:
    SideThreads() = default;
    SideThreads(const SideThreads&) = delete;
    SideThreads& operator=(const SideThreads&) = delete;
    ~SideThreads();

    // Runs every job, the first on this thread and each other on a kept thread, and returns
    // once all are done (a job whose thread cannot be had runs here); the first exception
    // a job threw is thrown again here.
    void runAll(std::span<const std::function<void()>> jobs);

private:
    struct Worker {
        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> job;
        std::exception_ptr failed;
        bool quit = false;
        std::thread thread;
        void loop();
    };
    Worker* worker(size_t k);

    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace zp
