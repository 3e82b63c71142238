#pragma once
#include <QAbstractNativeEventFilter>
#include <QPointF>
#include <cstdint>
#include <functional>

namespace zp::qt {

// Input that another client's grab cannot keep from the saver: the X server sends raw
// key, button and motion events selected on the root window to every client that asked
// for them (XInput 2.1 or later), whoever holds the keyboard or the pointer. Positions are
// where the pointer is, on the root window, in logical pixels.
class X11RawInput final : public QAbstractNativeEventFilter {
public:
    struct Input {
        std::function<void()> key;
        std::function<void(QPointF at, int16_t button)> button;  // button: 1 left, 2 right, 4 middle, 0 the wheel
        std::function<void(QPointF at)> motion;
    };

    // Nothing is selected (and started() is false) when the display is not X or its
    // server has no XInput 2.1.
    explicit X11RawInput(Input input);
    ~X11RawInput() override;
    bool started() const { return started_; }

    // Which kinds are passed on: those the saver's own grabs do not already bring.
    void pass(bool keys, bool pointer) {
        keys_ = keys;
        pointer_ = pointer;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Input input_;
    bool started_ = false;
    bool keys_ = true, pointer_ = true;
    uint8_t opcode_ = 0;
};

}  // namespace zp::qt
