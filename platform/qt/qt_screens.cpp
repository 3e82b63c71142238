// A cycle on every monitor on X (on Wayland, WaylandSaver gives each output's surface its
// cycle's frames): the black window each other monitor gets is given that
// monitor's own frames, composed in its device pixels, and the input over it goes to its
// cycle. A monitor that spans others (the one an X server keeps over its whole screen
// beside the RandR monitors set on it) gets no window, so no picture straddles two.
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/qt_platform.h"

namespace zp::qt {

bool QtPlatform::spansOthers(const QScreen* screen) const {
    const QRect g = screen->geometry();
    for (const QScreen* other : QGuiApplication::screens())
        if (other != screen && g != other->geometry() && g.contains(other->geometry())) return true;
    return false;
}

// Asked once the primary monitor's cycle is shown, which means the program wants one on each.
std::vector<int> QtPlatform::otherScreens() {
    if (embedded() || ended_) return {};
    if (waylandSaver_) return waylandSaver_->otherOutputs();
    eachScreen_ = true;
    std::vector<int> ids;
    for (QScreen* s : QGuiApplication::screens()) {
        if (!covers_.count(s)) continue;
        if (spansOthers(s)) {
            covers_.erase(s);
            continue;
        }
        ids.push_back(screenIds_.idOf(s));
    }
    return ids;
}

bool QtPlatform::primaryInDevicePixels() {
    if (embedded() || ended_) return false;
    primaryDevicePixels_ = true;
    if (waylandSaver_) return waylandSaver_->primaryInDevicePixels();
    if (!saver_ || !saverScreen_ || saverScreen_->devicePixelRatio() == 1) return false;
    saver_->showDevicePixels();
    return true;
}

// The primary monitor's metrics in its device pixels.
void QtPlatform::devicePixelsOf(ScreenMetrics& m, const QScreen* s) const {
    double ratio = s && s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
    if (waylandSaver_) {
        const auto [w, h] = waylandSaver_->primaryDevicePixels();
        if (w <= 0 || h <= 0) return;
        ratio = static_cast<double>(w) / std::max(1, m.width);
        m.width = w;
        m.height = h;
    } else {
        m.width = std::max(1, static_cast<int>(std::lround(m.width * ratio)));
        m.height = std::max(1, static_cast<int>(std::lround(m.height * ratio)));
    }
    m.twipsPerPixelX = static_cast<float>(m.twipsPerPixelX / ratio);
    m.twipsPerPixelY = static_cast<float>(m.twipsPerPixelY / ratio);
}

// In device pixels, so that the frame is put on the monitor pixel for pixel at any scale.
ScreenMetrics QtPlatform::screenMetrics(int id) {
    if (waylandSaver_) {
        const auto [w, h] = waylandSaver_->devicePixels(id);
        const float twips = static_cast<float>(kTwipsPerInch / (96.0 * waylandSaver_->scaleOf(id)));
        return {std::max(1, w), std::max(1, h), twips, twips};
    }
    const QScreen* s = screenIds_.handleOf(id);
    if (!s) return screen();
    const double ratio = s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
    ScreenMetrics m;
    m.width = std::max(1, static_cast<int>(std::lround(s->geometry().width() * ratio)));
    m.height = std::max(1, static_cast<int>(std::lround(s->geometry().height() * ratio)));
    const double dpiX = s->logicalDotsPerInchX() > 0 ? s->logicalDotsPerInchX() : 96.0;
    const double dpiY = s->logicalDotsPerInchY() > 0 ? s->logicalDotsPerInchY() : 96.0;
    m.twipsPerPixelX = static_cast<float>(kTwipsPerInch / (dpiX * ratio));
    m.twipsPerPixelY = static_cast<float>(kTwipsPerInch / (dpiY * ratio));
    return m;
}

void QtPlatform::showScreenWindow(int id, const std::string&, int, int, bool) {
    if (waylandSaver_) return;  // the output's surface shows the first frame it is given
    QScreen* s = screenIds_.handleOf(id);
    const auto cover = s ? covers_.find(s) : covers_.end();
    if (cover == covers_.end()) return;
    cover->second->showDevicePixels();
    cycles_[id] = s;
}

void QtPlatform::presentOn(int id, const Image& frame, std::span<const Rect> damage) {
    if (waylandSaver_) {
        waylandSaver_->presentOn(id, &frame, damage);
        return;
    }
    const auto c = cycles_.find(id);
    const auto cover = c != cycles_.end() ? covers_.find(c->second) : covers_.end();
    if (cover != covers_.end()) cover->second->present(frame, damage);
}

// On Wayland frames are copied into the surface's own buffers: the heap will do.
std::pmr::memory_resource* QtPlatform::frameMemoryOn(int id) {
    if (waylandSaver_) return nullptr;
    auto& memory = screenMemory_[id];
    if (!memory) memory = std::make_unique<X11SharedFrameMemory>();
    return memory.get();
}

void QtPlatform::frameWillChangeOn(int id) {
    const auto c = cycles_.find(id);
    const auto cover = c != cycles_.end() ? covers_.find(c->second) : covers_.end();
    if (cover != covers_.end()) cover->second->frameWillChange();
}

// The session has let go of the cycle's frame: its memory can go too.
void QtPlatform::screenWindowDone(int id) {
    if (waylandSaver_) waylandSaver_->doneWith(id);
    cycles_.erase(id);
    screenMemory_.erase(id);
}

void QtPlatform::screenGone(QScreen* screen) {
    const bool known = screenIds_.known(screen);
    const bool primary = screen == saverScreen_;
    if (eachScreen_ && (known || primary)) {
        const int id = primary ? 0 : screenIds_.idOf(screen);
        if (known) cycles_.erase(id);
        deliver([id](Session& s) { s.screenRemoved(id); });
        // Its cycle ends; its window keeps the input and goes below every other, so that a
        // monitor plugged in where it was shows that monitor's own cycle above it.
        if (primary && saver_ && !waylandSaver_) {
            primaryGone_ = true;
            saver_->lower();
        }
    }
    covers_.erase(screen);
    screenIds_.forget(screen);
}

std::optional<std::pair<int, QPointF>> QtPlatform::cycleAt(QPointF primaryPosition) const {
    if (waylandSaver_) {
        const auto at = waylandSaver_->cycleAt(static_cast<float>(primaryPosition.x()), static_cast<float>(primaryPosition.y()));
        if (!at) return std::nullopt;
        return std::make_pair(at->first, QPointF(at->second.first, at->second.second));
    }
    if (!eachScreen_ || cycles_.empty()) return std::nullopt;
    const QPointF global = primaryPosition + QPointF(saverOrigin_);
    for (const auto& [id, s] : cycles_) {
        const QRectF g = s->geometry();
        if (!g.contains(global)) continue;
        const double ratio = s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
        return std::make_pair(id, (global - g.topLeft()) * ratio);
    }
    return std::nullopt;
}

}  // namespace zp::qt
