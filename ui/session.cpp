// The session: one event at a time from the platform to the program's handlers, the clock
// of ticks and completions, pictures as they arrive, frames composed and presented, and the
// system calls the handlers make.
#include "ui/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <random>
#include <system_error>

#include "ui/background.h"
#include "ui/control_wiring.h"
#include "ui/image_loader.h"
#include "ui/pictures/folder_system.h"
#include "ui/session_screens.h"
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
    primary_.program = this;
    buildWindow(primary_);
    // A saver window smaller than the screen (a preview) composes at its own size.
    if (const double scale = platform_.displayScale(); scale > 0 && scale < 1) {
        primary_.scaler = std::make_unique<PictureScaler>(scale);
        for (auto& c : primary_.window->layers()) ControlWiring::setScaler(c.control, primary_.scaler.get());
    }

    App.Path = platform_.programDirectory();
    App.Command = platform_.argumentText();
    App.SettingsSource = platform_.settingsSource();
    App.SpeedForThisRun = platform_.speedForThisRun();
    App.ScreensForThisRun = platform_.screensForThisRun();
    App.PicturesForThisRun = platform_.picturesForThisRun();
    readScreenMetrics(primary_);

    primary_.loaded = true;
    eventTime_ = platform_.now();
    // The pictures the load handling asks for are decoded once the screen is covered: until
    // the first frame is handed over, the loading would only slow the covering down.
    holdLoads_ = true;
    const struct ReleaseLoads {
        Session& s;
        ~ReleaseLoads() {
            s.holdLoads_ = false;
            if (s.pictureFolder_) s.pictureFolder_->start();
            if (!s.loader_) return;
            s.readSizesOnly();
            trace("loading");
            s.loader_->release();
        }
    } releaseLoads{*this};
    raiseWindow(primary_, EventKind::Load);
    if (ended_ || !primary_.loaded) return;
    primary_.laidOutFor = primary_.window->layoutSizes();

    // Run mode: the load handling has returned, so the window shows.
    const auto [w, h] = saverWindowSize(primary_);
    if (!makeFrame(primary_, w, h)) return;
    platform_.showSaverWindow(primary_.window->Caption, w, h, primary_.window->TopMost);
    primary_.shown = true;
    startOtherScreens();
    keepOnlyVisible();
    afterEvent();
    // Covered: the first transition's copy can be made ready meanwhile.
    for (ScreenCycle* c : cycles()) c->compositor.prepareCopy();
}

// Without the memory for its frame a window cannot cover its screen: it says so, and
// without the primary one the saver ends.
bool Session::makeFrame(ScreenCycle& c, int width, int height) {
    const bool primary = &c == &primary_;
    if (c.compositor.resize(width, height, primary ? platform_.frameMemory() : platform_.frameMemoryOn(c.screen)))
        return true;
    std::fprintf(stderr, "z_palto: no memory for a frame of %d x %d pixels to cover the screen with\n", width, height);
    if (primary) finish(1);
    return false;
}

void Session::buildWindow(ScreenCycle& c) {
    static const WindowDescription none;
    const WindowDescription& description = events_.DescribeSaverWindow ? events_.DescribeSaverWindow() : none;
    c.window = events_.MakeSaverWindow ? events_.MakeSaverWindow(description) : std::make_unique<Window>(description);
    for (auto& t : c.window->timers()) ControlWiring::attach(t.control, this);
    reveals_.setBudget(budget_.get());
    c.compositor.setBudget(budget_.get());
    for (auto& l : c.window->layers()) ControlWiring::attach(l.control, this, &c.compositor, &reveals_);
    for (auto& b : c.window->buffers()) ControlWiring::attach(b.control, &images_);
}

void Session::readScreenMetrics(ScreenCycle& c) {
    const ScreenMetrics m = &c == &primary_ ? platform_.screen() : platform_.screenMetrics(c.screen);
    ScreenObject& screen = c.program->Screen;
    screen.TwipsPerPixelX = m.twipsPerPixelX;
    screen.TwipsPerPixelY = m.twipsPerPixelY;
    screen.Width = m.width * m.twipsPerPixelX;
    screen.Height = m.height * m.twipsPerPixelY;
}

