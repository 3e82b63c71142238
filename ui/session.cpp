// The session: one event at a time from the platform to the program's handlers, the clock
// of ticks and completions, pictures as they arrive, frames composed and presented, and the
// system calls the handlers make.
#include "ui/session.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/control_wiring.h"
#include "ui/image_loader.h"
#include "ui/trace.h"
#include "ui/transition_layer.h"

namespace zp {

namespace {
// A tick handled later than this (a suspended machine, a stalled display) counts from the
// moment it is handled instead of its due time, so no burst of overdue ticks follows.
constexpr int64_t kMaxLateMs = 1000;
// Bound on the events delivered in one wake-up, so a stream of due events cannot starve
// rendering and input.
constexpr int kMaxEventsPerWake = 64;
}  // namespace

Session::Session(Platform& platform, const EventTable& events) : platform_(platform), events_(events) {}

// Pictures still loading are dropped when they are done; nothing waits for them.
Session::~Session() = default;

Session::Turn::Turn(Session& session, std::function<void()> report) : session_(session) {
    if (session_.busy_) {
        if (!session_.ended_) session_.waiting_.push_back(std::move(report));
        return;
    }
    session_.busy_ = mine_ = true;
}

// The reports that came meanwhile, in the order they came, each taking its own turn.
Session::Turn::~Turn() {
    if (!mine_) return;
    session_.busy_ = false;
    while (!session_.waiting_.empty()) {
        std::function<void()> next = std::move(session_.waiting_.front());
        session_.waiting_.pop_front();
        if (!session_.ended_) next();
    }
}

void Session::start() {
    const Turn turn(*this, [this] { start(); });
    if (!turn) return;
    trace("start");
    static const WindowDescription none;
    const WindowDescription& description = events_.DescribeSaverWindow ? events_.DescribeSaverWindow() : none;
    window_ = events_.MakeSaverWindow ? events_.MakeSaverWindow(description) : std::make_unique<Window>(description);
    for (auto& t : window_->timers()) ControlWiring::attach(t.control, this);
    for (auto& c : window_->layers()) ControlWiring::attach(c.control, this, &compositor_, &reveals_);
    for (auto& b : window_->buffers()) ControlWiring::attach(b.control, &images_);
    // A saver window smaller than the screen (a preview) composes at its own size.
    if (const double scale = platform_.displayScale(); scale > 0 && scale < 1) {
        scaler_ = std::make_unique<PictureScaler>(scale);
        for (auto& c : window_->layers()) ControlWiring::setScaler(c.control, scaler_.get());
    }

    App.Path = platform_.programDirectory();
    App.Command = platform_.argumentText();
    App.SettingsSource = platform_.settingsSource();
    App.SpeedForThisRun = platform_.speedForThisRun();
    readScreenMetrics();

    windowLoaded_ = true;
    eventTime_ = platform_.now();
    // The pictures the load handling asks for are decoded once the screen is covered: until
    // the first frame is handed over, the loading would only slow the covering down.
    holdLoads_ = true;
    const struct ReleaseLoads {
        Session& s;
        ~ReleaseLoads() {
            s.holdLoads_ = false;
            if (!s.loader_) return;
            trace("loading");
            s.loader_->release();
        }
    } releaseLoads{*this};
    raiseWindow(EventKind::Load);
    if (ended_ || !windowLoaded_) return;
    laidOutFor_ = window_->layoutSizes();

    // Run mode: the load handling has returned, so the window shows.
    const auto [w, h] = saverWindowSize();
    compositor_.resize(w, h, platform_.frameMemory());
    platform_.showSaverWindow(window_->Caption, w, h, window_->TopMost);
    saverShown_ = true;
    afterEvent();
}

void Session::readScreenMetrics() {
    const ScreenMetrics m = platform_.screen();
    Screen.TwipsPerPixelX = m.twipsPerPixelX;
    Screen.TwipsPerPixelY = m.twipsPerPixelY;
    Screen.Width = m.width * m.twipsPerPixelX;
    Screen.Height = m.height * m.twipsPerPixelY;
}

std::pair<int, int> Session::saverWindowSize() const {
    const double scale = scaler_ ? scaler_->scale() : 1.0;
    const int w = std::max(1, static_cast<int>(std::lround(std::lround(window_->Width / Screen.TwipsPerPixelX) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(std::lround(window_->Height / Screen.TwipsPerPixelY) * scale)));
    return {w, h};
}

// The frame is made again and drawn whole, even at an unchanged size: a preview's fitted
// frame changes with the host. The display must be done with the old frame before its
// memory goes.
void Session::screenResized() {
    const Turn turn(*this, [this] { screenResized(); });
    if (!turn) return;
    if (ended_ || !windowLoaded_ || !saverShown_) return;
    readScreenMetrics();
    eventTime_ = platform_.now();
    raiseWindow(EventKind::Resize);
    if (ended_) return;
    const auto [w, h] = saverWindowSize();
    platform_.frameWillChange();
    compositor_.resize(w, h, platform_.frameMemory());
    platform_.saverWindowResized(w, h);
    trace("resized", w, h);
    afterEvent();
}

// A picture that arrives after its step has come shows from its next step on. When one
// that places controls arrives (see WindowControlDescription::laysOut), the window is laid
// out again.
void Session::takePictures() {
    const Turn turn(*this, [this] { takePictures(); });
    if (!turn) return;
    if (!loader_) return;
    auto arrived = loader_->take();
    if (arrived.empty()) return;
    for (auto& [handle, picture] : arrived) {
        images_.fill(handle, std::move(picture));
        const Picture& p = images_.get(handle);
        trace("picture", handle, p->width, p->height);
    }
    if (ended_ || !windowLoaded_ || !saverShown_) return;
    eventTime_ = platform_.now();
    if (window_->layoutSizes() != laidOutFor_) {
        laidOutFor_ = window_->layoutSizes();
        raiseWindow(EventKind::Resize);
    }
    afterEvent();
}

bool Session::picturesLoading() const { return loader_ && !loader_->idle(); }

bool Session::transitionRunning() const {
    if (!window_) return false;
    const auto layers = window_->layers();
    return std::any_of(layers.begin(), layers.end(), [](auto& c) { return c.control.transitioning(); });
}

void Session::wake() {
    const Turn turn(*this, [this] { wake(); });
    if (!turn) return;
    if (ended_ || !saverShown_) return;
    const int64_t now = platform_.now();
    deliverDue(now);
    if (ended_) return;
    render(now);
    schedule(now);
}

void Session::deliverDue(int64_t now) {
    for (int n = 0; n < kMaxEventsPerWake && !ended_ && windowLoaded_; ++n) {
        // The earliest due event; of two due at once, a completion before a tick, and the
        // higher of two completions first.
        int64_t due = std::numeric_limits<int64_t>::max();
        NamedControl<FXImageControl>* finishing = nullptr;
        NamedControl<Timer>* ticking = nullptr;
        const auto layers = window_->layers();
        for (auto c = layers.rbegin(); c != layers.rend(); ++c)
            if (c->control.transitioning() && c->control.transitionEnd() < due) {
                due = c->control.transitionEnd();
                finishing = &*c;
            }
        for (auto& t : window_->timers()) {
            const auto tick = t.control.Enabled() ? t.control.due() : std::nullopt;
            if (tick && *tick < due) { due = *tick; finishing = nullptr; ticking = &t; }
        }
        if (due > now) return;

        if (finishing) {
            // The picture is fully drawn and presented before the control says so.
            eventTime_ = due;
            TransitionLayer::finishTransition(finishing->control);
            render(due);
            if (ended_) return;
            trace("done", finishing->index, due, now);
            raise(finishing->name, EventKind::TransitionDone, EventArgs{.Index = finishing->index});
        } else {
            eventTime_ = now - due > kMaxLateMs ? now : due;
            ControlWiring::ticked(ticking->control, eventTime_);
            trace("tick", events_.TickStep ? events_.TickStep(*this) : 0, due, now);
            raise(ticking->name, EventKind::Timer, EventArgs{.Index = ticking->index});
        }
    }
}

void Session::render(int64_t t) {
    if (!saverShown_ || ended_) return;
    const auto layers = window_->layers();
    for (auto c = layers.rbegin(); c != layers.rend(); ++c)
        if (c->control.Visible() && c->control.transitioning()) compositor_.animate(c->control.bounds());
    if (!compositor_.dirty()) return;
    platform_.frameWillChange();
    const std::vector<Rect> rects = compositor_.compose(window_->bottomToTop(), t);
    for (auto c = layers.rbegin(); c != layers.rend(); ++c) TransitionLayer::framePresented(c->control);
    // Nothing to present when a transition's coverage has not moved since the last frame.
    if (!rects.empty()) {
        platform_.present(compositor_.frame(), rects);
        ++framesPresented_;
        int64_t pixels = 0;
        for (const Rect& r : rects) pixels += static_cast<int64_t>(r.w) * r.h;
        trace("present", static_cast<int64_t>(rects.size()), pixels, t);
        traceCopyBaseline(compositor_.frame(), rects);
    }
    checkSurfaceUnderPointer();
}

void Session::schedule(int64_t now) {
    if (ended_ || !windowLoaded_) { platform_.wakeAt(-1); return; }
    int64_t next = std::numeric_limits<int64_t>::max();
    bool animating = false;
    for (const auto& c : window_->layers()) {
        if (!c.control.transitioning()) continue;
        next = std::min(next, c.control.transitionEnd());
        animating |= c.control.Visible();
    }
    for (auto& t : window_->timers())
        if (t.control.Enabled() && t.control.due()) next = std::min(next, *t.control.due());
    const int frame = platform_.frameInterval();
    if (animating && frame > 0) next = std::min(next, now + frame);
    platform_.wakeAt(next == std::numeric_limits<int64_t>::max() ? -1 : next);
}

void Session::afterEvent() {
    if (ended_) return;
    const int64_t now = platform_.now();
    render(now);
    schedule(now);
}

// ---- the system's calls ----

int16_t Session::GetModuleHandle(std::string_view moduleName) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    return !events_.ModuleName.empty() && lower(moduleName) == lower(events_.ModuleName) ? 1 : 0;
}

int16_t Session::GetModuleUsage(int16_t module) {
    return module ? static_cast<int16_t>(std::clamp(platform_.runningCopies(), 0, 32767)) : 0;
}

int16_t Session::ShowCursor(int16_t bShow) {
    return static_cast<int16_t>(platform_.showCursor(bShow != 0));
}

int16_t Session::imkLoad(const std::string& path, int16_t, int16_t) {
    if (!platform_.loadsInBackground()) return images_.add(loadPicture(platform_.pictureDecoder(), path, budget_));
    const int16_t handle = images_.reserve();
    if (handle == 0) return 0;
    if (!loader_) {
        loader_ = std::make_unique<PictureLoader>(platform_.pictureDecoder(), [this] { platform_.picturesArrived(); });
        if (holdLoads_) loader_->hold();
    }
    loader_->load(handle, path);
    return handle;
}

void Session::UnloadSaverWindow() {
    if (!windowLoaded_) return;
    EventArgs args;
    raise(window_->name(), EventKind::Unload, args);
    if (args.Cancel || ended_) return;
    for (auto& t : window_->timers()) t.control.setEnabled(false);
    windowLoaded_ = false;
}

void Session::MsgBox(std::string_view prompt, std::string_view title) {
    if (!ended_) platform_.messageBox(title, prompt);
}

std::optional<std::string> Session::BrowseForFolder(std::string_view title, std::string_view start) {
    if (ended_) return std::nullopt;
    return platform_.chooseFolder(title, start);
}

void Session::End(int exitStatus) {
    if (!ended_) finish(exitStatus);
}

void Session::finish(int exitStatus) {
    trace("end", platform_.now());
    ended_ = true;
    waiting_.clear();
    platform_.wakeAt(-1);
    platform_.end(exitStatus);
}

}  // namespace zp
