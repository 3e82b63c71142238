#include "ui/dialog_description.h"

#include <algorithm>

namespace zp {

std::vector<int> DialogDescription::focusOrder() const {
    std::vector<const ControlDescription*> sorted;
    for (const auto& c : controls)
        if (c.kind != ControlKind::Frame) sorted.push_back(&c);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
    std::vector<int> ids;
    for (auto* c : sorted) ids.push_back(c->id);
    return ids;
}

}  // namespace zp
