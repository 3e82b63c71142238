#include "platform/x11/saver_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "platform/x11/raw_input.h"
#include "platform/x11/shm_presenter.h"
#include "platform/x11/x11_window.h"

namespace zp::qt {

namespace {

// Buttons and shift state as the program's handlers take them.
int16_t buttonsOf(Qt::MouseButtons b) {
    return static_cast<int16_t>((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
                                (b & Qt::MiddleButton ? 4 : 0));
}

int16_t shiftOf(Qt::KeyboardModifiers m) {
    return static_cast<int16_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                (m & Qt::AltModifier ? 4 : 0));
}

// A key code in the handlers' terms: letters and digits as their capitals, others as Qt's
// code folded into 16 bits. The handlers end the saver on any key, so only "a key" matters.
int16_t keyCodeOf(const QKeyEvent* e) {
    const int k = e->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<int16_t>(k);
    return static_cast<int16_t>(k & 0x7fff);
}

constexpr int kGrabRetryMs = 50;
constexpr int kGrabTries = 100;

}  // namespace

SaverWindow::SaverWindow(Input input, QPoint toPrimary, const QString& title)
    : input_(std::move(input)), toPrimary_(toPrimary) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setWindowTitle(title);
}

SaverWindow::~SaverWindow() = default;

// The toolkit keeps no backing store for a window that paints on the screen with no
// engine of its own; the X server's black background fills it until the first frame.
void SaverWindow::presentDirectly() {
    if (devicePixelRatio() != 1) return;
    direct_ = X11FramePresenter::create(static_cast<unsigned long>(winId()));
    if (direct_) setAttribute(Qt::WA_PaintOnScreen);
}

QPaintEngine* SaverWindow::paintEngine() const { return direct_ ? nullptr : QWidget::paintEngine(); }

void SaverWindow::cover(const QRect& geometry, bool stayOnTop, bool grabInput) {
    // Bypassing the window manager, as screen savers do: nothing decorates, moves or
    // stacks the window, and the program gives itself the focus.
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    grabInput_ = grabInput;
    // Without a window manager nothing would size a full-screen window: set it first.
    setGeometry(geometry);
    x11SetBlackBackground(static_cast<unsigned long>(winId()));
    presentDirectly();
    show();
    raise();
    if (grabInput) activateWindow();
}

void SaverWindow::embedIn(QWindow* host, QSize size) {
    setWindowFlags(Qt::FramelessWindowHint);
    winId();
    windowHandle()->setParent(host);
    setGeometry(QRect(QPoint(0, 0), size));
    x11SetBlackBackground(static_cast<unsigned long>(winId()));
    presentDirectly();
    show();
}

void SaverWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (grabInput_) QTimer::singleShot(0, this, [this] { takeInput(); });
}

// Like any screen saver, the window keeps the keyboard and the pointer to itself, so no
// key or click can reach a window below. A grab needs the window on the screen, so it is
// retried a little while until the server grants it.
void SaverWindow::takeInput() {
    QWindow* w = windowHandle();
    if (!w || !isVisible()) return;
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    const bool keyboard = w->setKeyboardGrabEnabled(true);
    const bool pointer = w->setMouseGrabEnabled(true);
    // Another client holding a grab (a menu left open, a virtual machine's window) would
    // keep every key or click from the saver: what the grabs miss comes as raw events.
    // The toolkit reports a pointer grab as taken even when another client holds the
    // pointer, so pointer input always comes as raw events as well: a press or a move
    // reported twice is judged the same way twice.
    takeRawInput(!keyboard, true);
    if ((!keyboard || !pointer) && ++grabTries_ < kGrabTries) {
        QTimer::singleShot(kGrabRetryMs, this, [this] { takeInput(); });
        return;
    }
    if ((!keyboard || !pointer) && !raw_->started()) {
        if (input_.unreachable) input_.unreachable();
        return;
    }
    // Where the pointer rests now is the first position reported, wherever it is: with
    // the pointer grabbed, a window on another monitor may never see it enter.
    if (const auto at = x11PointerPosition()) reportMove(*at - QPointF(geometry().topLeft()), {}, {});
}

void SaverWindow::showDevicePixels() {
    devicePixels_ = true;
    if (direct_) return;
    direct_ = X11FramePresenter::create(static_cast<unsigned long>(winId()));
    if (direct_) setAttribute(Qt::WA_PaintOnScreen);
}

