#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/wayland/output_surface.h"
#include "platform/wayland/wayland_input.h"
#include "ui/geometry.h"
#include "ui/image.h"
#include "ui/screen_ids.h"

namespace zp::wayland {

class WaylandDisplay;
struct Output;

// The saver on a Wayland desktop: a surface on every output, the frames on one of them
// (the one named, or the first), black on the others, outputs that come and go followed
// while it runs, and the input over all of them.
class WaylandSaver {
public:
    struct Input {
        std::function<void(float x, float y, int16_t button, int16_t shift)> move, down;
        std::function<void(int16_t key, int16_t shift)> key;
        std::function<void()> closing;  // the compositor took a surface away
        // A surface could get no buffer at all: it would cover nothing. With the reason.
        std::function<void(const std::string&)> failed;
    };

    // `title` names each surface where the compositor shows titles.
    WaylandSaver(WaylandDisplay& display, std::string outputName, std::string title, Input input);
    ~WaylandSaver();

    // Covers every output in black.
    void show();
    // Shows the frame on the primary output; it stays alive and unchanged until the next
    // call, which names the rectangles that changed.
    void present(const Image* frame, std::span<const Rect> damage);
    // Takes every surface off the screen at once.
    void hide();

    // A cycle on every output: from the first call on, each output but the primary one
    // has an id of its own (not 0) and shows that cycle's frames, composed in its buffer
    // pixels, and input over it is reported for it. Outputs that come or go, and an
    // output's buffers changing size, are told by id; the primary one going is 0.
    std::vector<int> otherOutputs();
    // The primary output's frames in its buffer pixels from now on, its buffers changing
    // size told as outputResized(0); true when they are not its logical pixels now.
    bool primaryInDevicePixels();
    std::pair<int, int> primaryDevicePixels() const;
    std::pair<int, int> devicePixels(int id) const;  // the surface's buffers, else the output's
    double scaleOf(int id) const;
    void presentOn(int id, const Image* frame, std::span<const Rect> damage);
    void doneWith(int id);
    // A position in the primary output's pixels over another output's cycle: that output's
    // id and the position in its buffer pixels.
    std::optional<std::pair<int, std::pair<float, float>>> cycleAt(float x, float y) const;
    std::function<void(int)> outputAdded, outputRemoved, outputResized;

private:
    void cover(Output& output);
    void drop(Output& output);
    void surfaceClosed(Output* output);
    void choosePrimary();
    std::optional<std::pair<int, int>> placement(wl_surface* surface) const;
    OutputSurface* surfaceOf(int id) const;

    WaylandDisplay& display_;
    std::string outputName_;
    std::string title_;
    Input input_;
    const Image* frame_ = nullptr;
    std::map<Output*, std::unique_ptr<OutputSurface>> surfaces_;
    Output* primary_ = nullptr;
    std::unique_ptr<WaylandInput> seat_;
    bool shown_ = false;
    bool eachOutput_ = false;
    bool primaryDevice_ = false;
    ScreenIds<Output*> ids_;
    std::map<int, const Image*> cycleFrames_;  // what each other output's cycle shows
    int primaryX_ = 0, primaryY_ = 0;  // where the primary output lay when its cycle began
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for answers due after the end
};

}  // namespace zp::wayland
