#include "platform/headless/headless_platform.h"

#include "platform/qt/qt_image_decoder.h"
#include "startup/form1_events.h"

namespace zp {

HeadlessPlatform::HeadlessPlatform(Options options) : options_(std::move(options)) {}

Session& HeadlessPlatform::start() {
    session_ = std::make_unique<Session>(*this, ProgramEvents());
    session_->start();
    return *session_;
}

void HeadlessPlatform::advanceTo(int64_t ms) {
    while (!ended && wake_ >= 0 && wake_ <= ms) {
        clock_ = std::max(clock_, wake_);
        wake_ = -1;
        session_->wake();
    }
    if (ms > clock_) clock_ = ms;
    // One more look at the instant itself, so a running transition is drawn as of ms.
    if (!ended && session_) session_->wake();
}

void HeadlessPlatform::end() {
    ended = true;
    endedAt = clock_;
    wake_ = -1;
}

ScreenMetrics HeadlessPlatform::screen() {
    return {options_.screenWidth, options_.screenHeight, options_.twipsPerPixel, options_.twipsPerPixel};
}

int HeadlessPlatform::showCursor(bool show) {
    ++cursorCalls;
    cursorCount += show ? 1 : -1;
    return cursorCount;
}

Image HeadlessPlatform::decodeImage(std::span<const uint8_t> bytes) {
    Image img = decodeImageWithQt(bytes);
    const std::lock_guard<std::mutex> lock(decodedMutex);
    decoded.emplace_back(img.width, img.height);
    return img;
}

void HeadlessPlatform::showSaverWindow(int width, int height, bool stayOnTop) {
    saverWindow = Window{width, height, stayOnTop};
}

void HeadlessPlatform::present(const Image&, std::span<const Rect> damage) {
    ++presents;
    lastDamage.assign(damage.begin(), damage.end());
}

void HeadlessPlatform::showDialog(const DialogDescription& description) { dialog = description; }

void HeadlessPlatform::messageBox(std::string_view title, std::string_view text) {
    messages.push_back({std::string(title), std::string(text)});
}

}  // namespace zp
