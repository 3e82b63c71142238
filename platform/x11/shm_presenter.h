#pragma once
#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "platform/x11/shared_frame_memory.h"
#include "ui/geometry.h"
#include "ui/image.h"

struct xcb_connection_t;

namespace zp::qt {

// Puts the saver's frames on an X window without the toolkit's backing store: the changed
// rectangles go into a shared-memory image the X server reads from (MIT-SHM), and are put
// from there. A rectangle of the image is written again only once the server has reported
// the last put from it complete. Without shared memory (a remote display, a server without
// the extension) the rectangles go over the connection with plain puts instead.
//
// Each frame is traced as "shown 1" when the server reports its last put complete, the
// moment it is on the screen; "shown 0" when it went over the connection, unconfirmed.
class X11FramePresenter final : public QAbstractNativeEventFilter {
public:
    // Null when the window cannot take the frame's pixels as they are (not a 24-bit
    // true-colour visual with 32 bits per pixel), or the display is not X.
    static std::unique_ptr<X11FramePresenter> create(unsigned long window);
    ~X11FramePresenter() override;

    void present(const Image& frame, std::span<const Rect> damage);
    // The frame is about to be recomposed: if it is put from where it lies, the server
    // must be done with it first.
    void frameWillChange();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11FramePresenter(xcb_connection_t* c, uint32_t window, uint8_t depth);
    bool attachSegment(int width, int height);
    void detachSegment();
    void waitForCompletion();
    // What the completion of a put reports: none (a frame's earlier rectangles), a frame, or
    // a part of the window put back after the server exposed it.
    enum class Report { None, Frame, Exposure };
    void put(const Rect& r, Report report);
    void putOverConnection(const Image& frame, const Rect& r);

    xcb_connection_t* c_;
    uint32_t window_;
    uint32_t gc_ = 0;
    uint8_t depth_;
    bool shmAvailable_ = false;
    // Where puts take their pixels from: the frame itself when it lies in shared memory,
    // else the copy below; no segment (0) when the server shares no memory with us.
    struct Source {
        uint32_t seg = 0;
        int width = 0, height = 0;
    };
    Source source_;
    bool fromFrame_ = false;
    // A shared copy of the last frame presented, for a frame on the heap: width x height.
    X11SharedFrameMemory copyMemory_;
    uint32_t* shmAddr_ = nullptr;
    int width_ = 0, height_ = 0;
    std::deque<Report> reports_;  // completions still to come, in the order the puts went
    size_t stale_ = 0;            // how many of those are known done already
    // Without shared memory: the last frame presented, for redrawing exposed parts.
    const Image* lastFrame_ = nullptr;
    std::vector<uint32_t> strip_;
};

}  // namespace zp::qt
