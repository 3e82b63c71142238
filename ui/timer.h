#pragma once
#include <cstdint>
#include <optional>

namespace zp {

class EventClock {
public:
    virtual ~EventClock() = default;
    // The time of the event being delivered: a tick's or a completion's due time, or the
    // moment an input event arrived. Countdowns and transitions start from it, so a late
    // wake-up does not push the rest of the cycle back.
    virtual int64_t eventTime() const = 0;
    // The time now, while the event is being handled.
    virtual int64_t currentTime() const { return eventTime(); }
};

// A timer with a millisecond interval. Assigning `Interval` restarts the countdown; while
// enabled it ticks every Interval until stopped. An interval of 0 or less never ticks.
// Enabling it starts the countdown from that very moment (a slow load handler does not
// shorten the first interval).
class Timer {
public:
    explicit Timer(int32_t interval = 0) : interval_(interval) {}

    int32_t Interval() const { return interval_; }
    void setInterval(int32_t ms) {
        interval_ = ms;
        if (enabled_) arm(now());
    }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on) {
        if (on == enabled_) return;
        enabled_ = on;
        if (on) arm(clock_ ? clock_->currentTime() : 0); else due_.reset();
    }

    std::optional<int64_t> due() const { return due_; }

private:
    // Connected to the clock by the session, which also delivers the ticks (ui/control_wiring.h):
    // the next one counts from the tick's own time.
    friend struct ControlWiring;
    void attach(const EventClock* clock) { clock_ = clock; }
    void ticked(int64_t at) { arm(at); }
    // An enabled timer's next tick moved to `at` (the cycles of several screens set apart).
    void startAt(int64_t at) {
        if (due_) due_ = at;
    }

    int64_t now() const { return clock_ ? clock_->eventTime() : 0; }
    void arm(int64_t from) {
        if (interval_ > 0) due_ = from + interval_; else due_.reset();
    }

    const EventClock* clock_ = nullptr;
    int32_t interval_;
    bool enabled_ = false;
    std::optional<int64_t> due_;
};

}  // namespace zp
