/*
 * Derives keyboard order from the control list: one method sorts it, the other filters that
 * result, so both agree on the order.
 */
#include "ui/dialog_description.h"

#include <algorithm>

namespace zp {

std::vector<int> DialogDescription::focusOrder() const {
    std::vector<const ControlDescription*> sorted;
    for (const auto& c : controls)
        if (c.kind != ControlKind::Frame) sorted.push_back(&c);
    // The sort is stable, so controls with equal tabIndex keep their order in the description.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
    std::vector<int> ids;
    for (auto* c : sorted) ids.push_back(c->id);
    return ids;
}

std::vector<int> DialogDescription::optionGroup(int id) const {
    std::vector<int> group;
    if (id < 0 || id >= static_cast<int>(controls.size()) || controls[id].kind != ControlKind::OptionButton)
        return group;
    // Ids index `controls` directly, which holds only while each id equals its position.
    for (int other : focusOrder())
        if (controls[other].kind == ControlKind::OptionButton && controls[other].container == controls[id].container)
            group.push_back(other);
    return group;
}

}  // namespace zp
