#pragma once
#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/fx_settings.h"
#include "ui/fximage.h"
#include "ui/picbuf.h"
#include "ui/picture_surface.h"
#include "ui/timer.h"

namespace zp {

// How the saver window covers the monitors besides the primary one: in black, or each
// with a cycle of its own (its own window, variables and layout), staggered or in step.
enum class ScreenCycles { PrimaryOnly, Staggered, InStep };

enum class WindowControlKind { Timer, PictureSurface, TransitionControl, PictureBuffer };

// One control of a window as the program designed it.
struct WindowControlDescription {
    WindowControlKind kind = WindowControlKind::Timer;
    std::string name;     // the name the program knows it by
    int16_t index = -1;   // element of a control array, -1 for a plain control
    // Its place: the size in twips for a picture surface; the design rectangle in the
    // picture surface's pixels for a transition control.
    float left = 0, top = 0, width = 0, height = 0;
    int32_t interval = 0;   // a timer's, in milliseconds
    FxSettings settings{};  // a transition control's stored settings
    int layer = 0;          // a transition control's place in the stacking order: higher lies over lower
    bool laysOut = false;   // a picture buffer whose picture's size places the controls
    // A picture buffer's use: the transition control that shows its picture (by name and
    // element), so that only what that control can show on the screen is kept of it; or
    // its size alone, for a picture no control shows. Neither: the picture is kept whole.
    std::string shownBy = {};
    int16_t shownByIndex = -1;
    bool sizeOnly = false;
};

// What a window's picture buffer is for (see WindowControlDescription::shownBy).
struct BufferUse {
    const FXImageControl* shownBy = nullptr;
    bool sizeOnly = false;
    bool laysOut = false;
    bool known() const { return shownBy || sizeOnly; }
};

struct WindowDescription {
    std::string name;  // the window's name, as the program's handlers know it
    std::string caption;
    float width = 0, height = 0;  // twips
    std::vector<WindowControlDescription> controls;
};

template <class C>
struct NamedControl {
    std::string name;
    int16_t index = -1;
    C control;
};

// The elements of a control array, by index.
template <class C>
class ControlArray {
public:
    explicit ControlArray(std::vector<C*> elements) : elements_(std::move(elements)) {}
    C& operator[](size_t i) const { return *elements_.at(i); }
    size_t size() const { return elements_.size(); }

    struct iterator {
        typename std::vector<C*>::const_iterator at;
        C& operator*() const { return **at; }
        iterator& operator++() { ++at; return *this; }
        bool operator==(const iterator& o) const { return at == o.at; }
    };
    iterator begin() const { return {elements_.begin()}; }
    iterator end() const { return {elements_.end()}; }

private:
    std::vector<C*> elements_;
};

// A window of picture surfaces, transition controls, timers and picture buffers, made
// from its description. The program binds its controls by name; the session draws,
// hit-tests and delivers its events in the description's stacking order.
class Window {
public:
    explicit Window(const WindowDescription& description);
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window's properties; Width and Height in twips, like the screen's.
    std::string Caption;
    float Width = 0, Height = 0;
    bool TopMost = false;  // stays over other windows once shown
    // Read once the load handling of the primary monitor's window returns.
    ScreenCycles Screens = ScreenCycles::PrimaryOnly;
    void setWidth(float w) { Width = w; }
    void setHeight(float h) { Height = h; }

    const std::string& name() const { return name_; }

    // A control by its name and element, or every element of a control array, for the
    // program to bind; one the description does not hold is the program's fault and throws.
    template <class C>
    C& control(std::string_view name, int index = -1) {
        for (auto& c : list<C>())
            if (c.name == name && c.index == index) return c.control;
        throw std::logic_error("the window has no control " + std::string(name) + "(" + std::to_string(index) + ")");
    }
    template <class C>
    ControlArray<C> controls(std::string_view name) {
        std::vector<C*> elements;
        for (int i = 0;; ++i) {
            C* found = nullptr;
            for (auto& c : list<C>())
                if (c.name == name && c.index == i) found = &c.control;
            if (!found) break;
            elements.push_back(found);
        }
        if (elements.empty()) throw std::logic_error("the window has no control array " + std::string(name));
        return ControlArray<C>(std::move(elements));
    }

    // For the session.
    std::span<NamedControl<Timer>> timers() { return timers_; }
    std::span<NamedControl<PicBufControl>> buffers() { return buffers_; }
    std::span<const NamedControl<PicBufControl>> buffers() const { return buffers_; }
    // Each buffer's use, in the order of buffers().
    std::span<const BufferUse> bufferUses() const { return uses_; }
    // The transition controls from the bottom of the stacking order up, and the same as
    // the compositor takes them.
    std::span<NamedControl<FXImageControl>> layers() { return layers_; }
    std::span<const NamedControl<FXImageControl>> layers() const { return layers_; }
    std::span<const FXImageControl* const> bottomToTop() const { return drawOrder_; }
    // The sizes of the pictures that place the controls: when they change, the window is
    // laid out again.
    std::vector<float> layoutSizes() const;
    // The picture surface beneath the transition controls (the first one described), which
    // has the keys; null for a window without one.
    const NamedControl<PictureSurface>* background() const { return surfaces_.empty() ? nullptr : &surfaces_.front(); }

private:
    template <class C>
    std::vector<NamedControl<C>>& list() {
        if constexpr (std::is_same_v<C, Timer>) return timers_;
        else if constexpr (std::is_same_v<C, PictureSurface>) return surfaces_;
        else if constexpr (std::is_same_v<C, FXImageControl>) return layers_;
        else return buffers_;
    }

    std::string name_;
    std::vector<NamedControl<Timer>> timers_;
    std::vector<NamedControl<PictureSurface>> surfaces_;
    std::vector<NamedControl<FXImageControl>> layers_;
    std::vector<NamedControl<PicBufControl>> buffers_;
    std::vector<const FXImageControl*> drawOrder_;
    std::vector<size_t> layoutBuffers_;  // positions in buffers_
    std::vector<BufferUse> uses_;       // by position in buffers_
};

}  // namespace zp
