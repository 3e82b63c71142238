// z_palto: the screen saver on the Linux desktop (Qt 6 Widgets).
#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/posix/add_to_xscreensaver.h"
#include "platform/posix/descriptor_limit.h"
#include "platform/posix/process_info.h"
#include "platform/posix/address_space_holder.h"
#include "platform/posix/page_release.h"
#include "platform/posix/termination_signals.h"
#include "platform/qt/command_line.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/startup_failure.h"
#include "platform/wayland/wayland_display.h"
#include "program/program_events.h"
#include "ui/files.h"
#include "ui/trace.h"

namespace {

// While the application object connects to the display, Qt's messages are held back: a
// display that cannot be opened ends in one line naming the cause and status 1 instead of
// Qt's abort (and core dump); otherwise they are passed on once the connection stands.
std::vector<std::string> heldMessages;
std::string triedWayland;  // the compositor that could not be reached, for the message
QtMessageHandler qtHandler = nullptr;

void holdStartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        std::string line = zp::qt::startupFailure(heldMessages, platform ? platform : "", std::getenv("DISPLAY"),
                                                  zp::wayland::WaylandDisplay::socketName());
        if (!triedWayland.empty()) line += ", and the Wayland compositor " + triedWayland + " could not be reached";
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        ::_exit(1);
    }
    heldMessages.push_back(message.toStdString());
}

// Qt's own Wayland connection ends the process when the compositor goes away, with a
// message of its own: the program says it in its one line instead, as the saver's
// connection does.
void waylandMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg || message.startsWith(QStringLiteral("The Wayland connection"))) {
        zp::wayland::reportCompositorGone();
        ::_exit(1);
    }
    if (qtHandler) qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // Large buffers (the copy beneath a transition, a picture) get pages of their own and
    // give them back when freed. Left to itself the allocator raises this bound to the
    // largest buffer freed so far, and the next copy of that size then stays resident in
    // the heap after its transition.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Under a file size limit a write beyond it (the shared memory of a frame) fails with
    // EFBIG, which the program handles, instead of ending it by SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    // A settings file on a stalled disk does not hold back covering the screen.
    zp::limitSettingsReads(zp::kSettingsReadWaitMs);
    // The arguments are read before anything else: help, the version and a mistake need
    // no display and open no window.
    const std::vector<std::string> args(argv + 1, argv + argc);
    zp::qt::ParsedCommandLine parsed = zp::qt::parseCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (parsed.outcome != zp::qt::ParsedCommandLine::Outcome::Run) {
        const bool failed = parsed.outcome == zp::qt::ParsedCommandLine::Outcome::FailAndExit;
        std::fputs(parsed.text.c_str(), failed ? stderr : stdout);
        return failed ? 2 : 0;
    }
    if (parsed.commandLine.addToXScreenSaver) {
        const char* home = std::getenv("HOME");
        const zp::qt::AddOutcome added = zp::qt::addToXScreenSaver(
            home ? home : "",
            {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver"},
            zp::qt::saverCommand("/proc/self/exe"));
        std::fprintf(added.status == 0 ? stdout : stderr, "%s\n", added.message.c_str());
        return added.status;
    }
    // As many files as the system lets it have; too few, and it says so before any window
    // is shown (the display connection would otherwise hang or abort on the way).
    if (const std::string tooFew = zp::qt::raiseDescriptorLimit(); !tooFew.empty()) {
        std::fputs(tooFew.c_str(), stderr);
        return 1;
    }
    // An X window to draw into (XScreenSaver's) means X, whatever else is at hand.
    std::optional<zp::qt::WindowSystem> forced = parsed.commandLine.windowSystem;
    if (!forced && parsed.commandLine.hostWindow) forced = zp::qt::WindowSystem::X11;
    const zp::qt::DisplayChoice choice =
        zp::qt::chooseDisplay(forced, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (!zp::qt::displayAvailable() && !choice.forced) {
        const bool dialog = !parsed.commandLine.argumentText.empty();
        std::fputs(dialog ? "z_palto: no display to show the settings dialog on (DISPLAY and WAYLAND_DISPLAY are unset)\n"
                          : "z_palto: no display to show the saver on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
                   stderr);
        return 1;
    }

    // On Wayland the saver covers the outputs with surfaces of its own, on a connection of
    // its own; Qt runs on the same compositor for the dialog. Without a compositor to
    // reach, X is the next choice unless Wayland was asked for.
    std::unique_ptr<zp::wayland::WaylandDisplay> wayland;
    if (choice.system == zp::qt::WindowSystem::Wayland) {
        wayland = zp::wayland::WaylandDisplay::open();
        if (!wayland) {
            triedWayland = zp::wayland::WaylandDisplay::socketName();
            if (choice.forced || !choice.x11Available) {
                std::fprintf(stderr, "z_palto: cannot connect to the Wayland compositor %s%s\n", triedWayland.c_str(),
                             choice.x11Available ? "" : " (and DISPLAY names no X server)");
                return 1;
            }
        }
    }
    // Qt's platform follows the choice unless one was named (an empty name is none).
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (!qpa || !*qpa) ::setenv("QT_QPA_PLATFORM", wayland ? "wayland" : "xcb", 1);

    qtHandler = qInstallMessageHandler(holdStartupMessages);
    // Every argument has been read above; Qt's own (-display, -platform, ...) are not taken.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    qInstallMessageHandler(wayland ? waylandMessages : qtHandler);
    for (const std::string& m : heldMessages) std::fprintf(stderr, "%s\n", m.c_str());
    heldMessages.clear();

    QApplication::setApplicationName(QStringLiteral("z_palto"));
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef ZP_HAVE_ICON
    // Read as the PNG it is: an icon made from the file's name would first load and ask
    // every image plug-in installed what the file is, on the way to covering the screen.
    QImageReader icon(QStringLiteral(":/z_palto/Z_Palto.png"), "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
#endif
    zp::qt::QtPlatform platform(std::move(parsed.commandLine), std::move(wayland));
    const int status = platform.run(zp::ProgramEvents());
    zp::qt::TerminationSignals::eventLoopEnded();
    platform.closeDisplayConnections();
    // The windows are gone and the pointer is back. A termination signal now ends the
    // process by that very signal, as the sender expects.
    const int signal = zp::qt::TerminationSignals::received();
    // Most of ending is the system freeing the process's pages, about half a microsecond
    // each on one thread: a helper holds the address space past the end, so that they are
    // freed once the process has gone. Without one, the pictures' go first, on several.
    const int holder = zp::qt::holdAddressSpaceAfterEnd();
    if (holder) zp::trace("holder", holder);
    zp::trace("exit", signal ? -signal : status);
    if (!holder) zp::qt::releaseLargeBufferPages();
    zp::qt::TerminationSignals::endByReceivedSignal();
    // The windows are gone from the screen and the pointer is back, so the process ends as
    // it stands: without waiting for a picture still loading (a hung file, a slow decoder),
    // and without taking the toolkit apart, which would read the whole font configuration
    // only to free it. The display server closes what the connection leaves open.
    std::fflush(nullptr);
    ::_exit(status);
}
