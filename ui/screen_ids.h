#pragma once
#include <map>

namespace zp {

// The ids a platform gives the session for its monitors (outputs, screens): 1, 2, … in the
// order they are first met, each kept while its monitor is there; 0 is the primary one's.
template <class Handle>
class ScreenIds {
public:
    int idOf(Handle h) {
        const auto [it, added] = ids_.try_emplace(h, next_);
        if (added) ++next_;
        return it->second;
    }
    bool known(Handle h) const { return ids_.count(h) != 0; }
    // The monitor of that id; a null handle for none.
    Handle handleOf(int id) const {
        for (const auto& [h, known] : ids_)
            if (known == id) return h;
        return Handle{};
    }
    void forget(Handle h) { ids_.erase(h); }
    const std::map<Handle, int>& all() const { return ids_; }

private:
    std::map<Handle, int> ids_;
    int next_ = 1;
};

}  // namespace zp
