#pragma once
#include <memory>
#include <vector>

#include "ui/effects.h"
#include "ui/fx_settings.h"

namespace zp {

// Reveal maps shared by every control whose effect settings and picture size are the
// same, as the four cells of the block are: one map built once instead of four. A map
// lives as long as some control holds it.
class RevealCache {
public:
    std::shared_ptr<const RevealMap> get(const FxSettings& settings, int width, int height) {
        std::erase_if(entries_, [](const Entry& e) { return e.map.expired(); });
        for (const Entry& e : entries_)
            if (e.width == width && e.height == height && e.settings == settings.number)
                if (auto m = e.map.lock()) return m;
        auto m = std::make_shared<const RevealMap>(planReveal(settings, width, height));
        entries_.push_back({settings.number, width, height, m});
        return m;
    }

private:
    struct Entry {
        decltype(FxSettings::number) settings;
        int width, height;
        std::weak_ptr<const RevealMap> map;
    };
    std::vector<Entry> entries_;
};

}  // namespace zp
