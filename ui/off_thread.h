#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "ui/background.h"

namespace zp {

// Runs `work` on another thread (see runInBackground) and waits at most `waitMs` for its result (a negative
// wait: for as long as it takes). A file operation on a stalled disk or a dead mount then
// holds up that thread, not the one that delivers events, which stays free to end the
// program on a signal. Past the wait, nothing: the thread goes on alone and its result is
// dropped. Where no thread can be made, the work runs here.
template <class T>
std::optional<T> offThread(int waitMs, std::function<T()> work) {
    struct Shared {
        std::mutex m;
        std::condition_variable done;
        std::optional<T> result;
    };
    auto shared = std::make_shared<Shared>();
    auto job = std::make_shared<std::function<T()>>(std::move(work));
    try {
        runInBackground([shared, job] {
            T r = (*job)();
            const std::lock_guard lock(shared->m);
            shared->result = std::move(r);
            shared->done.notify_all();
        });
    } catch (const std::system_error&) {
        return (*job)();
    }
    std::unique_lock lock(shared->m);
    const auto ready = [&] { return shared->result.has_value(); };
    if (waitMs < 0) shared->done.wait(lock, ready);
    else shared->done.wait_for(lock, std::chrono::milliseconds(waitMs), ready);
    return std::move(shared->result);
}

}  // namespace zp
