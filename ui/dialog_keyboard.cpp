/*
 * Turns a key, the focused control and the current check and enabled states into an answer: a
 * control to focus, one to click, or neither. Nothing is changed or remembered here, so the caller
 * passes the current states with each key and carries the answer out. Tab reduces the focus order
 * to stops and steps round them, the arrows step round one option group, and the other keys only
 * yield clicks.
 */
#include "ui/dialog_keyboard.h"

#include <algorithm>

namespace zp {

namespace {
// An id beyond the vector counts as unchecked, so a short or empty vector is accepted.
bool isChecked(const std::vector<bool>& checked, int id) {
    return id >= 0 && id < static_cast<int>(checked.size()) && checked[id];
}

// An empty vector means all enabled, but in a non-empty one an id past the end counts as disabled.
bool isEnabled(const std::vector<bool>& enabled, int id) {
    return enabled.empty() || (id >= 0 && id < static_cast<int>(enabled.size()) && enabled[id]);
}

// The place of `at` in a ring of n, moved by step.
int around(int at, int step, int n) { return ((at + step) % n + n) % n; }
}  // namespace

std::vector<int> DialogKeyboard::tabStops(const std::vector<bool>& checked, const std::vector<bool>& enabled) const {
    std::vector<int> stops;
    std::vector<int> groupsSeen;
    for (int id : description_.focusOrder()) {
        const ControlDescription& c = description_.controls[id];
        if (c.kind != ControlKind::OptionButton) {
            if (isEnabled(enabled, id)) stops.push_back(id);
            continue;
        }
        // The group's first option in focus order fixes where its single stop falls, even when
        // that option is disabled or another is checked.
        if (std::find(groupsSeen.begin(), groupsSeen.end(), c.container) != groupsSeen.end()) continue;
        groupsSeen.push_back(c.container);
        std::vector<int> group = description_.optionGroup(id);
        std::erase_if(group, [&](int o) { return !isEnabled(enabled, o); });
        if (group.empty()) continue;
        // Disabled options are gone by now, so a checked but disabled one gives way to the first
        // enabled option.
        const auto chosen = std::find_if(group.begin(), group.end(), [&](int o) { return isChecked(checked, o); });
        stops.push_back(chosen == group.end() ? group.front() : *chosen);
    }
    return stops;
}

DialogKeyboard::Answer DialogKeyboard::key(DialogKey key, std::optional<int> focused,
                                           const std::vector<bool>& checked,
                                           const std::vector<bool>& enabled) const {
    const int count = static_cast<int>(description_.controls.size());
    const ControlDescription* at = focused && *focused >= 0 && *focused < count ? &description_.controls[*focused] : nullptr;
    switch (key) {
        case DialogKey::Tab:
        case DialogKey::BackTab: {
            const std::vector<int> stops = tabStops(checked, enabled);
            if (stops.empty()) return {};
            const int step = key == DialogKey::Tab ? 1 : -1;
            // Where the focus stands: its own stop, or the stop of the option group it is in.
            auto sameStop = [&](int stop) {
                // Runs only when `at` is set. A focused unchecked option matches its group's stop,
                // so Tab leaves the group instead of landing on the checked option.
                const ControlDescription& s = description_.controls[stop];
                return s.id == at->id || (s.kind == ControlKind::OptionButton && at->kind == ControlKind::OptionButton &&
                                          s.container == at->container);
            };
            const auto here = at ? std::find_if(stops.begin(), stops.end(), sameStop) : stops.end();
            const int n = static_cast<int>(stops.size());
            // With 3 stops, Tab from the last gives (2 + 1) % 3 = 0, and Shift+Tab from the first
            // gives (-1 % 3 + 3) % 3 = 2.
            if (here != stops.end()) return {stops[around(static_cast<int>(here - stops.begin()), step, n)], std::nullopt};
            if (!at) return {step > 0 ? stops.front() : stops.back(), std::nullopt};
            // The focus stands on no stop (a control just disabled): the next stop after
            // it in focus order, or the one before it.
            const std::vector<int> order = description_.focusOrder();
            // A focused frame is not in the order, so its place is the end: Tab wraps to the first
            // stop and Shift+Tab takes the last.
            auto place = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
            if (step > 0) {
                for (int stop : stops)
                    if (place(stop) > place(at->id)) return {stop, std::nullopt};
                return {stops.front(), std::nullopt};
            }
            for (auto it = stops.rbegin(); it != stops.rend(); ++it)
                if (place(*it) < place(at->id)) return {*it, std::nullopt};
            return {stops.back(), std::nullopt};
        }
        case DialogKey::Up:
        case DialogKey::Down:
        case DialogKey::Left:
        case DialogKey::Right: {
            if (!at || at->kind != ControlKind::OptionButton) return {};
            std::vector<int> group = description_.optionGroup(at->id);
            // The focused option stays even when disabled, so `here` is found and n is at least 1;
            // alone in its group, it answers itself.
            std::erase_if(group, [&](int o) { return o != at->id && !isEnabled(enabled, o); });
            const int step = key == DialogKey::Up || key == DialogKey::Left ? -1 : 1;
            const auto here = std::find(group.begin(), group.end(), at->id);
            const int n = static_cast<int>(group.size());
            return {group[around(static_cast<int>(here - group.begin()), step, n)], std::nullopt};
        }
        case DialogKey::Space:
            if (at && (at->kind == ControlKind::PushButton || at->kind == ControlKind::OptionButton ||
                       at->kind == ControlKind::CheckBox))
                return {std::nullopt, at->id};
            return {};
        case DialogKey::Enter:
            if (at && at->kind == ControlKind::PushButton) return {std::nullopt, at->id};
            return {};
        case DialogKey::Escape:
            // Needs no focus; the first enabled cancel button in description order wins, whatever
            // its tabIndex.
            for (const ControlDescription& c : description_.controls)
                if (c.kind == ControlKind::PushButton && c.cancel && isEnabled(enabled, c.id)) return {std::nullopt, c.id};
            return {};
    }
    return {};
}

}  // namespace zp
