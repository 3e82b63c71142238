#pragma once
#include <cstdint>
#include <atomic>
#include <utility>

#include "ui/image.h"

namespace zp {

// Beyond the pictures themselves, what is made from them and for the screen may take this
// much more: the frame, the reveal maps, the copies beneath transitions.
inline constexpr int64_t kScreenBudgetBytes = 1024LL * 1024 * 1024;

// What the decoded pictures of a set may take together, and apart from them all else whose
// size follows the pictures or the screen. Shared by the threads that load and the thread that
// draws, and by every saver window of the process that is given the same one.
class PictureBudget {
public:
    explicit PictureBudget(int64_t pictures = kPictureBudgetBytes, int64_t screen = kScreenBudgetBytes)
        : picturesLeft_(pictures), screenLeft_(screen), total_(pictures) {}
    // A decoded picture.
    bool take(int64_t bytes) { return takeFrom(picturesLeft_, bytes); }
    void giveBack(int64_t bytes) { picturesLeft_ += bytes; }
    // Something made for the screen (a frame, a map, a copy).
    bool takeForScreen(int64_t bytes) { return takeFrom(screenLeft_, bytes); }
    void giveBackForScreen(int64_t bytes) { screenLeft_ += bytes; }
    // What the pictures may take together.
    int64_t total() const { return total_; }

private:
    static bool takeFrom(std::atomic<int64_t>& left, int64_t bytes) {
        int64_t now = left.load();
        do {
            if (now < bytes) return false;
        } while (!left.compare_exchange_weak(now, now - bytes));
        return true;
    }
    std::atomic<int64_t> picturesLeft_, screenLeft_;
    const int64_t total_;
};

// A share of a budget for something made for the screen, given back when it goes.
class ScreenCharge {
public:
    ScreenCharge() = default;
    // Nothing is taken without a budget; false when the budget has no room.
    bool take(PictureBudget* budget, int64_t bytes) {
        release();
        if (budget && !budget->takeForScreen(bytes)) return false;
        budget_ = budget;
        bytes_ = budget ? bytes : 0;
        return true;
    }
    void release() {
        if (budget_) budget_->giveBackForScreen(bytes_);
        budget_ = nullptr;
        bytes_ = 0;
    }
    ScreenCharge(ScreenCharge&& o) noexcept
        : budget_(std::exchange(o.budget_, nullptr)), bytes_(std::exchange(o.bytes_, 0)) {}
    ScreenCharge& operator=(ScreenCharge&& o) noexcept {
        if (this != &o) {
            release();
            budget_ = std::exchange(o.budget_, nullptr);
            bytes_ = std::exchange(o.bytes_, 0);
        }
        return *this;
    }
    ~ScreenCharge() { release(); }

private:
    PictureBudget* budget_ = nullptr;
    int64_t bytes_ = 0;
};

}  // namespace zp
