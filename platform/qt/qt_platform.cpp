#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include "platform/posix/termination_signals.h"
#include "platform/qt/qt_image_decoder.h"
#include "platform/qt/settings_dialog.h"
#include "platform/x11/saver_window.h"
#include "platform/x11/x11_window.h"

namespace zp::qt {

#ifndef ZP_DATA_FROM_PROGRAM
#define ZP_DATA_FROM_PROGRAM "../share/z_palto"
#endif
// Put there by the install rules alone: a copy beside it keeps its settings per user.
constexpr const char* kInstalledMarker = "installed";

QtPlatform::QtPlatform(CommandLine commandLine, std::unique_ptr<wayland::WaylandDisplay> wayland)
    : commandLine_(std::move(commandLine)),
      installedData_(installedDataDirectory(ZP_DATA_FROM_PROGRAM, kInstalledMarker)),
      wayland_(std::move(wayland)) {
    if (wayland_) {
        // The compositor gone, nothing can be shown any more: one line and status 1.
        wayland_->lost = [this] {
            wayland::reportCompositorGone();
            end(1);
        };
        wayland_->watch();
    }
    clock_.start();
    wakeTimer_.setSingleShot(true);
    wakeTimer_.setTimerType(Qt::PreciseTimer);
    connect(&wakeTimer_, &QTimer::timeout, this, [this] { deliver([](Session& s) { s.wake(); }); });
    // Drawing into the root window would cover the screen with nothing to take the input
    // that ends it: that is the saver's own window's work.
    if (commandLine_.hostWindow && x11IsRootWindow(*commandLine_.hostWindow)) {
        std::fprintf(stderr, "z_palto: 0x%lx is the root window; covering the screen with a window of its own\n",
                     *commandLine_.hostWindow);
        commandLine_.hostWindow.reset();
    }
    if (commandLine_.hostWindow) {
        // Qt does not read a foreign window's size, so ask the X server.
        const QRect g = x11WindowGeometry(*commandLine_.hostWindow);
        if (g.isValid()) {
            hostWindow_ = QWindow::fromWinId(static_cast<WId>(*commandLine_.hostWindow));
            hostSize_ = g.size();
            hostWatch_ = std::make_unique<X11DestroyWatch>(
                *commandLine_.hostWindow, [this] { terminate(); }, false, [this](QSize s) { hostResized(s); });
        }
    }
}

QtPlatform::~QtPlatform() {
    hostWatch_.reset();
    saverWatch_.reset();
    waylandSaver_.reset();
    dialog_.reset();
    covers_.clear();
    saver_.reset();
    delete hostWindow_;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

int QtPlatform::run(const EventTable& program) {
    if (commandLine_.hostWindow && !hostWindow_) {
        std::fprintf(stderr, "z_palto: there is no window 0x%lx to draw into\n", *commandLine_.hostWindow);
        return 1;
    }
    TerminationSignals terminations;
    connect(&terminations, &TerminationSignals::terminationRequested, this, [this] { terminate(); });
    if (xcb_connection_t* c = x11Connection()) TerminationSignals::shutOnForcedEnd(xcb_get_file_descriptor(c));
    if (wayland_ && wayland_->display()) TerminationSignals::shutOnForcedEnd(wl_display_get_fd(wayland_->display()));
    session_ = std::make_unique<Session>(*this, program);
    session_->start();
    if (ended_) return exitStatus_;
    QApplication::exec();
    return exitStatus_;
}

// A report from Qt for the session; one that comes while the session is busy (a message
// box's own event loop) waits its turn in the session.
void QtPlatform::deliver(const std::function<void(Session&)>& report) {
    if (!ended_ && session_) report(*session_);
}

// A termination signal closes the saver window as the window system would, so its unload
// clean-up runs and brings the pointer back; the dialog goes without writing anything.
void QtPlatform::terminate() {
    if (ended_) return;
    if (session_) session_->terminate();
    if (!ended_) end(0);
}

int64_t QtPlatform::now() { return clock_.elapsed(); }

void QtPlatform::wakeAt(int64_t ms) {
    if (ms < 0) { wakeTimer_.stop(); return; }
    int64_t delay = std::clamp<int64_t>(ms - now(), 0, 24LL * 3600 * 1000);
    // The kernel lets a sleep of d run over by d / 1000 (the timer slack of poll for an
    // ordinary process): 6 ms late after 6 s. A long sleep ends a little early instead,
    // and the session, finding nothing due yet, asks again for the few milliseconds left.
    if (delay >= 100) delay -= delay / 500 + 1;
    wakeTimer_.start(static_cast<int>(delay));
}

// An installed copy finds its pictures and its default settings in its data directory.
std::string QtPlatform::programDirectory() {
    return installedData_ ? *installedData_ : zp::qt::programDirectory();
}

SettingsSource QtPlatform::settingsSource() {
    SettingsSource s;
    s.installed = installedData_.has_value();
    s.programDirectory = programDirectory();
    s.userDirectory = userSettingsDirectory();
    // A portable copy on a read-only medium, or in a directory of someone else's, keeps its
    // settings in the user's directory instead.
    if (!s.installed) s.programDirectoryWritable = ::access(s.programDirectory.c_str(), W_OK) == 0;
    s.explicitFile = commandLine_.settingsFile;
    return s;
}

// A copy drawing into a host window (XScreenSaver's preview or its daemon's window) stands
// apart from the single-copy rule: it neither counts nor is counted.
int QtPlatform::runningCopies() {
    if (commandLine_.hostWindow) return 1;
    const int copies = lock_.runningCopies();
    if (copies >= 2) std::fputs("z_palto: another copy is already running; this one ends\n", stderr);
    return copies;
}

void QtPlatform::end(int exitStatus) {
    if (ended_) return;
    ended_ = true;
    exitStatus_ = exitStatus;
    wakeTimer_.stop();
    // Gone from the screen at once; the process follows as soon as the loop returns.
    for (auto& [screen, c] : covers_) c->hide();
    if (saver_) saver_->hide();
    if (waylandSaver_) waylandSaver_->hide();
    if (dialog_) dialog_->hide();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    cursorHidden_ = false;
    // The next copy may start as soon as this one is off the screen.
    lock_.release();
    QApplication::exit(exitStatus_);
}

void QtPlatform::closeDisplayConnections() {
    if (xcb_connection_t* c = x11Connection()) {
        xcb_flush(c);
        ::shutdown(xcb_get_file_descriptor(c), SHUT_RDWR);
    }
    if (wayland_ && wayland_->display()) {
        wl_display_flush(wayland_->display());
        ::shutdown(wl_display_get_fd(wayland_->display()), SHUT_RDWR);
    }
}

QScreen* QtPlatform::primaryScreen() const { return QGuiApplication::primaryScreen(); }

// A host window smaller than the screen (XScreenSaver's preview) gets the layout of the
// whole screen, shrunk to fit it, as a preview shows the saver.
ScreenMetrics QtPlatform::screen() {
    ScreenMetrics m;
    QSize size = embedded() ? hostSize_ : QSize();
    const QScreen* s = primaryScreen();
    if (s && (!embedded() || hostSize_.width() < s->geometry().width() || hostSize_.height() < s->geometry().height()))
        size = s->geometry().size();
    if (const wayland::Output* o = wayland_ && !embedded() ? wayland_->pick(commandLine_.outputName) : nullptr)
        size = QSize(o->width, o->height);
    m.width = std::max(1, size.width());
    m.height = std::max(1, size.height());
    const double dpiX = s ? s->logicalDotsPerInchX() : 96.0, dpiY = s ? s->logicalDotsPerInchY() : 96.0;
    m.twipsPerPixelX = static_cast<float>(kTwipsPerInch / (dpiX > 0 ? dpiX : 96.0));
    m.twipsPerPixelY = static_cast<float>(kTwipsPerInch / (dpiY > 0 ? dpiY : 96.0));
    if (primaryDevicePixels_) devicePixelsOf(m, s);
    return m;
}

// The pointer's display count: hidden while below zero. Inside XScreenSaver's window the
// pointer is the daemon's business, so the count is kept but not shown.
int QtPlatform::showCursor(bool show) {
    cursorCount_ += show ? 1 : -1;
    applyCursor();
    return cursorCount_;
}

void QtPlatform::applyCursor() {
    const bool hide = cursorCount_ < 0 && !embedded() && !ended_;
    if (hide == cursorHidden_) return;
    if (hide) QApplication::setOverrideCursor(Qt::BlankCursor);
    else QApplication::restoreOverrideCursor();
    cursorHidden_ = hide;
}

PictureDecoder QtPlatform::pictureDecoder() { return decodePictureWithQt; }

// From the loading thread: the pictures are taken on this one, between other reports.
void QtPlatform::picturesArrived() {
    QMetaObject::invokeMethod(this, [this] { deliver([](Session& s) { s.takePictures(); }); }, Qt::QueuedConnection);
}

void QtPlatform::showSaverWindow(const std::string& caption, int width, int height, bool stayOnTop) {
    if (saver_ || waylandSaver_) return;
    // A termination signal that came during the start-up ends the program before anything
    // reaches the screen (its report follows as soon as the start-up returns).
    if (TerminationSignals::received()) return;
    caption_ = QString::fromStdString(caption);
    if (wayland_ && !embedded()) {
        const SaverWindow::Input in = saverInput();
        waylandSaver_ = std::make_unique<wayland::WaylandSaver>(
            *wayland_, commandLine_.outputName, caption,
            wayland::WaylandSaver::Input{in.move, in.down, in.key, in.closing, [this](const std::string& why) {
                                             // Better no saver than one that covers nothing
                                             // and keeps the next one away.
                                             std::fprintf(stderr, "z_palto: %s\n", why.c_str());
                                             end(1);
                                         }});
        waylandSaver_->outputAdded = [this](int id) { deliver([id](Session& s) { s.screenAdded(id); }); };
        waylandSaver_->outputRemoved = [this](int id) { deliver([id](Session& s) { s.screenRemoved(id); }); };
        waylandSaver_->outputResized = [this](int id) { deliver([id](Session& s) { s.screenResized(id); }); };
        waylandSaver_->show();
        return;
    }
    if (embedded()) {
        saver_ = std::make_unique<SaverWindow>(SaverWindow::Input{}, QPoint(), caption_);
        fitFrameToHost(width, height);
        saver_->embedIn(hostWindow_, hostSize_);
        return;
    }
    // The animation plays on the primary monitor; every other monitor gets a black window
    // that ends the saver just as well, also one plugged in while the saver runs.
    QScreen* primary = primaryScreen();
    const QRect home = primary ? primary->geometry() : QRect(0, 0, width, height);
    saverScreen_ = primary;
    saverOrigin_ = home.topLeft();
    stayOnTop_ = stayOnTop;
    for (QScreen* s : QGuiApplication::screens()) coverScreen(s);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        coverScreen(s);
        if (eachScreen_ && covers_.count(s) && !spansOthers(s)) deliver([id = screenIds_.idOf(s)](Session& ss) { ss.screenAdded(id); });
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* s) { screenGone(s); });
    saver_ = std::make_unique<SaverWindow>(saverInput(), QPoint(), caption_);
    saver_->cover(QRect(home.topLeft(), QSize(std::max(width, home.width()), std::max(height, home.height()))),
                  stayOnTop, true);
    // Destroyed or unmapped by another client, the window can no longer be given back by
    // a key: the saver ends as if the window system had closed it.
    saverWatch_ = std::make_unique<X11DestroyWatch>(static_cast<unsigned long>(saver_->winId()),
                                                   [this] { terminate(); }, true);
}

