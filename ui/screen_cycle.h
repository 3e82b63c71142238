#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/compositor.h"
#include "ui/picture_scaler.h"
#include "ui/program.h"
#include "ui/window.h"

namespace zp {

// Where input lands on a screen: the highest shown transition control under the point,
// if any.
struct ScreenHit {
    const NamedControl<FXImageControl>* control = nullptr;
    float x = 0, y = 0;              // in the surface's own pixels
    float windowX = 0, windowY = 0;  // in the window's, as reported
    bool operator==(const ScreenHit& o) const { return control == o.control; }
};

// One monitor's run of the saver window: its window (the program's own type, with its
// variables), the frame composed for it and the pointer as that window last saw it. The
// primary monitor's is the session's own; with a cycle on every screen each other monitor
// has one too, its handlers given `program`.
struct ScreenCycle {
    Program* program = nullptr;
    int screen = 0;  // the platform's id: 0 is the primary one
    std::unique_ptr<Window> window;
    std::unique_ptr<PictureScaler> scaler;  // for a saver window smaller than the screen
    Compositor compositor;
    std::vector<float> laidOutFor;  // sizes of the pictures that place controls, at the last layout
    bool loaded = false, shown = false;
    // The primary cycle whose monitor went: its cycle has ended, but its window stays and
    // takes the input that lands on no other monitor's cycle.
    bool away = false;
    // A cycle that came in step with others already running: it waits, covered, for
    // their next cycle to begin and begins with it.
    bool joining = false;
    std::optional<std::pair<float, float>> pointer;
    std::optional<ScreenHit> pointerSurface;
    // The pointer's display count as this cycle's handlers keep it (see Session::ShowCursor);
    // `counted` once they first called it.
    int cursorCount = 0;
    bool cursorCounted = false;
};

}  // namespace zp
