// zp-wl-fake-input: input for the Wayland tests on KWin, which makes no virtual pointer or
// keyboard but lets a client inject input through its fake-input protocol (allowed with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1). It prints the compositor's globals, one a line, then
// "ready", and reads commands on stdin: "move DX DY", "button" (a left click), "wheel",
// "key CODE" (a Linux key code pressed and released), each answered by "done".
#include <cstdio>
#include <cstring>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <wayland-client.h>

#include "fake-input-client.h"

namespace {
org_kde_kwin_fake_input* fake = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    std::printf("%s\n", interface);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, globalRemove};
}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) { std::fprintf(stderr, "zp-wl-fake-input: no compositor\n"); return 1; }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!fake) { std::fprintf(stderr, "zp-wl-fake-input: the compositor takes no fake input\n"); return 1; }
    org_kde_kwin_fake_input_authenticate(fake, "zp-tests", "input for the saver's tests");
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "move") {
            double dx = 0, dy = 0;
            in >> dx >> dy;
            org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        } else if (command == "button") {
            org_kde_kwin_fake_input_button(fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            org_kde_kwin_fake_input_button(fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "wheel") {
            org_kde_kwin_fake_input_axis(fake, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(10));
        } else if (command == "key") {
            unsigned code = KEY_X;
            in >> code;
            org_kde_kwin_fake_input_keyboard_key(fake, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(fake, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            continue;
        }
        wl_display_roundtrip(display);
        std::printf("done\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