SaverWindow::Input QtPlatform::saverInput() {
    SaverWindow::Input in;
    in.move = [this](float x, float y, int16_t b, int16_t s) { pointerReport(false, x, y, b, s); };
    in.down = [this](float x, float y, int16_t b, int16_t s) { pointerReport(true, x, y, b, s); };
    in.key = [this](int16_t k, int16_t s) { deliver([=](Session& ss) { ss.keyDown(k, s); }); };
    in.closing = [this] { terminate(); };
    // Covering the screen with no way for input to end it would hold the desktop hostage.
    in.unreachable = [this] {
        std::fputs("z_palto: another client holds the keyboard or the pointer, and no input can reach the saver; "
                   "it does not cover the screen\n", stderr);
        end(1);
    };
    return in;
}

void QtPlatform::pointerReport(bool down, float x, float y, int16_t b, int16_t s) {
    const auto at = cycleAt(QPointF(x, y));
    const Session::On on{at ? at->first : 0};
    const float px = at ? static_cast<float>(at->second.x()) : x, py = at ? static_cast<float>(at->second.y()) : y;
    deliver([=](Session& ss) {
        if (!at) down ? ss.mouseDown(x, y, b, s) : ss.mouseMove(x, y, b, s);
        else down ? ss.mouseDown(on, px, py, b, s) : ss.mouseMove(on, px, py, b, s);
    });
}

