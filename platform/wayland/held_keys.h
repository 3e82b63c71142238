#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zp::wayland {

// Which key events count as input. A key pressed as the keyboard comes to the saver reaches
// it only in the list of keys already held down at enter; each of those counts once, when it
// is released. Counting them at enter instead would end the saver on every return of the
// focus while some key happens to be down; counting them never would lose the key that was
// pressed just as the saver appeared. Any other key counts when it is pressed.
class KeysHeldAtEnter {
public:
    void enter(std::span<const uint32_t> keys) { held_.assign(keys.begin(), keys.end()); }
    void leave() { held_.clear(); }
    bool counts(uint32_t key, bool pressed) {
        const auto it = std::find(held_.begin(), held_.end(), key);
        if (it == held_.end()) return pressed;
        held_.erase(it);
        return true;  // its release, or (should the release never have come) a press again
    }

private:
    std::vector<uint32_t> held_;
};

}  // namespace zp::wayland
