#pragma once
#include <QAbstractNativeEventFilter>
#include <QPointF>
#include <functional>
#include <QRect>
#include <QSize>
#include <optional>

struct xcb_connection_t;

namespace zp::qt {

// The toolkit's connection to the X server; null when the display is not X.
xcb_connection_t* x11Connection();

// Whether the id is the root window of one of the display's screens (false when the
// display is not X).
bool x11IsRootWindow(unsigned long window);

// The geometry of an X window given by its id, in logical pixels; an invalid rectangle
// when there is no such window or the display is not X.
QRect x11WindowGeometry(unsigned long window);

// Calls `gone` once the given X window is destroyed, as when XScreenSaver's window goes
// away without a signal for the program, or, for a window of the program's own
// (`ownWindow`), also once it is unmapped: another client took it off the screen.
// `resized`, when given, hears each new size of the window, in logical pixels.
class X11DestroyWatch final : public QAbstractNativeEventFilter {
public:
    X11DestroyWatch(unsigned long window, std::function<void()> gone, bool ownWindow = false,
                    std::function<void(QSize)> resized = {});
    ~X11DestroyWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    unsigned long window_;
    std::function<void()> gone_;
    bool ownWindow_;
    std::function<void(QSize)> resized_;
};

// Gives a window a black background of the X server's own, so it shows black from the
// moment it is mapped, before the first frame is painted.
void x11SetBlackBackground(unsigned long window);

// Where the pointer is on the screen, in logical pixels as Qt's events give them.
std::optional<QPointF> x11PointerPosition();

}  // namespace zp::qt
