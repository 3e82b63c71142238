#pragma once
#include <cstdint>
#include <future>
#include <vector>

#include "ui/image.h"

namespace zp {

// The pictures that imkLoad has made, by handle. Handle 0 is the empty picture. A picture
// may still be decoding when its handle is handed out: whoever first asks for it waits.
class ImageStore {
public:
    ImageStore() { slots_.push_back({std::make_shared<const Image>(), {}}); }
    int16_t add(Picture p) {
        if (!p || p->width == 0 || slots_.size() >= 32767) return 0;
        slots_.push_back({std::move(p), {}});
        return static_cast<int16_t>(slots_.size() - 1);
    }
    int16_t addPending(std::future<Picture> pending) {
        if (slots_.size() >= 32767) return 0;
        slots_.push_back({nullptr, std::move(pending)});
        return static_cast<int16_t>(slots_.size() - 1);
    }
    Picture get(int16_t handle) const {
        if (handle <= 0 || static_cast<size_t>(handle) >= slots_.size()) return slots_[0].picture;
        Slot& s = slots_[handle];
        if (s.pending.valid()) {
            s.picture = s.pending.get();
            if (!s.picture || s.picture->width == 0) s.picture = slots_[0].picture;
        }
        return s.picture;
    }
    // Waits for every picture still decoding.
    void settle() const {
        for (size_t h = 1; h < slots_.size(); ++h) get(static_cast<int16_t>(h));
    }

private:
    struct Slot {
        Picture picture;
        std::future<Picture> pending;
    };
    mutable std::vector<Slot> slots_;
};

// A picture buffer: holds the picture of a handle and reports its size in pixels. The
// picture is taken from the store when first needed, so the loads of a picture set can
// go on side by side until then.
class PicBufControl {
public:
    void attach(const ImageStore* store) { store_ = store; }
    void setImageHandle(int16_t handle) {
        handle_ = handle;
        picture_.reset();
        resolved_ = false;
    }
    int16_t ImageHandle() const { return handle_; }
    float Width() const { return held() ? static_cast<float>(held()->width) : 0.0f; }
    float Height() const { return held() ? static_cast<float>(held()->height) : 0.0f; }
    zp::Picture Picture() const { return held(); }

private:
    const zp::Picture& held() const {
        if (!resolved_ && store_) {
            picture_ = store_->get(handle_);
            resolved_ = true;
        }
        return picture_;
    }

    const ImageStore* store_ = nullptr;
    int16_t handle_ = 0;
    mutable zp::Picture picture_;
    mutable bool resolved_ = false;
};

}  // namespace zp
