/*
 * Builds a window's controls from its description and reports the picture sizes its layout depends
 * on. The constructor sorts descriptions by kind, creates the transition controls in stacking
 * order, and only then links buffers to them. The resulting pointers refer to elements of layers_,
 * so that vector must not grow or be reordered afterwards.
 */
#include "ui/window.h"

#include <algorithm>

#include "ui/control_wiring.h"

namespace zp {

Window::Window(const WindowDescription& d) : Caption(d.caption), Width(d.width), Height(d.height), name_(d.name) {
    std::vector<const WindowControlDescription*> layered, buffered;
    for (const WindowControlDescription& c : d.controls) {
        switch (c.kind) {
            case WindowControlKind::Timer:
                timers_.push_back({c.name, c.index, Timer(c.interval)});
                break;
            case WindowControlKind::PictureSurface:
                surfaces_.push_back({c.name, c.index, PictureSurface{c.width, c.height}});
                break;
            case WindowControlKind::TransitionControl:
                layered.push_back(&c);
                break;
            case WindowControlKind::PictureBuffer:
                // Taken before the push, so size() is the new buffer's own position: 2 for the
                // third buffer.
                if (c.laysOut) layoutBuffers_.push_back(buffers_.size());
                buffers_.push_back({c.name, c.index, PicBufControl{}});
                buffered.push_back(&c);
                break;
        }
    }
    // Controls on the same layer keep the order they are described in.
    std::stable_sort(layered.begin(), layered.end(), [](auto* a, auto* b) { return a->layer < b->layer; });
    layers_.reserve(layered.size());
    for (const WindowControlDescription* c : layered) {
        NamedControl<FXImageControl>& added = layers_.emplace_back();
        added.name = c->name;
        added.index = c->index;
        ControlWiring::setDesignRect(added.control, c->left, c->top, c->width, c->height);
        added.control.settings = c->settings;
    }
    // Addresses are taken only once layers_ is complete, since its growth could move the controls.
    for (const auto& c : layers_) drawOrder_.push_back(&c.control);
    for (const WindowControlDescription* b : buffered) {
        // A name that matches no control leaves shownBy null; if several match, the topmost wins.
        BufferUse use{nullptr, b->sizeOnly, b->laysOut};
        for (const auto& l : layers_)
            if (!b->sizeOnly && !b->shownBy.empty() && l.name == b->shownBy && l.index == b->shownByIndex)
                use.shownBy = &l.control;
        uses_.push_back(use);
    }
}

// Gives width then height for each laysOut buffer in description order, so two such buffers yield
// four values and none yields an empty list.
std::vector<float> Window::layoutSizes() const {
    std::vector<float> sizes;
    for (size_t i : layoutBuffers_) {
        sizes.push_back(buffers_[i].control.Width());
        sizes.push_back(buffers_[i].control.Height());
    }
    return sizes;
}

}  // namespace zp
