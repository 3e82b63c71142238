#include "ui/reveal_cache.h"

#include <system_error>

#include "ui/background.h"

namespace zp {

RevealCache::Entry* RevealCache::find(const FxSettings& settings, int width, int height) {
    std::erase_if(entries_, [](const Entry& e) { return !e.ahead && e.map.expired(); });
    for (Entry& e : entries_)
        if (e.width == width && e.height == height && sameReveal(e.settings, settings)) return &e;
    return nullptr;
}

std::shared_ptr<const RevealMap> RevealCache::get(const FxSettings& settings, int width, int height) {
    try {
        Entry* e = find(settings, width, height);
        if (e && !e->ahead)
            if (auto m = e->map.lock()) return m;
        auto made = std::make_shared<Charged>();
        if (e && e->ahead) {
            // Built ahead. One its thread has not finished yet is built again here, on the
            // shared pool, sooner than that one thread would finish it.
            const std::shared_ptr<Ahead> ahead = std::move(e->ahead);
            const std::lock_guard<std::mutex> lock(ahead->mutex);
            if (ahead->made) {
                made->map = std::move(ahead->map);
                made->charge = std::move(e->aheadCharge);
            }
            e->aheadCharge.release();
        }
        if (made->map.width != std::max(0, width) || made->map.height != std::max(0, height)) {
            if (!made->charge.take(budget_, mapBytes(width, height))) return nullptr;
            made->map = planReveal(settings, width, height);
        }
        std::shared_ptr<const RevealMap> m(made, &made->map);
        if (e) e->map = m;
        else entries_.push_back({settings, width, height, m, nullptr, {}});
        // A control's pictures tend to share one size: the maps of this effect built ahead
        // for other sizes go.
        for (Entry& other : entries_)
            if (other.ahead && sameReveal(other.settings, settings)) {
                other.ahead.reset();
                other.aheadCharge.release();
            }
        return m;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RevealCache::prepare(const FxSettings& settings, int width, int height, int64_t most) {
    if (width <= 0 || height <= 0 || find(settings, width, height)) return;
    int64_t ahead = 0;
    for (const Entry& e : entries_)
        if (e.ahead) ahead += mapBytes(e.width, e.height);
    const int64_t bytes = mapBytes(width, height);
    if (ahead + bytes > most) return;
    try {
        Entry e{settings, width, height, {}, std::make_shared<Ahead>(), {}};
        if (!e.aheadCharge.take(budget_, bytes)) return;
        entries_.reserve(entries_.size() + 1);
        // On a thread of its own, alone: the shared pool stays free for the frames.
        runInBackground([job = e.ahead, settings, width, height] {
            RevealMap map;
            bool made = true;
            try {
                map = planReveal(settings, width, height, false);
            } catch (const std::bad_alloc&) {
                made = false;
            }
            const std::lock_guard<std::mutex> lock(job->mutex);
            job->map = std::move(map);
            job->made = made;
        });
        entries_.push_back(std::move(e));
    } catch (const std::exception&) {
        // no memory or no thread: the map is built when asked for
    }
}

}  // namespace zp
