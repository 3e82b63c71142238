#pragma once
#include <cstddef>
#include <functional>
#include <future>
#include <memory>

namespace zp {

// Work beside the event thread (decoding a picture, walking a folder, building a map ahead,
// a file operation that may stall) runs on threads kept for the whole run: once started,
// a thread sleeps between jobs and never ends before the process does. Threads that ended
// while others were being made have been seen to corrupt the heap of the Windows build's
// thread library (a new thread that never ran, or a fault in a later allocation), and a
// kept thread also spares each job the cost of making one. A job finding no sleeping thread
// gets a new one; throws std::system_error when none can be made (the job is then dropped).
void runInBackground(std::function<void()> job);

// How many such threads this process has made so far, and how many of them sleep now.
struct BackgroundThreads {
    size_t made = 0;
    size_t sleeping = 0;
};
BackgroundThreads backgroundThreads();

// The same, for a result waited on: the future is ready once the job has run.
template <class F>
std::future<void> inBackground(F job) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(job));
    std::future<void> done = task->get_future();
    runInBackground([task] { (*task)(); });
    return done;
}

}  // namespace zp
