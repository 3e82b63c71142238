/*
 * Hands jobs to sleeping threads through one slot per worker: runAll fills `job` under the
 * worker's mutex, loop runs it and empties the slot, and runAll waits for the empty slot. One
 * condition variable serves both directions, since a worker and its caller never wait on it at
 * once. The list of workers has no lock, so calls to runAll must not overlap or nest.
 */
#include "ui/side_threads.h"

#include <system_error>

namespace zp {

SideThreads::~SideThreads() {
    for (auto& w : workers_) {
        {
            const std::lock_guard<std::mutex> lock(w->mutex);
            w->quit = true;
        }
        w->changed.notify_one();
        w->thread.join();
    }
}

void SideThreads::Worker::loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return quit || job; });
        // Quitting counts only with the slot empty, so a job already given still runs.
        if (!job) return;
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        failed = error;
        // The empty slot tells runAll the job is done, so `failed` is set first, under the same
        // lock.
        job = nullptr;
        changed.notify_one();
    }
}

// The k-th kept thread, started the first time it is wanted; null when none can be had.
SideThreads::Worker* SideThreads::worker(size_t k) {
    if (k < workers_.size()) return workers_[k].get();
    if (k > workers_.size()) return nullptr;
    try {
        auto w = std::make_unique<Worker>();
        w->thread = std::thread([raw = w.get()] { raw->loop(); });
        workers_.push_back(std::move(w));
        return workers_.back().get();
    } catch (const std::system_error&) {
        return nullptr;
    }
}

void SideThreads::runAll(std::span<const std::function<void()>> jobs) {
    std::vector<Worker*> given;
    std::vector<const std::function<void()>*> here;
    for (size_t k = 1; k < jobs.size(); ++k) {
        // Asks by threads given, not by k: after a failed start the next job tries the same index
        // again.
        if (Worker* w = worker(given.size())) {
            {
                const std::lock_guard<std::mutex> lock(w->mutex);
                w->job = jobs[k];
            }
            w->changed.notify_one();
            given.push_back(w);
        } else {
            here.push_back(&jobs[k]);
        }
    }
    std::exception_ptr failed;
    auto run = [&](const std::function<void()>& job) {
        try {
            job();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    if (!jobs.empty()) run(jobs[0]);
    for (const auto* job : here) run(*job);
    // Waits even after a failure, as jobs may still be using the caller's data.
    for (Worker* w : given) {
        std::unique_lock<std::mutex> lock(w->mutex);
        w->changed.wait(lock, [w] { return !w->job; });
        if (w->failed && !failed) failed = w->failed;
        w->failed = nullptr;
    }
    if (failed) std::rethrow_exception(failed);
}

}  // namespace zp
