#pragma once
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "ui/geometry.h"
#include "ui/image.h"

class QWindow;

namespace zp::qt {

class X11FramePresenter;
class X11RawInput;

// A borderless window of the saver: the one on the primary monitor shows the composed
// frames, the others stay black. Input is reported in the primary window's client pixels
// (logical pixels), whichever of the windows it reached.
class SaverWindow final : public QWidget {
    Q_OBJECT
public:
    struct Input {
        std::function<void(float x, float y, int16_t button, int16_t shift)> move, down;
        std::function<void(int16_t key, int16_t shift)> key;
        std::function<void()> closing;
        // No input can reach the saver: another client holds the keyboard or the pointer
        // and the server sends no raw events either.
        std::function<void()> unreachable;
    };

    // `toPrimary` is added to this window's own positions to give the primary window's.
    SaverWindow(Input input, QPoint toPrimary, const QString& title);
    ~SaverWindow() override;

    // Covers `geometry` (logical pixels) as a top-level window above the others, and takes
    // the keyboard and the pointer once it is on the screen when `grabInput` says so.
    void cover(const QRect& geometry, bool stayOnTop, bool grabInput);
    // Fills the given window (XScreenSaver's) instead, leaving input to its owner.
    void embedIn(QWindow* host, QSize size);

    // Copies the changed rectangles of the frame and repaints only those.
    void present(const Image& frame, std::span<const Rect> damage);
    void frameWillChange();
    // Frames from now on come in this window's device pixels (its monitor's own cycle),
    // put on the screen pixel for pixel at any scale.
    void showDevicePixels();

protected:
    QPaintEngine* paintEngine() const override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void takeInput();
    void takeRawInput(bool keys, bool pointer);
    void presentDirectly();
    void reportMove(QPointF local, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

    Input input_;
    QPoint toPrimary_;
    // Frames go straight to the X window where its pixels are the frame's (not on a scaled
    // screen), without the toolkit's painting; otherwise they are painted from frame_.
    std::unique_ptr<X11FramePresenter> direct_;
    QImage frame_;  // the compositor's frame, without a copy, drawn at this window's top-left
    bool devicePixels_ = false;
    bool grabInput_ = false;
    int grabTries_ = 0;
    // Input that reaches the saver while another client holds a grab it could not take.
    std::unique_ptr<X11RawInput> raw_;
};

}  // namespace zp::qt
