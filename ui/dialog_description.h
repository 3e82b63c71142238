#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zp {

// System colours as window descriptions write them; any other value is 0xBBGGRR.
inline constexpr uint32_t kSysWindowBackground = 0x80000005;
inline constexpr uint32_t kSysWindowText = 0x80000008;

enum class ControlKind {
    PushButton,
    Frame,
    OptionButton,
    CheckBox,      // a click turns its check over
    ReadOnlyText,  // one line the program sets and the user may read, select and copy
};

struct FontDescription {
    std::string face;     // UTF-8
    double points = 0;
    int weight = 400;
    int charset = 0;
};

// One control of a dialog; positions and sizes in twips, relative to the inner area of
// its container (the client area, or the frame it sits in).
struct ControlDescription {
    int id = 0;              // position in the description, also the native widget's id
    std::string name;        // the name the program knows it by
    int index = -1;          // element of a control array, -1 for a plain control
    ControlKind kind = ControlKind::PushButton;
    std::string caption;     // UTF-8
    int left = 0, top = 0, width = 0, height = 0;
    int container = -1;      // id of the frame it sits in, -1 for the client area
    int tabIndex = 0;
    uint32_t textColor = kSysWindowText;
    uint32_t backColor = kSysWindowBackground;
    bool cancel = false;     // a push button that Esc clicks
    bool enabled = true;     // as created; a disabled control is shown greyed, takes no
                             // focus and no click (the program may change it, SetEnabled)
};

struct DialogDescription {
    std::string title;       // UTF-8
    int clientLeft = 0, clientTop = 0, clientWidth = 0, clientHeight = 0;  // twips, on the screen
    uint32_t backColor = 0xFFFFFF;
    bool fixedBorder = true;
    FontDescription font;
    std::vector<ControlDescription> controls;  // ids are their positions here
    std::string name;        // the dialog's name, as the program's handlers know it

    // Ids in focus order, skipping controls that cannot take the focus (frames).
    std::vector<int> focusOrder() const;
    // The option buttons of the group `id` belongs to (those of its container), in focus
    // order; empty when `id` is not an option button.
    std::vector<int> optionGroup(int id) const;
};

inline constexpr int kTwipsPerInch = 1440;

// Twips to pixels at a given dots-per-inch, rounded to the nearest pixel.
inline int twipsToPixels(int twips, double dpi) {
    double px = twips * dpi / kTwipsPerInch;
    return static_cast<int>(px < 0 ? px - 0.5 : px + 0.5);
}

// 0xBBGGRR (or a system colour, resolved by the caller) to 0xRRGGBB.
inline uint32_t bgrToRgb(uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

}  // namespace zp
