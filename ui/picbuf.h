#pragma once
#include <cstdint>
#include <vector>

#include "ui/image.h"

namespace zp {

// The pictures that imkLoad has made, by handle. Handle 0 is the empty picture.
class ImageStore {
public:
    ImageStore() : pictures_{std::make_shared<const Image>()} {}
    int16_t add(Picture p) {
        if (!p || p->width == 0 || pictures_.size() >= 32767) return 0;
        pictures_.push_back(std::move(p));
        return static_cast<int16_t>(pictures_.size() - 1);
    }
    Picture get(int16_t handle) const {
        if (handle <= 0 || static_cast<size_t>(handle) >= pictures_.size()) return pictures_[0];
        return pictures_[handle];
    }

private:
    std::vector<Picture> pictures_;
};

// A picture buffer: holds the picture of a handle and reports its size in pixels.
class PicBufControl {
public:
    void attach(const ImageStore* store) { store_ = store; }
    void setImageHandle(int16_t handle) {
        handle_ = handle;
        picture_ = store_ ? store_->get(handle) : nullptr;
    }
    int16_t ImageHandle() const { return handle_; }
    float Width() const { return picture_ ? static_cast<float>(picture_->width) : 0.0f; }
    float Height() const { return picture_ ? static_cast<float>(picture_->height) : 0.0f; }
    zp::Picture Picture() const { return picture_; }

private:
    const ImageStore* store_ = nullptr;
    int16_t handle_ = 0;
    zp::Picture picture_;
};

}  // namespace zp
