// A cycle on every monitor: the other monitors' cycles started beside the primary one,
// staggered or in step, monitors that come and go, and the pointer's count over them all.
#include <algorithm>
#include <climits>

#include "ui/control_wiring.h"
#include "ui/session_screens.h"
#include "ui/trace.h"

namespace zp {

std::vector<ScreenCycle*> Session::cycles() {
    std::vector<ScreenCycle*> all{&primary_};
    for (auto& o : others_) all.push_back(&o->cycle);
    return all;
}

ScreenCycle* Session::cycleOn(int screen) {
    for (ScreenCycle* c : cycles())
        if (c->screen == screen && !c->away) return c;
    return nullptr;
}

std::vector<int> Session::cycleScreens() const {
    std::vector<int> ids;
    if (primary_.shown && !primary_.away) ids.push_back(primary_.screen);
    for (const auto& o : others_) ids.push_back(o->cycle.screen);
    return ids;
}

const Image* Session::frameOn(int screen) const {
    if (screen == primary_.screen && primary_.shown && !primary_.away) return &primary_.compositor.frame();
    for (const auto& o : others_)
        if (o->cycle.screen == screen) return &o->cycle.compositor.frame();
    return nullptr;
}

Program* Session::programOn(int screen) {
    ScreenCycle* c = cycleOn(screen);
    return c ? c->program : nullptr;
}

// Each other monitor loads its own window as the primary one did. With n screens, the
// k-th one's first tick comes k / n of the time between two pictures after the primary
// one's, so their transitions come one at a time; in step, all at the same moment.
void Session::startOtherScreens() {
    const ScreenCycles mode = primary_.window->Screens;
    if (mode == ScreenCycles::PrimaryOnly || primary_.scaler) return;
    // Sharp on a scaled primary monitor too: its window laid out again in device pixels.
    if (platform_.primaryInDevicePixels() && !layOutAgain()) return;
    for (int id : platform_.otherScreens()) {
        if (ended_) return;
        if (id == primary_.screen || cycleOn(id)) continue;
        auto other = std::make_unique<OtherScreen>(*this, id);
        if (startCycle(other->cycle)) others_.push_back(std::move(other));
    }
    const int64_t interval = mode == ScreenCycles::Staggered && events_.PictureInterval ? events_.PictureInterval(*this) : 0;
    const int64_t screens = static_cast<int64_t>(others_.size()) + 1;
    const auto primaryTimers = primary_.window->timers();
    for (size_t k = 0; k < others_.size(); ++k) {
        const auto timers = others_[k]->cycle.window->timers();
        for (size_t t = 0; t < timers.size() && t < primaryTimers.size(); ++t)
            if (const auto due = primaryTimers[t].control.due())
                ControlWiring::startAt(timers[t].control, *due + interval * static_cast<int64_t>(k + 1) / screens);
    }
}

// The window is made, loaded by the program's handlers and shown on its monitor.
bool Session::startCycle(ScreenCycle& c) {
    buildWindow(c);
    readScreenMetrics(c);
    c.loaded = true;
    eventTime_ = platform_.now();
    raiseWindow(c, EventKind::Load);
    if (ended_ || !c.loaded) return false;
    c.laidOutFor = c.window->layoutSizes();
    const auto [w, h] = saverWindowSize(c);
    if (!makeFrame(c, w, h)) return false;
    platform_.showScreenWindow(c.screen, c.window->Caption, w, h, c.window->TopMost);
    c.shown = true;
    trace("screen", c.screen, w, h);
    return true;
}

void Session::screenAdded(int screen) {
    const Turn turn(*this, [=, this] { screenAdded(screen); });
    if (!turn) return;
    if (ended_ || !primary_.shown || primary_.window->Screens == ScreenCycles::PrimaryOnly || primary_.scaler) return;
    if (cycleOn(screen)) return;
    auto other = std::make_unique<OtherScreen>(*this, screen);
    if (!startCycle(other->cycle)) return;
    placeLateCycle(other->cycle);
    others_.push_back(std::move(other));
    keepOnlyVisible();
    afterEvent();
    others_.back()->cycle.compositor.prepareCopy();
}

// The cycles that still run, but for `c`.
std::vector<ScreenCycle*> Session::runningBeside(const ScreenCycle& c) {
    std::vector<ScreenCycle*> running;
    for (ScreenCycle* o : cycles())
        if (o != &c && o->loaded && !o->away && !o->joining) running.push_back(o);
    return running;
}

// A cycle that starts while others run. Staggered: every tick of a cycle comes on a grid
// set by its first one, so its first tick is moved (by less than one step of the grid) to
// the middle of the widest gap the others' grids leave, and none of its transitions comes
// at the moment one of theirs does. In step: it waits for their next cycle to begin.
void Session::placeLateCycle(ScreenCycle& c) {
    const std::vector<ScreenCycle*> running = runningBeside(c);
    if (running.empty()) return;
    if (primary_.window->Screens == ScreenCycles::InStep) {
        c.joining = true;
        return;
    }
    const int64_t grid = events_.TickGrid ? events_.TickGrid(*this) : 0;
    const auto timers = c.window->timers();
    if (grid <= 0 || timers.empty() || !timers[0].control.due()) return;
    auto onGrid = [grid](int64_t t) { return ((t % grid) + grid) % grid; };
    std::vector<int64_t> taken;
    for (ScreenCycle* o : running)
        for (auto& t : o->window->timers())
            if (t.control.Enabled() && t.control.due()) taken.push_back(onGrid(*t.control.due()));
    if (taken.empty()) return;
    std::sort(taken.begin(), taken.end());
    int64_t widest = -1, middle = 0;
    for (size_t k = 0; k < taken.size(); ++k) {
        const int64_t next = k + 1 < taken.size() ? taken[k + 1] : taken[0] + grid;
        if (next - taken[k] > widest) {
            widest = next - taken[k];
            middle = onGrid(taken[k] + widest / 2);
        }
    }
    const int64_t shift = onGrid(middle - onGrid(*timers[0].control.due()));
    for (auto& t : timers)
        if (const auto due = t.control.due()) ControlWiring::startAt(t.control, *due + shift);
}

// A cycle in step that waits begins with the first tick of another's cycle, at its moment.
void Session::joinCycles(int64_t at) {
    for (ScreenCycle* c : cycles()) {
        if (!c->joining) continue;
        c->joining = false;
        for (auto& t : c->window->timers()) ControlWiring::startAt(t.control, at);
    }
}

// Those waiting to join others' cycles begin now when none is left to join.
void Session::nothingToJoin() {
    const auto all = cycles();
    if (std::none_of(all.begin(), all.end(), [](const ScreenCycle* c) { return c->loaded && !c->away && !c->joining; }))
        joinCycles(platform_.now());
}

// A cycle ends with its monitor, and leaves the pointer's count as the others keep it.
// The primary one's window stays, its timers stopped, for the input that lands on no
// other cycle (a key, a movement): the saver ends as it always does, and a monitor that
// comes later gets a cycle of its own.
void Session::screenRemoved(int screen) {
    const Turn turn(*this, [=, this] { screenRemoved(screen); });
    if (!turn) return;
    if (ended_) return;
    const std::optional<int> before = jointCursorCount();
    int ignored = 0;
    if (screen == primary_.screen && !primary_.away) {
        if (!primary_.shown) return;
        primary_.away = true;
        primary_.joining = false;
        primary_.pointer.reset();
        primary_.cursorCounted = false;
        followCursor(before, ignored);
        trace("screen-gone", screen);
        nothingToJoin();
        afterEvent();
        return;
    }
    const auto it = std::find_if(others_.begin(), others_.end(), [&](const auto& o) { return o->cycle.screen == screen; });
    if (it == others_.end()) return;
    (*it)->cycle.cursorCounted = false;
    followCursor(before, ignored);
    others_.erase(it);
    platform_.screenWindowDone(screen);
    trace("screen-gone", screen);
    nothingToJoin();
    afterEvent();
}

void Session::screenResized(int screen) {
    if (screen == primary_.screen && !primary_.away) {
        screenResized();
        return;
    }
    const Turn turn(*this, [=, this] { screenResized(screen); });
    if (!turn) return;
    ScreenCycle* c = cycleOn(screen);
    if (ended_ || !c || !c->loaded || !c->shown) return;
    readScreenMetrics(*c);
    eventTime_ = platform_.now();
    raiseWindow(*c, EventKind::Resize);
    if (ended_) return;
    const auto [w, h] = saverWindowSize(*c);
    platform_.frameWillChangeOn(screen);
    if (!makeFrame(*c, w, h)) return;
    platform_.screenWindowResized(screen, w, h);
    prepareReveals(keepOnlyVisible());
    afterEvent();
    c->compositor.prepareCopy();
}

// The pointer shows as soon as one screen's handlers would show it: the platform's count
// follows the highest of the cycles' counts. With one screen that is its count, call for
// call; with several, the hide of each load and the show of the exit reach the platform once.
std::optional<int> Session::jointCursorCount() {
    std::optional<int> joint;
    for (ScreenCycle* c : cycles())
        if (c->cursorCounted) joint = std::max(joint.value_or(INT_MIN), c->cursorCount);
    return joint;
}

void Session::followCursor(std::optional<int> before, int& result) {
    int from = before.value_or(0);
    const int to = jointCursorCount().value_or(from);
    for (; from < to; ++from) result = platform_.showCursor(true);
    for (; from > to; --from) result = platform_.showCursor(false);
}

int16_t Session::showCursorFor(ScreenCycle& c, bool show) {
    const std::optional<int> before = jointCursorCount();
    c.cursorCount += show ? 1 : -1;
    c.cursorCounted = true;
    int result = c.cursorCount;
    followCursor(before, result);
    return static_cast<int16_t>(std::clamp(result, -32768, 32767));
}

// The other screens show the same files as the primary one: each picture is loaded once.
int16_t Session::sharedLoad(const std::string& path) {
    if (const auto it = loadedFor_.find(path); it != loadedFor_.end()) return it->second;
    return imkLoad(path, 0, 4);
}

}  // namespace zp
