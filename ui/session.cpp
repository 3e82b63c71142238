#include "ui/session.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    if (events_.Form1_Description) events_.Form1_Description(Form1);
    Form1.Timer1.attach(this);
    Form1.FXImage_Mask.attach(this, &compositor_, &reveals_);
    for (auto& c : Form1.FXImage) c.attach(this, &compositor_, &reveals_);
    for (auto& b : Form1.PicBuf) b.attach(&images_);
    Form1.PicBuf_Mask.attach(&images_);
    // A saver window smaller than the screen (a preview) composes at its own size.
    if (const double scale = platform_.displayScale(); scale > 0 && scale < 1) {
        scaler_ = std::make_unique<PictureScaler>(scale);
        Form1.FXImage_Mask.setScaler(scaler_.get());
        for (auto& c : Form1.FXImage) c.setScaler(scaler_.get());
    }

    App.Path = platform_.programDirectory();
    App.Command = platform_.argumentText();
    App.SettingsSource = platform_.settingsSource();
    App.SpeedForThisRun = platform_.speedForThisRun();
    readScreenMetrics();

    form1Loaded_ = true;
    eventTime_ = platform_.now();
    if (events_.Form1_Load) events_.Form1_Load(*this);
    if (ended_ || !form1Loaded_) return;
    laidOutFor_ = picturesLaidOut();

    // Run mode: the load handling has returned, so the window shows.
    const auto [w, h] = saverWindowSize();
    compositor_.resize(w, h, platform_.frameMemory());
    platform_.showSaverWindow(w, h, Form1.TopMost);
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
    const int w = std::max(1, static_cast<int>(std::lround(std::lround(Form1.Width / Screen.TwipsPerPixelX) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(std::lround(Form1.Height / Screen.TwipsPerPixelY) * scale)));
    return {w, h};
}

// The frame is made again and drawn whole, even at an unchanged size: a preview's fitted
// frame changes with the host. The display must be done with the old frame before its
// memory goes.
void Session::screenResized() {
    const Turn turn(*this, [this] { screenResized(); });
    if (!turn) return;
    if (ended_ || !form1Loaded_ || !saverShown_) return;
    readScreenMetrics();
    eventTime_ = platform_.now();
    if (events_.Form1_Resize) events_.Form1_Resize(*this);
    if (ended_) return;
    const auto [w, h] = saverWindowSize();
    platform_.frameWillChange();
    compositor_.resize(w, h, platform_.frameMemory());
    platform_.saverWindowResized(w, h);
    trace("resized", w, h);
    afterEvent();
}

std::array<float, 4> Session::picturesLaidOut() const {
    return {Form1.PicBuf[0].Width(), Form1.PicBuf[0].Height(), Form1.PicBuf[1].Width(), Form1.PicBuf[1].Height()};
}

// A picture that arrives after its step has come shows from its next step on. Pictures 0
// and 1 give the layout its sizes: when theirs arrive, the controls are placed again.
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
    if (ended_ || !form1Loaded_ || !saverShown_) return;
    eventTime_ = platform_.now();
    if (picturesLaidOut() != laidOutFor_) {
        laidOutFor_ = picturesLaidOut();
        if (events_.Form1_Resize) events_.Form1_Resize(*this);
    }
    afterEvent();
}

bool Session::picturesLoading() const { return loader_ && !loader_->idle(); }

std::array<FXImageControl*, 6> Session::topToBottom() {
    auto& f = Form1.FXImage;
    return {&Form1.FXImage_Mask, &f[2], &f[4], &f[3], &f[1], &f[0]};
}

bool Session::transitionRunning() const {
    if (Form1.FXImage_Mask.transitioning()) return true;
    return std::any_of(Form1.FXImage.begin(), Form1.FXImage.end(), [](auto& c) { return c.transitioning(); });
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
    for (int n = 0; n < kMaxEventsPerWake && !ended_ && form1Loaded_; ++n) {
        int64_t due = std::numeric_limits<int64_t>::max();
        FXImageControl* finishing = nullptr;
        for (FXImageControl* c : topToBottom())
            if (c->transitioning() && c->transitionEnd() < due) { due = c->transitionEnd(); finishing = c; }
        const auto tick = Form1.Timer1.Enabled() ? Form1.Timer1.due() : std::nullopt;
        if (tick && *tick < due) { due = *tick; finishing = nullptr; }
        if (due > now) return;

        if (finishing) {
            // The picture is fully drawn and presented before the control says so.
            eventTime_ = due;
            TransitionLayer::finishTransition(*finishing);
            render(due);
            if (ended_) return;
            trace("done", finishing->index, due, now);
            if (finishing->index < 0) {
                if (events_.FXImage_Mask_TransitionDone) events_.FXImage_Mask_TransitionDone(*this);
            } else if (events_.FXImage_TransitionDone) {
                events_.FXImage_TransitionDone(*this, finishing->index);
            }
        } else {
            eventTime_ = now - due > kMaxLateMs ? now : due;
            Form1.Timer1.ticked(eventTime_);
            trace("tick", events_.TickStep ? events_.TickStep(*this) : 0, due, now);
            if (events_.Timer1_Timer) events_.Timer1_Timer(*this);
        }
    }
}

