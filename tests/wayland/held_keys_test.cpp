// Keys held down as the keyboard comes to the saver count once, when they are released.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/wayland/held_keys.h"

namespace zp::wayland {
namespace {

// Feeds each row's keys to a fresh KeysHeldAtEnter through enter(), calls leave() where the row
// asks for it, then replays the events in order and checks what counts() answers for each. The
// order matters, because an answer can depend on the events before it.
TEST(KeysHeldAtEnter, EachCountsOnceAtItsRelease) {
    struct Event {
        uint32_t key;
        bool pressed;
        bool counts;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> heldAtEnter;
        std::vector<Event> events;
        // Rows omit this unless the keyboard is to leave before the first event.
        bool leaveFirst = false;
    };
    const Case cases[] = {
        {"nothing held: a press counts, its release not", {}, {{30, true, true}, {30, false, false}}},
        {"held at enter: its release counts, once", {30}, {{30, false, true}, {30, false, false}}},
        {"held at enter, pressed again (its release lost): counts once", {30}, {{30, true, true}, {30, false, false}}},
        {"two held: each release counts", {30, 42}, {{42, false, true}, {30, false, true}}},
        {"held, another key pressed and released", {30}, {{31, true, true}, {31, false, false}, {30, false, true}}},
        {"held keys forgotten when the keyboard leaves", {30}, {{30, false, false}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeysHeldAtEnter keys;
        keys.enter(c.heldAtEnter);
        if (c.leaveFirst) keys.leave();
        // The same call can answer differently the second time: with 30 held, its first release
        // gives true and uses the key up, so the next gives false.
        for (const Event& e : c.events) EXPECT_EQ(keys.counts(e.key, e.pressed), e.counts) << "key " << e.key;
    }
}

}  // namespace
}  // namespace zp::wayland
