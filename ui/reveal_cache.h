#pragma once
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ui/effects.h"
#include "ui/fx_settings.h"
#include "ui/memory_budget.h"

namespace zp {

// Reveal maps shared by every control whose effect and picture size are the same, as the
// four cells of the block are: one map built once instead of four. A map lives as long as
// some control holds it, and takes its memory from the budget. Maps can be built ahead,
// from a thread of their own, before a transition asks for them.
class RevealCache {
public:
    void setBudget(PictureBudget* budget) { budget_ = budget; }

    // The map over `part` of a picture of this size (all of it when empty), or null when
    // its memory cannot be had (the transition then goes without its effect).
    std::shared_ptr<const RevealMap> get(const FxSettings& settings, int width, int height, const Rect& part = {});

    // Starts building that map ahead, unless it is made or being made, or the maps built
    // ahead and not yet asked for would pass `most` bytes together.
    void prepare(const FxSettings& settings, int width, int height, const Rect& part, int64_t most);
    void prepare(const FxSettings& settings, int width, int height, int64_t most) {
        prepare(settings, width, height, Rect{}, most);
    }

    // How many maps are built ahead, or being built, and not yet asked for.
    size_t ahead() const {
        return static_cast<size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.ahead != nullptr; }));
    }

    // What the map over a part of this size takes (a part's blocks may reach one block
    // further each way).
    static int64_t mapBytes(int width, int height) {
        const int64_t w = std::max(0, width), h = std::max(0, height);
        const int64_t blocks = (w + 2 * RevealMap::kBlockWidth - 1) / RevealMap::kBlockWidth *
                               ((h + 2 * RevealMap::kBlockHeight - 1) / RevealMap::kBlockHeight);
        return w * h + 2 * blocks;
    }

private:
    struct Charged {
        ScreenCharge charge;
        RevealMap map;
    };
    // A map being built ahead: its thread fills `map`, sets `made` (or `failed`, without
    // the memory) and tells `done`.
    struct Ahead {
        std::mutex mutex;
        std::condition_variable done;
        bool made = false, failed = false;
        RevealMap map;
    };
    struct Entry {
        FxSettings settings;
        int width, height;
        Rect part;
        std::weak_ptr<const RevealMap> map;
        std::shared_ptr<Ahead> ahead;  // while built ahead and not yet asked for
        ScreenCharge aheadCharge;      // its share of the budget, taken here, not on its thread
    };
    Entry* find(const FxSettings& settings, int width, int height, const Rect& part);

    PictureBudget* budget_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace zp