void Session::render(int64_t t) {
    if (!saverShown_ || ended_) return;
    const auto stack = topToBottom();
    for (FXImageControl* c : stack)
        if (c->Visible() && c->transitioning()) compositor_.animate(c->bounds());
    if (!compositor_.dirty()) return;
    std::array<const FXImageControl*, 6> bottomToTop;
    std::reverse_copy(stack.begin(), stack.end(), bottomToTop.begin());
    platform_.frameWillChange();
    const std::vector<Rect> rects = compositor_.compose(bottomToTop, t);
    for (FXImageControl* c : stack) TransitionLayer::framePresented(*c);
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
    if (ended_ || !form1Loaded_) { platform_.wakeAt(-1); return; }
    int64_t next = std::numeric_limits<int64_t>::max();
    bool animating = false;
    for (FXImageControl* c : topToBottom()) {
        if (!c->transitioning()) continue;
        next = std::min(next, c->transitionEnd());
        animating |= c->Visible();
    }
    if (Form1.Timer1.Enabled() && Form1.Timer1.due()) next = std::min(next, *Form1.Timer1.due());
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

// ---- input on the saver window ----

Session::Hit Session::hitTest(float x, float y) const {
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    auto& f = Form1.FXImage;
    const FXImageControl* order[] = {&Form1.FXImage_Mask, &f[2], &f[4], &f[3], &f[1], &f[0]};
    for (const FXImageControl* c : order) {
        const Rect b = c->bounds();
        if (c->Visible() && b.contains(px, py))
            return {c->index < 0 ? SurfaceKind::FXImageMask : SurfaceKind::FXImage, c->index,
                    x - static_cast<float>(b.x), y - static_cast<float>(b.y), x, y};
    }
    return {SurfaceKind::Picture1, -1, x, y, x, y};
}

void Session::reportMove(const Hit& hit, int16_t button, int16_t shift) {
    pointerSurface_ = hit;
    Pointer = {hit.windowX, hit.windowY};
    switch (hit.kind) {
        case SurfaceKind::Picture1:
            if (events_.Picture1_MouseMove) events_.Picture1_MouseMove(*this, button, shift, hit.x, hit.y);
            break;
        case SurfaceKind::FXImage:
            if (events_.FXImage_MouseMove) events_.FXImage_MouseMove(*this, hit.index, button, shift, hit.x, hit.y);
            break;
        case SurfaceKind::FXImageMask:
            if (events_.FXImage_Mask_MouseMove) events_.FXImage_Mask_MouseMove(*this, button, shift, hit.x, hit.y);
            break;
    }
}

// As a window system does, a surface that comes or goes under a resting pointer gets a
// mouse-move report of its own: same place, new surface.
void Session::checkSurfaceUnderPointer() {
    if (!pointer_ || ended_) return;
    const Hit hit = hitTest(pointer_->first, pointer_->second);
    if (pointerSurface_ && hit == *pointerSurface_) return;
    reportMove(hit, 0, 0);
}

void Session::mouseMove(float x, float y, int16_t button, int16_t shift) {
    const Turn turn(*this, [=, this] { mouseMove(x, y, button, shift); });
    if (!turn) return;
    if (ended_ || !saverShown_) return;
    eventTime_ = platform_.now();
    pointer_ = {x, y};
    reportMove(hitTest(x, y), button, shift);
    afterEvent();
}

void Session::mouseDown(float x, float y, int16_t button, int16_t shift) {
    const Turn turn(*this, [=, this] { mouseDown(x, y, button, shift); });
    if (!turn) return;
    if (ended_ || !saverShown_) return;
    eventTime_ = platform_.now();
    const Hit hit = hitTest(x, y);
    if (hit.kind == SurfaceKind::Picture1 && events_.Picture1_MouseDown)
        events_.Picture1_MouseDown(*this, button, shift, hit.x, hit.y);
    afterEvent();
}

void Session::keyDown(int16_t keyCode, int16_t shift) {
    const Turn turn(*this, [=, this] { keyDown(keyCode, shift); });
    if (!turn) return;
    trace("key", platform_.now());
    if (ended_ || !saverShown_) return;
    eventTime_ = platform_.now();
    // Picture1 holds the focus for as long as the saver runs.
    if (events_.Picture1_KeyDown) events_.Picture1_KeyDown(*this, keyCode, shift);
    afterEvent();
}

void Session::windowClosing() {
    const Turn turn(*this, [this] { windowClosing(); });
    if (!turn) return;
    if (ended_ || !form1Loaded_) return;
    UnloadForm1();
    if (!form1Loaded_ && !form2Loaded_) finish(0);
}

void Session::terminate() {
    if (ended_) return;
    if (!busy_) windowClosing();
    if (ended_) return;
    ended_ = true;
    waiting_.clear();
    platform_.wakeAt(-1);
    platform_.end(0);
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
    if (!loader_)
        loader_ = std::make_unique<PictureLoader>(platform_.pictureDecoder(), [this] { platform_.picturesArrived(); });
    loader_->load(handle, path);
    return handle;
}

void Session::UnloadForm1() {
    if (!form1Loaded_) return;
    int16_t cancel = 0;
    if (events_.Form1_Unload) events_.Form1_Unload(*this, cancel);
    if (cancel || ended_) return;
    Form1.Timer1.setEnabled(false);
    form1Loaded_ = false;
}

void Session::LoadForm2() {
    if (form2Loaded_ || ended_) return;
    Form2 = zp::Form2{};
    if (events_.Form2_Description) Form2.description = events_.Form2_Description();
    if (events_.Form2_Bind) events_.Form2_Bind(Form2, this);
    checked_.assign(Form2.description.controls.size(), false);
    form2Loaded_ = true;
    if (events_.Form2_Load) events_.Form2_Load(*this);
}

void Session::MsgBox(std::string_view prompt, std::string_view title) {
    if (!ended_) platform_.messageBox(title, prompt);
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

// ---- the dialog ----

void Session::showDialog() {
    if (!form2Loaded_ || ended_ || dialogShown_) return;
    platform_.showDialog(Form2.description);
    dialogShown_ = true;
}

void Session::focusControl(int id) {
    if (!dialogShown_ || ended_ || id < 0 || id >= static_cast<int>(checked_.size())) return;
    if (Form2.description.controls[id].kind == ControlKind::Frame) return;
    focused_ = id;
    platform_.setDialogFocus(id);
    selectOnFocus(id);
}

bool Session::isChecked(int id) const {
    return id >= 0 && id < static_cast<int>(checked_.size()) && checked_[id];
}

void Session::dialogFocused(int id) {
    const Turn turn(*this, [=, this] { dialogFocused(id); });
    if (!turn) return;
    if (!dialogShown_ || ended_ || id < 0 || id >= static_cast<int>(checked_.size())) return;
    if (focused_ == id) return;
    focused_ = id;
    selectOnFocus(id);
}

// An option that gets the focus is selected, exactly as if it had been clicked.
void Session::selectOnFocus(int id) {
    const ControlDescription& c = Form2.description.controls[id];
    if (c.kind != ControlKind::OptionButton || checked_[id]) return;
    select(id);
    runClick(c);
}

// Option buttons form one group per container: selecting one clears the others.
void Session::select(int id) {
    for (int other : Form2.description.optionGroup(id)) {
        if (other != id && checked_[other]) {
            checked_[other] = false;
            platform_.setDialogChecked(other, false);
        }
    }
    checked_[id] = true;
    platform_.setDialogChecked(id, true);
}

void Session::dialogClicked(int id) {
    const Turn turn(*this, [=, this] { dialogClicked(id); });
    if (!turn) return;
    if (!dialogShown_ || ended_ || id < 0 || id >= static_cast<int>(checked_.size())) return;
    click(id);
}

void Session::dialogKey(DialogKey key) {
    const Turn turn(*this, [=, this] { dialogKey(key); });
    if (!turn) return;
    if (!dialogShown_ || ended_) return;
    const DialogKeyboard::Answer answer = DialogKeyboard(Form2.description).key(key, focused_, checked_);
    if (answer.focus) focusControl(*answer.focus);
    if (answer.click && !ended_) click(*answer.click);
}

// The program's click handler for the control, found by its name.
void Session::runClick(const ControlDescription& c) {
    for (const ControlClick& click : events_.Clicks)
        if (click.control == c.name && click.handler) {
            click.handler(*this, static_cast<int16_t>(c.index));
            return;
        }
}

void Session::click(int id) {
    const ControlDescription& c = Form2.description.controls[id];
    if (c.kind == ControlKind::OptionButton) {
        focused_ = id;
        selectOnFocus(id);
    } else if (c.kind == ControlKind::PushButton) {
        focused_ = id;
        runClick(c);
    }
}

void Session::dialogClosing() {
    const Turn turn(*this, [this] { dialogClosing(); });
    if (!turn) return;
    if (!form2Loaded_ || ended_) return;
    // The close box runs none of the dialog's actions; the last window goes, and so does
    // the program.
    form2Loaded_ = false;
    ended_ = true;
    waiting_.clear();
    platform_.end(0);
}

}  // namespace zp