void SaverWindow::takeRawInput(bool keys, bool pointer) {
    if (!raw_ && (keys || pointer)) {
        X11RawInput::Input in;
        in.key = [this] {
            if (input_.key) input_.key(0, 0);
        };
        in.button = [this](QPointF at, int16_t button) {
            const QPointF local = at - QPointF(geometry().topLeft()) + QPointF(toPrimary_);
            if (input_.down) input_.down(static_cast<float>(local.x()), static_cast<float>(local.y()), button, 0);
        };
        in.motion = [this](QPointF at) { reportMove(at - QPointF(geometry().topLeft()), {}, {}); };
        raw_ = std::make_unique<X11RawInput>(std::move(in));
    }
    if (raw_) raw_->pass(keys, pointer);
}

void SaverWindow::frameWillChange() {
    if (direct_) direct_->frameWillChange();
}

void SaverWindow::present(const Image& frame, std::span<const Rect> damage) {
    if (direct_) {
        direct_->present(frame, damage);
        return;
    }
    // The frame is painted straight from the compositor's buffer, which stays where it is
    // for the whole run and changes only on this thread, between paints.
    const auto* bits = reinterpret_cast<const uchar*>(frame.pixels.data());
    if (frame_.constBits() != bits || frame_.width() != frame.width || frame_.height() != frame.height) {
        frame_ = QImage(bits, frame.width, frame.height, frame.width * 4, QImage::Format_RGB32);
        if (devicePixels_) frame_.setDevicePixelRatio(devicePixelRatio());
    }
    const QRect bounds = frame_.rect();
    const double ratio = frame_.devicePixelRatio();
    for (const Rect& d : damage) {
        const QRect r = QRect(d.x, d.y, d.w, d.h).intersected(bounds);
        if (r.isEmpty()) continue;
        if (ratio == 1) update(r);
        else update(QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio).toAlignedRect());
    }
}

// The frame is drawn pixel for pixel in logical pixels; on a scaled screen each pixel
// becomes a block of device pixels (nearest neighbour, never smoothed).
void SaverWindow::paintEvent(QPaintEvent* event) {
    if (direct_) return;  // exposed parts are put back by the presenter
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A frame in device pixels covers the window at its logical size.
    const double ratio = frame_.devicePixelRatio();
    const QRect logical(0, 0, static_cast<int>(frame_.width() / ratio), static_cast<int>(frame_.height() / ratio));
    for (const QRect& r : event->region()) {
        const QRect shown = r.intersected(logical);
        if (!shown.isEmpty())
            p.drawImage(QRectF(shown), frame_,
                        QRectF(shown.x() * ratio, shown.y() * ratio, shown.width() * ratio, shown.height() * ratio));
        const QRegion rest = QRegion(r).subtracted(shown);
        for (const QRect& b : rest) p.fillRect(b, Qt::black);
    }
}

void SaverWindow::reportMove(QPointF local, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    if (!input_.move) return;
    const QPointF at = local + QPointF(toPrimary_);
    input_.move(static_cast<float>(at.x()), static_cast<float>(at.y()), buttonsOf(buttons), shiftOf(mods));
}

// The window appearing under the pointer is reported as a move to where the pointer
// rests, as other window systems do: it only records the position.
void SaverWindow::enterEvent(QEnterEvent* event) {
    reportMove(event->position(), event->buttons(), event->modifiers());
}

void SaverWindow::mouseMoveEvent(QMouseEvent* event) {
    reportMove(event->position(), event->buttons(), event->modifiers());
}

void SaverWindow::mousePressEvent(QMouseEvent* event) {
    if (!input_.down) return;
    const QPointF at = event->position() + QPointF(toPrimary_);
    input_.down(static_cast<float>(at.x()), static_cast<float>(at.y()), buttonsOf(event->button()),
                shiftOf(event->modifiers()));
}

// X reports the wheel as buttons 4 to 7; a turn of the wheel is a press of a button.
void SaverWindow::wheelEvent(QWheelEvent* event) {
    if (!input_.down) return;
    const QPointF at = event->position() + QPointF(toPrimary_);
    input_.down(static_cast<float>(at.x()), static_cast<float>(at.y()), 0, shiftOf(event->modifiers()));
}

void SaverWindow::keyPressEvent(QKeyEvent* event) {
    if (input_.key) input_.key(keyCodeOf(event), shiftOf(event->modifiers()));
}

void SaverWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (input_.closing) input_.closing();
}

}  // namespace zp::qt
