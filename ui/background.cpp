/*
 * Passes jobs to detached threads through one queue guarded by mutex_. run() appends a job, then
 * wakes a sleeper or makes a thread; work() takes jobs from the front and runs them with the mutex
 * released, so a job may itself queue another. Both counters change only under that mutex.
 */
#include "ui/background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace zp {

namespace {

class KeptThreads {
public:
    static KeptThreads& shared() {
        // Never destroyed: its sleeping threads end with the process, which waits for none.
        static KeptThreads* const threads = new KeptThreads;
        return *threads;
    }

    void run(std::function<void()> job) {
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        // A woken thread counts as sleeping until it retakes the mutex, so queued jobs are weighed
        // against sleepers: with one sleeper and two jobs waiting, 1 >= 2 fails and a thread is
        // made.
        if (sleeping_ >= jobs_.size()) {
            wake_.notify_one();
            return;
        }
        try {
            std::thread([this] { work(); }).detach();
            ++made_;
        } catch (const std::system_error&) {
            // The mutex has been held since the push, so the last entry is still this job.
            jobs_.pop_back();
            throw;
        }
    }

    BackgroundThreads count() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return {made_, sleeping_};
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++sleeping_;
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            --sleeping_;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // what it holds goes before the thread sleeps
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    size_t sleeping_ = 0;
    size_t made_ = 0;
};

}  // namespace

void runInBackground(std::function<void()> job) { KeptThreads::shared().run(std::move(job)); }

BackgroundThreads backgroundThreads() { return KeptThreads::shared().count(); }

}  // namespace zp
