#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zp {

// A few threads that share out the bands of one large piece of work (the rows a frame
// blends, the rows of a copy) with the thread that asks, which does a share itself and
// returns once every band is done. Between pieces of work the threads sleep on a
// condition: nothing wakes while nothing moves. One pool serves every saver window of
// the process; work asked for from two threads at once is done one after the other.
class BandPool {
public:
    // The process's pool: as many helpers as there are other processors, up to kMaxHelpers,
    // started when first asked for work.
    static BandPool& shared();

    explicit BandPool(unsigned helpers);
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;
    ~BandPool();

    // How many bands work is best cut into: one for each helper and one for the caller.
    unsigned width() const { return helpers_ + 1; }
    // Runs band(i) for every i in [0, bands), each once, on the helpers and the calling
    // thread; returns when all have returned. With no helper to be had (or one band) the
    // caller runs them all. `band` must not throw.
    void run(unsigned bands, const std::function<void(unsigned)>& band);

    static constexpr unsigned kMaxHelpers = 7;

private:
    void start();  // with mutex_ held
    void work();
    bool takeBand(unsigned& band);  // with mutex_ held

    const unsigned helpers_;
    std::mutex runMutex_;  // one piece of work at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    bool started_ = false, stopping_ = false;
    const std::function<void(unsigned)>* band_ = nullptr;
    unsigned bands_ = 0, next_ = 0, finished_ = 0;
};

// Runs part(begin, end) over the items [0, count), cut into bands of about equal weight
// (item i weighs weight(i), all of them `total`), on the shared pool; work of less than
// kLeastShared is done at once on this thread, where waking the helpers would cost more
// than it saves.
inline constexpr int64_t kLeastShared = 128 * 1024;
// Each band is given at least this much weight (pixels): a helper woken for less costs more
// CPU, in its wake-up and in the rows it fetches cold, than it saves (a 1920 x 1080 dissolve
// frame goes to a few threads, a 3840 x 2160 one to all of them).
inline constexpr int64_t kLeastBand = 384 * 1024;
// How many bands work of `total` weight over `count` items is cut into when `width` threads
// can share it: one per kLeastBand of weight (one below kLeastShared, at least two above
// it), never more than the items or the threads.
unsigned bandsFor(int64_t total, int count, unsigned width);
void shareOut(int count, int64_t total, const std::function<int64_t(int)>& weight,
              const std::function<void(int, int)>& part);
// The same for `rows` rows of `width` pixels each: part(first, end) over rows [first, end).
inline void shareRows(int rows, int width, const std::function<void(int, int)>& part) {
    shareOut(rows, int64_t{rows} * width, [width](int) { return int64_t{width}; }, part);
}

}  // namespace zp