std::pair<int, int> Session::saverWindowSize(const ScreenCycle& c) const {
    const double scale = c.scaler ? c.scaler->scale() : 1.0;
    const ScreenObject& screen = c.program->Screen;
    const Window& window = *c.window;
    const int w = std::max(1, static_cast<int>(std::lround(std::lround(window.Width / screen.TwipsPerPixelX) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(std::lround(window.Height / screen.TwipsPerPixelY) * scale)));
    return {w, h};
}

// The frame is made again and drawn whole, even at an unchanged size: a preview's fitted
// frame changes with the host. The display must be done with the old frame before its
// memory goes.
void Session::screenResized() {
    const Turn turn(*this, [this] { screenResized(); });
    if (!turn) return;
    if (ended_ || !primary_.loaded || !primary_.shown) return;
    if (!layOutAgain()) return;
    afterEvent();
    primary_.compositor.prepareCopy();
}

bool Session::layOutAgain() {
    readScreenMetrics(primary_);
    eventTime_ = platform_.now();
    raiseWindow(primary_, EventKind::Resize);
    if (ended_) return false;
    const auto [w, h] = saverWindowSize(primary_);
    platform_.frameWillChange();
    if (!makeFrame(primary_, w, h)) return false;
    platform_.saverWindowResized(w, h);
    trace("resized", w, h);
    prepareReveals(keepOnlyVisible());
    return true;
}

// A picture that arrives after its step has come shows as it arrives: a control given it
// while it was still loading takes it then, with its transition from then on. When one
// that places controls arrives (see WindowControlDescription::laysOut), every window
// showing it is laid out again.
void Session::takePictures() {
    const Turn turn(*this, [this] { takePictures(); });
    if (!turn) return;
    if (!loader_ && folderSlots_.empty()) return;
    std::vector<std::pair<int16_t, Picture>> arrived;
    std::vector<PictureLoader::SizeRead> sized;
    if (loader_) {
        sized = loader_->takeSizes();
        arrived = loader_->take();
    }
    // Told even when no window lays out by them (the whole then): the loader waits for it.
    const struct TellParts {
        Session& s;
        ~TellParts() { s.tellParts(); }
    } tellParts{*this};
    for (const auto& size : sized) {
        images_.sized(size.handle, size.width, size.height);
        if (images_.pending(size.handle)) partAsked_.insert(size.handle);
        trace("size", size.handle, size.width, size.height);
    }
    bool folderFilled = false;
    for (auto& slots : folderSlots_) folderFilled |= slots->arrived();
    if (arrived.empty() && sized.empty() && !folderFilled) return;
    std::vector<int16_t> handles;
    for (auto& [handle, picture] : arrived) {
        // One read again for a new layout replaces the part kept for the old one.
        if (reloading_.erase(handle)) replaceKept(handle, std::move(picture));
        else images_.fill(handle, std::move(picture));
        partAsked_.erase(handle);
        const Picture& p = images_.get(handle);
        trace("picture", handle, p->width, p->height);
        handles.push_back(handle);
    }
    if (ended_ || !primary_.loaded || !primary_.shown) return;
    eventTime_ = platform_.now();
    for (ScreenCycle* c : cycles())
        if (c->loaded && c->shown) showArrived(*c);
    for (ScreenCycle* c : cycles()) {
        if (!c->loaded || !c->shown || c->window->layoutSizes() == c->laidOutFor) continue;
        c->laidOutFor = c->window->layoutSizes();
        raiseWindow(*c, EventKind::Resize);
        if (ended_) return;
    }
    for (int16_t cut : keepOnlyVisible()) handles.push_back(cut);
    prepareReveals(handles);
    afterEvent();
}

// Each shown control still waiting for a picture that has now arrived. Its transition ends
// by the cycle's next tick at the latest, so that its end comes in the step it belongs to,
// as the handlers expect it.
void Session::showArrived(ScreenCycle& c) {
    int64_t nextTick = -1;
    for (auto& t : c.window->timers())
        if (const auto due = t.control.Enabled() ? t.control.due() : std::nullopt)
            nextTick = nextTick < 0 ? *due : std::min(nextTick, *due);
    for (auto& l : c.window->layers()) {
        const Picture& awaited = TransitionLayer::awaited(l.control);
        const int16_t handle = awaited && l.control.Visible() ? images_.standingInFor(awaited) : 0;
        if (!handle || images_.pending(handle) || images_.get(handle)->width == 0) continue;
        TransitionLayer::arrived(l.control, images_.get(handle), nextTick);
        trace("late", handle, l.index, eventTime_);
    }
}

// A step that gave a control a picture still waiting to be read: that one is read next.
void Session::hurryAwaited(ScreenCycle& c) {
    if (!loader_ || ended_ || !c.loaded) return;
    for (auto& l : c.window->layers())
        if (const int16_t handle = images_.standingInFor(TransitionLayer::awaited(l.control));
            handle && images_.pending(handle)) {
            loader_->hurry(handle);
            // Its maps depend on its size and part alone, both known from its header: built
            // while it decodes, so that its transition starts at once when it comes.
            const auto [width, height] = images_.size(handle);
            if (width <= 0 || height <= 0) continue;
            if (const std::optional<Rect> part = neededPart(handle, width, height))
                prepareReveals(handle, width, height, *part);
        }
}

// The maps a transition would build on its first frame are built ahead, on threads of
// their own, while nothing moves: the effect of each control that shows a picture that
// arrives or that a step awaits (every control's, for a buffer whose use is not known) over
// the part of it kept, as long as those not yet asked for stay within three screen-sized
// maps. Once a control asks for its map, those of its effect at other sizes go (see
// RevealCache::get).
void Session::prepareReveals(const std::vector<int16_t>& arrived) {
    for (const int16_t handle : arrived) {
        const Picture& p = images_.get(handle);
        if (p && p->width != 0) prepareReveals(handle, p->width, p->height, p->keptPart());
    }
}

void Session::prepareReveals(int16_t handle, int width, int height, const Rect& part) {
    if (primary_.scaler || ended_ || part.empty()) return;  // shrunk pictures; or nothing kept
    const Image& frame = primary_.compositor.frame();
    const int64_t most = 3 * RevealCache::mapBytes(frame.width, frame.height);
    for (ScreenCycle* c : cycles()) {
        if (!c->window) continue;
        const auto buffers = c->window->buffers();
        const auto uses = c->window->bufferUses();
        bool unknown = false;
        for (size_t i = 0; i < buffers.size(); ++i) {
            if (buffers[i].control.ImageHandle() != handle) continue;
            if (uses[i].shownBy) reveals_.prepare(uses[i].shownBy->settings, width, height, part, most);
            unknown |= !uses[i].known();
        }
        if (unknown)
            for (auto& l : c->window->layers()) reveals_.prepare(l.control.settings, width, height, part, most);
    }
}

bool Session::picturesLoading() const {
    return (loader_ && !loader_->idle()) || (pictureFolder_ && pictureFolder_->busy());
}

bool Session::transitionRunning() const {
    auto running = [](const ScreenCycle& c) {
        if (!c.window) return false;
        const auto layers = c.window->layers();
        return std::any_of(layers.begin(), layers.end(), [](auto& l) { return l.control.transitioning(); });
    };
    return running(primary_) ||
           std::any_of(others_.begin(), others_.end(), [&](const auto& o) { return running(o->cycle); });
}

void Session::wake() {
    const Turn turn(*this, [this] { wake(); });
    if (!turn) return;
    if (ended_ || !primary_.shown) return;
    const int64_t now = platform_.now();
    deliverDue(now);
    for (auto& slots : folderSlots_) slots->poll();
    if (ended_) return;
    render(now);
    schedule(now);
}

void Session::deliverDue(int64_t now) {
    for (int n = 0; n < kMaxEventsPerWake && !ended_; ++n) {
        // The earliest due event; of two due at once, a completion before a tick, and the
        // higher of two completions first (the primary monitor's before the others').
        int64_t due = std::numeric_limits<int64_t>::max();
        ScreenCycle* where = nullptr;
        NamedControl<FXImageControl>* finishing = nullptr;
        NamedControl<Timer>* ticking = nullptr;
        for (ScreenCycle* c : cycles()) {
            if (!c->loaded || c->away) continue;
            const auto layers = c->window->layers();
            for (auto l = layers.rbegin(); l != layers.rend(); ++l)
                if (l->control.transitioning() && l->control.transitionEnd() < due) {
                    due = l->control.transitionEnd();
                    finishing = &*l;
                    ticking = nullptr;
                    where = c;
                }
            for (auto& t : c->window->timers()) {
                const auto tick = t.control.Enabled() && !c->joining ? t.control.due() : std::nullopt;
                if (tick && *tick < due) { due = *tick; finishing = nullptr; ticking = &t; where = c; }
            }
        }
        if (!where || due > now) return;

        const bool primary = where == &primary_;
        if (finishing) {
            // The picture is fully drawn and presented before the control says so.
            eventTime_ = due;
            TransitionLayer::finishTransition(finishing->control);
            render(*where, due);
            if (ended_) return;
            if (primary) trace("done", finishing->index, due, now);
            else trace("done-on", where->screen, finishing->index, due);
            raise(*where->program, finishing->name, EventKind::TransitionDone, EventArgs{.Index = finishing->index});
        } else {
            eventTime_ = now - due > kMaxLateMs ? now : due;
            ControlWiring::ticked(ticking->control, eventTime_);
            const int step = events_.TickStep ? events_.TickStep(*where->program) : 0;
            if (primary) trace("tick", step, due, now);
            else trace("tick-on", where->screen, step, due);
            if (step == 1) joinCycles(eventTime_);
            raise(*where->program, ticking->name, EventKind::Timer, EventArgs{.Index = ticking->index});
            hurryAwaited(*where);
        }
    }
}

// Screens with something to draw compose side by side, each but the first on a background
// thread (kept for the run: none is started per frame; their frames, controls and copies
// are their own); presenting, and the reports a frame leads to, stay on this thread.
void Session::render(int64_t t) {
    std::vector<ScreenCycle*> due;
    for (ScreenCycle* c : cycles())
        if (frameDue(*c)) due.push_back(c);
    std::vector<std::vector<Rect>> rects(due.size());
    std::vector<std::future<void>> others;
    for (size_t k = 1; k < due.size(); ++k) {
        try {
            others.push_back(inBackground([&, k] { rects[k] = compose(*due[k], t); }));
        } catch (const std::system_error&) {
            rects[k] = compose(*due[k], t);  // no thread to spare: this one does it
        }
    }
    if (!due.empty()) rects[0] = compose(*due[0], t);
    for (auto& f : others) f.get();
    for (size_t k = 0; k < due.size(); ++k) presentFrame(*due[k], rects[k], t);
}

void Session::render(ScreenCycle& c, int64_t t) {
    if (frameDue(c)) presentFrame(c, compose(c, t), t);
}

// The running transitions' next frame is asked for; the display is told before the frame
// it reads is recomposed.
bool Session::frameDue(ScreenCycle& c) {
    if (!c.shown || c.away || ended_) return false;
    const auto layers = c.window->layers();
    for (auto l = layers.rbegin(); l != layers.rend(); ++l)
        if (l->control.Visible() && l->control.blending()) c.compositor.animate(l->control.bounds());
    if (!c.compositor.dirty()) return false;
    if (&c == &primary_) platform_.frameWillChange(); else platform_.frameWillChangeOn(c.screen);
    return true;
}

std::vector<Rect> Session::compose(ScreenCycle& c, int64_t t) { return c.compositor.compose(c.window->bottomToTop(), t); }

void Session::presentFrame(ScreenCycle& c, const std::vector<Rect>& rects, int64_t t) {
    if (ended_) return;
    const auto layers = c.window->layers();
    for (auto l = layers.rbegin(); l != layers.rend(); ++l) TransitionLayer::framePresented(l->control);
    // Nothing to present when a transition's coverage has not moved since the last frame.
    if (!rects.empty()) {
        int64_t pixels = 0;
        for (const Rect& r : rects) pixels += static_cast<int64_t>(r.w) * r.h;
        if (&c == &primary_) {
            platform_.present(c.compositor.frame(), rects);
            ++framesPresented_;
            trace("present", static_cast<int64_t>(rects.size()), pixels, t);
        } else {
            platform_.presentOn(c.screen, c.compositor.frame(), rects);
            trace("present-on", c.screen, pixels, t);
        }
        traceCopyBaseline(c.compositor.frame(), rects);
    }
    checkSurfaceUnderPointer(c);
}

void Session::schedule(int64_t now) {
    int64_t next = std::numeric_limits<int64_t>::max();
    bool animating = false;
    for (ScreenCycle* c : cycles()) {
        if (ended_ || !c->loaded || c->away) continue;
        for (const auto& l : c->window->layers()) {
            if (!l.control.transitioning()) continue;
            next = std::min(next, l.control.transitionEnd());
            animating |= l.control.Visible() && l.control.blending();
        }
        for (auto& t : c->window->timers())
            if (t.control.Enabled() && t.control.due() && !c->joining) next = std::min(next, *t.control.due());
    }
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

int16_t Session::ShowCursor(int16_t bShow) { return showCursorFor(primary_, bShow != 0); }

int16_t Session::imkLoad(const std::string& path, int16_t, int16_t) {
    if (!platform_.loadsInBackground()) {
        const int16_t handle = images_.add(loadPicture(platform_.pictureDecoder(), path, *budget_));
        loadedFor_.emplace(path, handle);
        if (handle) loadedFrom_[handle] = {path, {}};
        return handle;
    }
    const int16_t handle = loadInto(images_.reserve(), path, {}, true);
    if (handle) {
        loadedFor_.emplace(path, handle);
        loadedFrom_[handle] = {path, {}};
    }
    return handle;
}

int16_t Session::loadInto(int16_t handle, const std::string& path, std::function<Picture(const Picture&)> finish,
                          bool part) {
    if (handle == 0) return 0;
    if (!platform_.loadsInBackground()) {
        const Picture p = loadPicture(platform_.pictureDecoder(), path, *budget_);
        images_.fill(handle, finish ? finishPicture(finish, p) : p);
        return handle;
    }
    if (!loader_) {
        loader_ = std::make_unique<PictureLoader>(platform_.pictureDecoder(), [this] { platform_.picturesArrived(); },
                                                 budget_);
        if (holdLoads_) loader_->hold();
    }
    if (part) loader_->loadPart(handle, path);
    else loader_->load(handle, path, std::move(finish));
    return handle;
}

namespace {
PictureLoader::Finish fittedTo(const PictureSlot& slot) {
    return [size = slot.size, fit = slot.fit](const Picture& p) {
        return std::make_shared<const Image>(fitToSlot(*p, size, fit));
    };
}
}  // namespace

int16_t Session::imkLoadFitted(const std::string& path, const PictureSlot& slot) {
    const int16_t handle = loadInto(images_.reserve(), path, fittedTo(slot));
    if (handle) loadedFrom_[handle] = {path, fittedTo(slot)};
    return handle;
}

std::vector<int16_t> Session::OpenPictureFolder(const std::string& folder, const std::vector<PictureSlot>& slots) {
    return openFolderFor(0, folder, slots);
}

void Session::NextPictures() { nextPicturesFor(0); }

// Every cycle draws from the one folder and its order, each as a holder of its own, so no
// two screens show one photograph at once.
std::vector<int16_t> Session::openFolderFor(int holder, const std::string& folder,
                                            const std::vector<PictureSlot>& slots) {
    for (const auto& s : folderSlots_)
        if (s->holder() == holder) return s->handles();
    if (!pictureFolder_) {
        PictureFolder::Options options;
        options.root = folder;
        options.cacheDirectory = pictureCacheDirectory();
        options.decoder = platform_.pictureDecoder();
        options.changed = [this] { platform_.picturesArrived(); };
        options.seed = static_cast<uint64_t>(std::random_device{}()) << 32 ^ static_cast<uint64_t>(platform_.now());
        pictureFolder_ = std::make_shared<PictureFolder>(std::move(options));
        if (!holdLoads_) pictureFolder_->start();
    }
    folderSlots_.push_back(std::make_unique<FolderSlots>(
        images_, pictureFolder_, slots,
        [this](int16_t handle, const PictureSlot& slot) { loadInto(handle, slot.fallback, fittedTo(slot)); }, holder));
    pictureFolder_->order().setRecentKept(static_cast<uint32_t>(6 * folderSlots_.size()));
    return folderSlots_.back()->handles();
}

void Session::nextPicturesFor(int holder) {
    for (const auto& s : folderSlots_)
        if (s->holder() == holder) s->next();
}

void Session::UnloadSaverWindow() { unload(primary_); }

void Session::unload(ScreenCycle& c) {
    if (!c.loaded) return;
    EventArgs args;
    raise(*c.program, c.window->name(), EventKind::Unload, args);
    if (args.Cancel || ended_) return;
    for (auto& t : c.window->timers()) t.control.setEnabled(false);
    c.loaded = false;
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
