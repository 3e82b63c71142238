/*
 * Asks the X server for raw key, button and motion events on the root window and turns them into
 * calls of the three callbacks in Input. The constructor checks the extension, selects the events
 * and installs the event filter only if the selection succeeded. From then on the filter picks
 * these events out of the application's native events, and the flags set by pass() decide which
 * reach a callback.
 */
#include "platform/x11/raw_input.h"

#include <QCoreApplication>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <optional>

#include "platform/x11/x11_window.h"

namespace zp::qt {

namespace {

// Raw events reach a client only if it announced XInput 2.1 or later.
bool hasRawEvents(xcb_connection_t* c, uint8_t& opcode) {
    // This reply belongs to the connection's cache and must not be freed, unlike the version reply
    // below.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) return false;
    opcode = ext->major_opcode;
    xcb_input_xi_query_version_reply_t* v =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    const bool ok = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 1));
    std::free(v);
    return ok;
}

// X counts left, middle, right as 1, 2, 3, while the callbacks take bits, so middle (2) gives 4
// and right (3) gives 2.
int16_t buttonBits(uint32_t detail) {
    switch (detail) {
        case 1: return 1;
        case 2: return 4;
        case 3: return 2;
        default: return 0;  // the wheel and the buttons beyond
    }
}

}  // namespace

X11RawInput::X11RawInput(Input input) : input_(std::move(input)) {
    xcb_connection_t* c = x11Connection();
    if (!c || !hasRawEvents(c, opcode_)) return;
    // The request reads its mask words from directly behind the header, so the two stay adjacent;
    // the 1 is the number of 32-bit words.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, screen->root, 1, &select.head));
    started_ = !error;
    std::free(error);
    if (started_) QCoreApplication::instance()->installNativeEventFilter(this);
}

X11RawInput::~X11RawInput() {
    if (started_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11RawInput::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_ge_generic_event_t*>(message);
    // Event types are numbered per extension, so the opcode has to match before event_type means
    // anything.
    if ((e->response_type & 0x7f) != XCB_GE_GENERIC || e->extension != opcode_) return false;
    switch (e->event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
            // A kind that is switched off is still consumed here, just not passed on.
            if (keys_ && input_.key) input_.key();
            return true;
        case XCB_INPUT_RAW_BUTTON_PRESS:
            if (pointer_ && input_.button)
                if (const auto at = x11PointerPosition())
                    input_.button(*at, buttonBits(reinterpret_cast<const xcb_input_raw_button_press_event_t*>(e)->detail));
            return true;
        case XCB_INPUT_RAW_MOTION:
            if (pointer_ && input_.motion)
                if (const auto at = x11PointerPosition()) input_.motion(*at);
            return true;
        default: return false;
    }
}

}  // namespace zp::qt
