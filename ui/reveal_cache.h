#pragma once
#include <memory>
#include <new>
#include <vector>

#include "ui/effects.h"
#include "ui/fx_settings.h"
#include "ui/memory_budget.h"

namespace zp {

// Reveal maps shared by every control whose effect settings and picture size are the
// same, as the four cells of the block are: one map built once instead of four. A map
// lives as long as some control holds it, and takes its memory from the budget.
class RevealCache {
public:
    void setBudget(PictureBudget* budget) { budget_ = budget; }

    // The map, or null when its memory cannot be had (the transition then goes without
    // its effect).
    std::shared_ptr<const RevealMap> get(const FxSettings& settings, int width, int height) {
        std::erase_if(entries_, [](const Entry& e) { return e.map.expired(); });
        for (const Entry& e : entries_)
            if (e.width == width && e.height == height && e.settings == settings.number)
                if (auto m = e.map.lock()) return m;
        try {
            auto made = std::make_shared<Charged>();
            if (!made->charge.take(budget_, mapBytes(width, height))) return nullptr;
            made->map = planReveal(settings, width, height);
            std::shared_ptr<const RevealMap> m(made, &made->map);
            entries_.push_back({settings.number, width, height, m});
            return m;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // What the map of a picture of this size takes.
    static int64_t mapBytes(int width, int height) {
        const int64_t w = std::max(0, width), h = std::max(0, height);
        const int64_t blocks = (w + RevealMap::kBlockWidth - 1) / RevealMap::kBlockWidth *
                               ((h + RevealMap::kBlockHeight - 1) / RevealMap::kBlockHeight);
        return w * h + 2 * blocks;
    }

private:
    struct Charged {
        ScreenCharge charge;
        RevealMap map;
    };
    struct Entry {
        decltype(FxSettings::number) settings;
        int width, height;
        std::weak_ptr<const RevealMap> map;
    };
    PictureBudget* budget_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace zp
