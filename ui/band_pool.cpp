/*
 * Splits a large piece of work into bands that helper threads and the caller claim one by one.
 * shareOut() gets a band count from bandsFor(), cuts the items by weight and calls run(), which
 * publishes the work under mutex_ and wakes helpers. Threads claim bands through takeBand(), and
 * run() returns once finished_ reaches bands_.
 */
#include "ui/band_pool.h"

#include <algorithm>
#include <system_error>

namespace zp {

BandPool& BandPool::shared() {
    // Never destroyed: its sleeping threads end with the process, which waits for none.
    static BandPool* const pool =
        new BandPool(std::min(kMaxHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1));
    return *pool;
}

BandPool::BandPool(unsigned helpers) : helpers_(helpers) {}

BandPool::~BandPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void BandPool::start() {
    // Set before the attempts, so a start that yields few or no helpers is not repeated.
    started_ = true;
    for (unsigned i = 0; i < helpers_; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers: the caller does more of the work
        }
    }
}

bool BandPool::takeBand(unsigned& band) {
    if (!band_ || next_ >= bands_) return false;
    band = next_++;
    return true;
}

void BandPool::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (band_ && next_ < bands_); });
        if (stopping_) return;
        // The pointer outlives its use here: run() cannot return until the band this thread claims
        // is counted in finished_.
        const std::function<void(unsigned)>* band = band_;
        for (unsigned b; takeBand(b);) {
            lock.unlock();
            (*band)(b);
            lock.lock();
            if (++finished_ == bands_) done_.notify_one();
        }
    }
}

void BandPool::run(unsigned bands, const std::function<void(unsigned)>& band) {
    // Held until the work is done, so a band must not call run() on the same pool.
    const std::lock_guard<std::mutex> one(runMutex_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!started_ && bands > 1) start();
    if (bands <= 1 || threads_.empty()) {
        lock.unlock();
        for (unsigned b = 0; b < bands; ++b) band(b);
        return;
    }
    band_ = &band;
    bands_ = bands;
    next_ = finished_ = 0;
    // As many helpers as there are bands besides the caller's: the others sleep on.
    if (bands - 1 >= threads_.size()) wake_.notify_all();
    else for (unsigned k = 1; k < bands; ++k) wake_.notify_one();
    for (unsigned b; takeBand(b);) {
        lock.unlock();
        band(b);
        lock.lock();
        ++finished_;
    }
    done_.wait(lock, [&] { return finished_ == bands_; });
    // A helper that wakes late now finds no work and sleeps again.
    band_ = nullptr;
    bands_ = next_ = finished_ = 0;
}

unsigned bandsFor(int64_t total, int count, unsigned width) {
    if (count <= 0) return 0;
    if (total < kLeastShared) return 1;
    // With a width of 8 and enough items, a weight of 200,000 gives 2 bands, 1920 x 1080 gives 5,
    // and 3840 x 2160 gives 21, held to 8.
    const int64_t bands = std::max<int64_t>(2, total / kLeastBand);
    return static_cast<unsigned>(std::min<int64_t>({bands, count, std::max(1u, width)}));
}

void shareOut(int count, int64_t total, const std::function<int64_t(int)>& weight,
              const std::function<void(int, int)>& part) {
    if (count <= 0) return;
    BandPool& pool = BandPool::shared();
    const unsigned bands = bandsFor(total, count, pool.width());
    if (bands <= 1) {
        part(0, count);
        return;
    }
    // Cut where the weight so far passes each band's even share.
    int cuts[BandPool::kMaxHelpers + 2];
    // Band b covers items cuts[b] up to cuts[b + 1], so the at most eight bands need nine entries.
    cuts[0] = 0;
    unsigned band = 1;
    int64_t sum = 0;
    for (int i = 0; i < count && band < bands; ++i) {
        sum += weight(i);
        // Multiplied out to avoid rounding a share. An item makes one cut at most, however heavy:
        // weights in the ratio 1, 1, 10 over three bands give cuts 0, 3, 3, 3.
        if (sum * bands >= total * band) cuts[band++] = i + 1;
    }
    while (band <= bands) cuts[band++] = count;
    pool.run(bands, [&](unsigned b) {
        // Bands left empty by such cuts are skipped, so part() never gets an empty range.
        if (cuts[b] < cuts[b + 1]) part(cuts[b], cuts[b + 1]);
    });
}

}  // namespace zp
