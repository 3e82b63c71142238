#include "ui/reveal_cache.h"

#include <system_error>

#include "ui/background.h"

namespace zp {

namespace {
// The part as the map holds it: clipped to the picture, all of it when empty.
Rect partOf(int width, int height, const Rect& part) {
    const Rect whole{0, 0, std::max(0, width), std::max(0, height)};
    return part.empty() ? whole : intersect(part, whole);
}
}  // namespace

RevealCache::Entry* RevealCache::find(const FxSettings& settings, int width, int height, const Rect& part) {
    std::erase_if(entries_, [](const Entry& e) { return !e.ahead && e.map.expired(); });
    for (Entry& e : entries_)
        if (e.width == width && e.height == height && e.part == part && sameReveal(e.settings, settings)) return &e;
    return nullptr;
}

std::shared_ptr<const RevealMap> RevealCache::get(const FxSettings& settings, int width, int height, const Rect& asked) {
    try {
        const Rect part = partOf(width, height, asked);
        Entry* e = find(settings, width, height, part);
        if (e && !e->ahead)
            if (auto m = e->map.lock()) return m;
        auto made = std::make_shared<Charged>();
        if (e && e->ahead) {
            // Built ahead. One still being built is waited for: its thread has the shared
            // pool build it piece by piece, as fast as building it again here would.
            const std::shared_ptr<Ahead> ahead = std::move(e->ahead);
            std::unique_lock<std::mutex> lock(ahead->mutex);
            ahead->done.wait(lock, [&] { return ahead->made || ahead->failed; });
            if (ahead->made) {
                made->map = std::move(ahead->map);
                made->charge = std::move(e->aheadCharge);
            }
            e->aheadCharge.release();
        }
        if (made->map.width != std::max(0, width) || made->map.height != std::max(0, height) || made->map.part != part) {
            if (!made->charge.take(budget_, mapBytes(part.w, part.h))) return nullptr;
            made->map = planReveal(settings, width, height, part);
        }
        std::shared_ptr<const RevealMap> m(made, &made->map);
        if (e) e->map = m;
        else entries_.push_back({settings, width, height, part, m, nullptr, {}});
        // A control's pictures tend to share one size: the maps of this effect built ahead
        // for other sizes go (those for other parts of the same size are other controls').
        for (Entry& other : entries_)
            if (other.ahead && !m->rank.empty() && sameReveal(other.settings, settings) &&
                (other.width != width || other.height != height)) {
                other.ahead.reset();
                other.aheadCharge.release();
            }
        return m;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RevealCache::prepare(const FxSettings& settings, int width, int height, const Rect& asked, int64_t most) {
    const Rect part = partOf(width, height, asked);
    if (width <= 0 || height <= 0 || part.empty() || find(settings, width, height, part)) return;
    int64_t ahead = 0;
    for (const Entry& e : entries_)
        if (e.ahead) ahead += mapBytes(e.part.w, e.part.h);
    const int64_t bytes = mapBytes(part.w, part.h);
    if (ahead + bytes > most) return;
    try {
        Entry e{settings, width, height, part, {}, std::make_shared<Ahead>(), {}};
        if (!e.aheadCharge.take(budget_, bytes)) return;
        entries_.reserve(entries_.size() + 1);
        // From a thread of its own, on the shared pool in pieces: a frame meanwhile waits
        // for one piece at most.
        runInBackground([job = e.ahead, settings, width, height, part] {
            RevealMap map;
            bool made = true;
            try {
                map = planRevealInPieces(settings, width, height, part);
            } catch (const std::bad_alloc&) {
                made = false;
            }
            {
                const std::lock_guard<std::mutex> lock(job->mutex);
                job->map = std::move(map);
                job->made = made;
                job->failed = !made;
            }
            job->done.notify_all();
        });
        entries_.push_back(std::move(e));
    } catch (const std::exception&) {
        // no memory or no thread: the map is built when asked for
    }
}

}  // namespace zp
