#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "ui/fximage.h"
#include "ui/image.h"
#include "ui/memory_budget.h"
#include "ui/damage_sink.h"

namespace zp {

// The saver window's frame: black (the window and its picture surface), then the transition controls
// from the bottom of the stacking order up. Only damaged rectangles are recomposed.
//
// A running transition keeps changing while what it covers stays still, so the first
// frame of a transition keeps a copy of what lies under it (with the old picture); each
// later frame is then one pass that blends the new picture over that copy, instead of
// redrawing black, the controls beneath and the old picture every time.
class Compositor : public DamageSink {
public:
    // The frame and the copies beneath transitions take their memory from `budget`.
    void setBudget(PictureBudget* budget) { budget_ = budget; }
    // A black frame of this size, kept in `memory` (the heap when null). False when its
    // memory cannot be had: the frame is then 0 x 0.
    bool resize(int width, int height, std::pmr::memory_resource* memory = nullptr);
    // Makes a buffer as large as the frame ready for the copy beneath the next transition, on
    // a thread of its own with its pages touched, so that the first frame of the first
    // transition does not wait for fresh pages.
    void prepareCopy();
    // A change on the screen: copies kept under transitions there are stale.
    void damage(const Rect& r) override;
    // The next frame of a running transition: only the transition itself moved.
    void animate(const Rect& r);
    bool dirty() const { return !damage_.empty(); }

    // Recomposes the damaged rectangles at time t and returns the parts of the frame that
    // changed; the damage is cleared.
    std::vector<Rect> compose(std::span<const FXImageControl* const> bottomToTop, int64_t t);

    const Image& frame() const { return frame_; }

private:
    static constexpr size_t kMaxRects = 8;

    struct Under {
        const FXImageControl* control = nullptr;
        int64_t start = 0;  // which transition of the control
        Rect box;           // the control's bounds on the screen
        Image pixels;
        // The frame holds the transition over the whole box, drawn over `pixels` at the
        // coverage `shown`, with nothing above it: the next frame draws only what moved.
        bool holds = false;
        uint8_t shown[256] = {};
        ScreenCharge charge;  // for `pixels`
    };
    // The buffer of a copy no longer needed, kept for the next transition's copy: it is
    // resident already, so no frame waits for fresh pages. One, as large as the frame once
    // prepareCopy has made it, serves every transition of the cycle in turn.
    struct Spare {
        Pixels pixels;
        ScreenCharge charge;
    };
    static constexpr size_t kMaxSpares = 1;
    // The buffer prepareCopy makes ready, handed over once its thread is done.
    struct Prepared {
        std::mutex mutex;
        Pixels pixels;
        bool ready = false, failed = false;
    };
    void adoptPrepared();

    void addDamage(const Rect& r);
    void composeRect(std::span<const FXImageControl* const> layers, const Rect& r, int64_t t,
                     std::vector<Rect>& changed);
    Under* underOf(const FXImageControl* c);
    void keepUnder(const FXImageControl* c);
    template <class Pred>
    void dropUnders(Pred&& pred);

    PictureBudget* budget_ = nullptr;
    ScreenCharge frameCharge_;
    Image frame_;
    std::vector<Rect> damage_;
    std::vector<Under> unders_;
    std::vector<Spare> spares_;
    std::shared_ptr<Prepared> prepared_;
    ScreenCharge preparedCharge_;
};

}  // namespace zp
