/*
 * Drives a Session on a clock that moves only in advanceTo, with a single pending wake-up in
 * wake_, and records what the session asks to have shown. Options double as live state: the screen
 * calls change them first and then tell the session, which reads them back through this object.
 * Background loading meets this object in two places: the decoder writes its records under
 * decodedMutex, and an arrival only sets the atomic arrived_. The thread calling advanceTo or
 * waitForPictures turns that flag into takePictures().
 */
#include "platform/headless/headless_platform.h"

#include "platform/codecs/picture_codecs.h"
#include "ui/image_loader.h"

#include <chrono>
#include <thread>

namespace zp {

// The event table is kept by reference, so it must outlive this object.
HeadlessPlatform::HeadlessPlatform(Options options, const EventTable& program)
    : options_(std::move(options)), program_(program) {}

HeadlessPlatform::~HeadlessPlatform() {
    // The decoder records into this object: let a load still running finish first.
    session_.reset();
    while (pictureLoadsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HeadlessPlatform::takeArrivedPictures() {
    // The flag is cleared before the pictures are taken: an arrival reported meanwhile sets it
    // again and is seen by the next call, where clearing it afterwards would lose it.
    if (arrived_.exchange(false) && session_) session_->takePictures();
}

void HeadlessPlatform::waitForPictures() {
    for (;;) {
        takeArrivedPictures();
        // The report of the last piece of work may come just after the work itself.
        if (!session_ || (!session_->picturesLoading() && !arrived_)) return;
        // Real time passes here while clock_ stands still, so waiting for pictures causes no
        // wake-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Session& HeadlessPlatform::start() {
    // A second call replaces the session but leaves the clock, the pending wake-up and the records
    // as they were.
    session_ = std::make_unique<Session>(*this, program_);
    session_->shareBudget(options_.budget);
    session_->start();
    return *session_;
}

void HeadlessPlatform::advanceTo(int64_t ms) {
    takeArrivedPictures();
    // With the clock at 0, a wake-up at 50 and ms = 120, the session runs at 50; if it then asks
    // for 100 it runs again at 100, and a request for 150 stays pending.
    while (!ended && wake_ >= 0 && wake_ <= ms) {
        // A wake-up asked for in the past runs now; the clock never turns back.
        clock_ = std::max(clock_, wake_);
        // Cleared before wake(), which may set the next one through wakeAt(); clearing it
        // afterwards would drop that request.
        wake_ = -1;
        session_->wake();
    }
    if (ms > clock_) clock_ = ms;
    // One more look at the instant itself, so a running transition is drawn as of ms.
    if (!ended && session_) session_->wake();
}

// May be called from inside wake(): the session stays alive, and the loop in advanceTo stops on
// the flag.
void HeadlessPlatform::end(int status) {
    ended = true;
    exitStatus = status;
    endedAt = clock_;
    wake_ = -1;
}

ScreenMetrics HeadlessPlatform::screen() {
    return {options_.screenWidth, options_.screenHeight, options_.twipsPerPixel, options_.twipsPerPixel};
}

int HeadlessPlatform::showCursor(bool show) {
    ++cursorCalls;
    cursorCount += show ? 1 : -1;
    // The count after the change: two hides from 0 give -2, and one show then gives -1, still
    // hidden.
    return cursorCount;
}

PictureDecoder HeadlessPlatform::pictureDecoder() {
    // The decoder keeps a pointer to this object and may run on the loading thread, hence the wait
    // in the destructor.
    return [this](PictureFile& file, PictureSink& sink) {
        // A header read ahead of the decoding is no decode of its own.
        if (sink.readsAhead()) return decodePicture(file, sink);
        size_t index = 0;
        {
            const std::lock_guard<std::mutex> lock(decodedMutex);
            if (presentsBeforeFirstDecode < 0) presentsBeforeFirstDecode = presents;
            index = decodesBegun++;
        }
        // Called with the mutex released, so a test that holds a picture here blocks neither other
        // decodes nor a reader of the records.
        if (options_.beforeDecode) options_.beforeDecode(index);
        // Records the size the sink was asked for, or 0 x 0 when it never was.
        struct Recording final : PictureSink {
            PictureSink& to;
            int width = 0, height = 0;
            bool inPart = false;
            explicit Recording(PictureSink& s) : to(s) {}
            uint32_t* pixelsFor(int w, int h) override {
                width = w;
                height = h;
                return to.pixelsFor(w, h);
            }
            bool keepsPart() const override { return to.keepsPart(); }
            Rect part(int w, int h) const override { return to.part(w, h); }
            uint32_t* pixelsForPart(int w, int h) override {
                width = w;
                height = h;
                inPart = true;
                return to.pixelsForPart(w, h);
            }
        } recording(sink);
        const bool ok = decodePicture(file, recording);
        const std::lock_guard<std::mutex> lock(decodedMutex);
        // A failed decode is recorded as 0 x 0, which keeps both lists the same length. Entries
        // follow the order in which decodes finish, which may differ from their index.
        decoded.emplace_back(ok ? recording.width : 0, ok ? recording.height : 0);
        decodedInPart.push_back(ok && recording.inPart);
        return ok;
    };
}

void HeadlessPlatform::resizeScreen(int width, int height) {
    options_.screenWidth = width;
    options_.screenHeight = height;
    if (session_) session_->screenResized();
}

void HeadlessPlatform::saverWindowResized(int width, int height) {
    if (saverWindow) {
        saverWindow->width = width;
        saverWindow->height = height;
    }
}

void HeadlessPlatform::showSaverWindow(const std::string& caption, int width, int height, bool stayOnTop) {
    saverWindow = Window{caption, width, height, stayOnTop};
}

void HeadlessPlatform::present(const Image&, std::span<const Rect> damage) {
    if (presents == 0) loadingAtFirstPresent = pictureLoadsRunning();
    ++presents;
    // The rectangles are copied because the span does not own them.
    lastDamage.assign(damage.begin(), damage.end());
}

std::vector<int> HeadlessPlatform::otherScreens() {
    std::vector<int> ids;
    for (const auto& m : options_.otherScreens) ids.push_back(m.id);
    return ids;
}

ScreenMetrics HeadlessPlatform::screenMetrics(int screen) {
    for (const auto& m : options_.otherScreens)
        if (m.id == screen) return {m.width, m.height, m.twipsPerPixel, m.twipsPerPixel};
    // An id that is not listed gets the primary screen's metrics. The parameter hides the method
    // of the same name, hence this->.
    return this->screen();
}

void HeadlessPlatform::showScreenWindow(int screen, const std::string& caption, int width, int height, bool stayOnTop) {
    screenWindows[screen] = Window{caption, width, height, stayOnTop};
}

void HeadlessPlatform::presentOn(int screen, const Image&, std::span<const Rect>) { ++presentsOn[screen]; }

void HeadlessPlatform::addScreen(Options::Monitor monitor) {
    options_.otherScreens.push_back(monitor);
    if (session_) session_->screenAdded(monitor.id);
}

void HeadlessPlatform::removeScreen(int id) {
    // Taken off the list first, so otherScreens() no longer names it when the session is told.
    std::erase_if(options_.otherScreens, [id](const auto& m) { return m.id == id; });
    if (session_) session_->screenRemoved(id);
}

void HeadlessPlatform::showDialog(const DialogDescription& description) { dialog = description; }

std::optional<std::string> HeadlessPlatform::chooseFolder(std::string_view, std::string_view start) {
    folderPickerStarts.emplace_back(start);
    return folderPicker ? folderPicker() : std::nullopt;
}

void HeadlessPlatform::messageBox(std::string_view title, std::string_view text) {
    messages.push_back({std::string(title), std::string(text)});
    if (whileMessageBoxShows) whileMessageBoxShows();
}

}  // namespace zp