// Positions on a cover count from the primary monitor's corner, where the frame is.
void QtPlatform::coverScreen(QScreen* screen) {
    QScreen* primary = primaryScreen();
    if (ended_ || !screen || screen == primary || covers_.count(screen)) return;
    const QRect g = screen->geometry();
    const QPoint toPrimary = g.topLeft() - (primary ? primary->geometry().topLeft() : QPoint());
    auto cover = std::make_unique<SaverWindow>(saverInput(), toPrimary, caption_);
    cover->cover(g, stayOnTop_, false);
    if (saver_ && !primaryGone_) saver_->raise();
    covers_[screen] = std::move(cover);
}

// A frame larger than the host window is shown shrunk to fit it.
void QtPlatform::fitFrameToHost(int width, int height) {
    if (width > hostSize_.width() || height > hostSize_.height())
        fitted_ = std::make_unique<FittedFrame>(width, height, hostSize_.width(), hostSize_.height());
    else
        fitted_.reset();
}

// The host window's owner resized it (a moved window reports its size unchanged): the
// saver window follows and the session lays itself out again for the new size.
void QtPlatform::hostResized(QSize size) {
    if (ended_ || size.isEmpty() || size == hostSize_) return;
    hostSize_ = size;
    if (saver_) saver_->setGeometry(QRect(QPoint(0, 0), size));
    deliver([](Session& s) { s.screenResized(); });
}

