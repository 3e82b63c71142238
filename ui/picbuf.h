#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ui/image.h"

namespace zp {

// The pictures that imkLoad has made, by handle. Handle 0 is the empty picture. A picture
// that is still loading when its handle is handed out reads as an empty one (0 x 0) of its
// own until it arrives (fill): a control given that stand-in can be given the picture once
// it is there (awaitedBy). Nothing ever waits for it.
class ImageStore {
public:
    ImageStore() { slots_.push_back({std::make_shared<const Image>(), false, nullptr}); }
    int16_t add(Picture p) {
        if (!p || p->width == 0 || slots_.size() >= 32767) return 0;
        slots_.push_back({std::move(p), false, nullptr});
        return static_cast<int16_t>(slots_.size() - 1);
    }
    // A handle for a picture still to come; 0 when there are no more handles.
    int16_t reserve() {
        if (slots_.size() >= 32767) return 0;
        const Picture standIn = std::make_shared<const Image>();
        slots_.push_back({standIn, true, standIn});
        return static_cast<int16_t>(slots_.size() - 1);
    }
    void fill(int16_t handle, Picture p) {
        if (handle <= 0 || static_cast<size_t>(handle) >= slots_.size() || !slots_[handle].pending) return;
        slots_[handle].picture = p && p->width > 0 ? std::move(p) : slots_[0].picture;
        slots_[handle].pending = false;
    }
    // A handle's picture replaced (a picture folder's slot moving on to its next picture).
    void put(int16_t handle, Picture p) {
        if (handle <= 0 || static_cast<size_t>(handle) >= slots_.size() || !p || p->width == 0) return;
        slots_[handle].picture = std::move(p);
        slots_[handle].pending = false;
    }
    const Picture& get(int16_t handle) const {
        if (handle <= 0 || static_cast<size_t>(handle) >= slots_.size()) return slots_[0].picture;
        return slots_[handle].picture;
    }
    bool pending(int16_t handle) const {
        return handle > 0 && static_cast<size_t>(handle) < slots_.size() && slots_[handle].pending;
    }
    // The size of a picture still to come, once its file's header has given it: its buffer
    // reports it from then on, so the window can be laid out before the pixels are there.
    void sized(int16_t handle, int width, int height) {
        if (!pending(handle)) return;
        slots_[handle].width = width;
        slots_[handle].height = height;
    }
    // The picture's size, or the one its header gave while it is still to come (else 0 x 0).
    std::pair<int, int> size(int16_t handle) const {
        if (pending(handle)) return {slots_[handle].width, slots_[handle].height};
        const Picture& p = get(handle);
        return {p->width, p->height};
    }
    bool sizeKnown(int16_t handle) const { return !pending(handle) || slots_[handle].width > 0; }

    // The handle whose stand-in `p` is (0 if none).
    int16_t standingInFor(const Picture& p) const {
        if (!p) return 0;
        for (size_t h = 1; h < slots_.size(); ++h)
            if (slots_[h].standIn == p) return static_cast<int16_t>(h);
        return 0;
    }

private:
    struct Slot {
        Picture picture;
        bool pending;
        Picture standIn;  // what the handle read as while it was pending
        int width = 0, height = 0;  // while pending, as its header gave them
    };
    std::vector<Slot> slots_;
};

// A picture buffer: holds the picture of a handle and reports its size in pixels. While
// the picture is still loading the buffer holds the empty one (0 x 0), and the loaded one
// from the moment it arrives.
class PicBufControl {
public:
    void setImageHandle(int16_t handle) { handle_ = handle; }
    int16_t ImageHandle() const { return handle_; }
    float Width() const { return static_cast<float>(store_ ? store_->size(handle_).first : 0); }
    float Height() const { return static_cast<float>(store_ ? store_->size(handle_).second : 0); }
    zp::Picture Picture() const { return held(); }
    bool loading() const { return store_ && store_->pending(handle_); }

private:
    friend struct ControlWiring;  // the session connects it to the pictures (ui/control_wiring.h)
    void attach(const ImageStore* store) { store_ = store; }
    const zp::Picture& held() const {
        static const zp::Picture empty = std::make_shared<const Image>();
        return store_ ? store_->get(handle_) : empty;
    }

    const ImageStore* store_ = nullptr;
    int16_t handle_ = 0;
};

}  // namespace zp
