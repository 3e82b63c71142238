#pragma once
#include <optional>
#include <vector>

#include "ui/dialog_description.h"

namespace zp {

// The keys a dialog answers, as a back end translates them from its own.
enum class DialogKey { Tab, BackTab, Up, Down, Left, Right, Enter, Space, Escape };

// What a key does in a dialog built from a description, as in a Windows dialog:
//  - Tab and Shift+Tab go round the tab stops in focus order, where an option group is one
//    stop, at its checked option (its first when none is checked);
//  - the arrows go round the options of the focused option's group (Up and Left back);
//  - Space clicks the focused push button, option or check box; Enter clicks the focused
//    push button and does nothing elsewhere;
//  - a disabled control is no tab stop and no arrow's goal;
//  - Esc clicks the cancel button, and does nothing in a dialog without one.
// The back ends only translate keys and draw; the session carries out the answer.
class DialogKeyboard {
public:
    explicit DialogKeyboard(const DialogDescription& description) : description_(description) {}

    struct Answer {
        std::optional<int> focus;  // the control to focus (which, for an option, selects it)
        std::optional<int> click;  // the control to click
        bool operator==(const Answer&) const = default;
    };
    // `checked` holds each control's check, by id; `enabled` whether it is enabled, by id
    // (empty: all of them).
    Answer key(DialogKey key, std::optional<int> focused, const std::vector<bool>& checked,
               const std::vector<bool>& enabled = {}) const;

    std::vector<int> tabStops(const std::vector<bool>& checked, const std::vector<bool>& enabled = {}) const;

private:
    const DialogDescription& description_;
};

}  // namespace zp