void QtPlatform::saverWindowResized(int width, int height) {
    if (embedded() && saver_) fitFrameToHost(width, height);
}

void QtPlatform::frameWillChange() {
    if (saver_) saver_->frameWillChange();
}

void QtPlatform::present(const Image& frame, std::span<const Rect> damage) {
    if (waylandSaver_) waylandSaver_->present(&frame, damage);
    else if (saver_ && fitted_) saver_->present(fitted_->image(), fitted_->update(frame, damage));
    else if (saver_) saver_->present(frame, damage);
}

void QtPlatform::showDialog(const DialogDescription& description) {
    if (dialog_) return;
    if (TerminationSignals::received()) return;  // as for the saver window
    SettingsDialog::Reports reports;
    reports.focused = [this](int id) { deliver([id](Session& s) { s.dialogFocused(id); }); };
    reports.clicked = [this](int id) { deliver([id](Session& s) { s.dialogClicked(id); }); };
    reports.key = [this](DialogKey key) { deliver([key](Session& s) { s.dialogKey(key); }); };
    reports.closing = [this] { deliver([](Session& s) { s.dialogClosing(); }); };
    dialog_ = std::make_unique<SettingsDialog>(description, std::move(reports));
    dialog_->show();
    dialog_->activateWindow();
}

void QtPlatform::setDialogFocus(int controlId) {
    if (dialog_) dialog_->focusControl(controlId);
}

void QtPlatform::setDialogChecked(int controlId, bool checked) {
    if (dialog_) dialog_->setChecked(controlId, checked);
}

namespace {
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

void QtPlatform::setDialogText(int controlId, std::string_view text) {
    if (dialog_) dialog_->setText(controlId, fromUtf8(text));
}

void QtPlatform::setDialogEnabled(int controlId, bool enabled) {
    if (dialog_) dialog_->setControlEnabled(controlId, enabled);
}

std::optional<std::string> QtPlatform::chooseFolder(std::string_view title, std::string_view start) {
    const QString from = start.empty() ? QDir::homePath() : fromUtf8(start);
    const QString folder =
        QFileDialog::getExistingDirectory(dialog_.get(), fromUtf8(title), from, QFileDialog::ShowDirsOnly);
    // The keys come back to the dialog, with a window manager or without one.
    if (dialog_) dialog_->activateWindow();
    if (folder.isEmpty()) return std::nullopt;
    const QByteArray utf8 = QDir::toNativeSeparators(QDir::cleanPath(folder)).toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

void QtPlatform::messageBox(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    dialog_.get());
    box.exec();
}

}  // namespace zp::qt
