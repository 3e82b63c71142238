/*
 * Turns the pointer and keyboard events of the display's seat into calls to the handlers in
 * `reports_`. Surface-local positions become positions in the program's coordinates by adding
 * `origin_`, which is looked up when the pointer enters a surface and dropped when it leaves.
 * Without an origin no pointer event is reported, though position and held buttons are still
 * recorded. The devices follow the seat's capabilities, so they can come and go while this object
 * lives.
 */
#include "platform/wayland/wayland_input.h"

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include "platform/wayland/wayland_display.h"

namespace zp::wayland {

namespace {
// Buttons as the program's handlers take them: 1 left, 2 right, 4 middle.
int16_t buttonBit(uint32_t button) {
    // Other buttons give 0: they change nothing in `buttons_`, but a press is still reported, with
    // no bit set.
    switch (button) {
        case BTN_LEFT: return 1;
        case BTN_RIGHT: return 2;
        case BTN_MIDDLE: return 4;
        default: return 0;
    }
}
}  // namespace

// Static functions for libwayland's listener tables; their data pointer is the WaylandInput given
// when each listener was added.
struct InputListeners {
    static WaylandInput* of(void* data) { return static_cast<WaylandInput*>(data); }


    static void enter(void* d, wl_pointer*, uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
        of(d)->enter(serial, s, wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void leave(void* d, wl_pointer*, uint32_t, wl_surface*) { of(d)->origin_.reset(); }
    static void motion(void* d, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        of(d)->motion(wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void button(void* d, wl_pointer*, uint32_t, uint32_t, uint32_t b, uint32_t state) { of(d)->button(b, state); }
    // One turn can also send source, stop and discrete events; only this one counts, so the turn
    // is not reported again for them.
    static void axis(void* d, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) { of(d)->wheel(); }
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, uint32_t) {}
    static void axisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    static void axisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

    // The keymap is not needed: any key ends the saver.
    static void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { ::close(fd); }
    static void keyEnter(void* d, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
        // The array holds the keys already down when the keyboard focus arrives. Its size is in
        // bytes, so 8 bytes are two keys; with no data the span is empty.
        const auto* first = keys ? static_cast<const uint32_t*>(keys->data) : nullptr;
        of(d)->held_.enter({first, first ? keys->size / sizeof(uint32_t) : 0});
    }
    static void keyLeave(void* d, wl_keyboard*, uint32_t, wl_surface*) { of(d)->held_.leave(); }
    static void key(void* d, wl_keyboard*, uint32_t, uint32_t, uint32_t k, uint32_t state) { of(d)->key(k, state); }
    static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
};

namespace {
// Entries must stand in the protocol's event order. Ignored events get an empty function, since
// libwayland aborts on a null entry when its event arrives.
const wl_pointer_listener kPointerListener = {
    InputListeners::enter,     InputListeners::leave,      InputListeners::motion,
    InputListeners::button,    InputListeners::axis,       InputListeners::frame,
    InputListeners::axisSource, InputListeners::axisStop,  InputListeners::axisDiscrete,
    InputListeners::axisValue120,
};
const wl_keyboard_listener kKeyboardListener = {
    InputListeners::keymap, InputListeners::keyEnter,  InputListeners::keyLeave,
    InputListeners::key,    InputListeners::modifiers, InputListeners::repeatInfo,
};
}  // namespace

WaylandInput::WaylandInput(WaylandDisplay& display, Reports reports, Placement placement)
    : display_(display), reports_(std::move(reports)), placement_(std::move(placement)) {
    display_.seatChanged = [this](uint32_t caps) { capabilities(caps); };
    // The seat may have announced its capabilities before this object existed, so the stored value
    // is applied at once.
    capabilities(display_.seatCapabilities());
}

WaylandInput::~WaylandInput() {
    if (pointer_) wl_pointer_destroy(pointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    // The callback holds `this`, so it must not outlive the object. The display itself has to
    // outlive it too, as it is used here.
    display_.seatChanged = nullptr;
}

// Compares what the seat offers with what is held, creating or destroying only on a difference;
// repeated announcements of the same capabilities change nothing.
void WaylandInput::capabilities(uint32_t caps) {
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    wl_seat* seat = display_.seat();
    if (!seat) return;
    if (pointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!pointer && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        // A destroyed pointer sends no leave event, so the origin is dropped here.
        origin_.reset();
    }
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!keyboard && keyboard_) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
    }
}

// A surface coming under the pointer reports where the pointer rests: a position to
// remember, not a movement.
void WaylandInput::enter(uint32_t serial, wl_surface* surface, double x, double y) {
    // A null surface hides the cursor. The compositor does not keep the setting between entries,
    // so it is made at each one, with that entry's serial.
    wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
    origin_ = placement_(surface);
    motion(x, y);
}

void WaylandInput::motion(double x, double y) {
    // Stored before the test, because button and wheel events carry no position of their own and
    // use this one.
    x_ = x;
    y_ = y;
    if (!origin_ || !reports_.move) return;
    // With an origin of (1920, 0), a motion at (10, 20) is reported at (1930, 20).
    reports_.move(static_cast<float>(x + origin_->first), static_cast<float>(y + origin_->second), buttons_, 0);
}

void WaylandInput::button(uint32_t button, uint32_t state) {
    const int16_t bit = buttonBit(button);
    // A release only clears its bit and is not reported: with left and right held, 3, letting go
    // of right leaves 1.
    if (state != WL_POINTER_BUTTON_STATE_PRESSED) {
        buttons_ = static_cast<int16_t>(buttons_ & ~bit);
        return;
    }
    buttons_ = static_cast<int16_t>(buttons_ | bit);
    if (!origin_ || !reports_.down) return;
    // Passes just the button that went down, while a move passes all those held.
    reports_.down(static_cast<float>(x_ + origin_->first), static_cast<float>(y_ + origin_->second), bit, 0);
}

// A turn of the wheel counts as a press of a button, as on X.
void WaylandInput::wheel() {
    if (!origin_ || !reports_.down) return;
    // Button 0 stands for the wheel, and `buttons_` stays as it is, since no release will follow.
    reports_.down(static_cast<float>(x_ + origin_->first), static_cast<float>(y_ + origin_->second), 0, 0);
}

void WaylandInput::key(uint32_t key, uint32_t state) {
    // `held_` is asked first, so it sees each press and release even when no key handler is set.
    if (!held_.counts(key, state == WL_KEYBOARD_KEY_STATE_PRESSED) || !reports_.key) return;
    // The mask keeps the code from 0 to 32767, so it cannot turn negative as a 16-bit value.
    reports_.key(static_cast<int16_t>(key & 0x7fff), 0);
}

}  // namespace zp::wayland
