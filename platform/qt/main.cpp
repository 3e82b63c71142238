// z_palto: the screen saver on the Linux desktop (Qt 6 Widgets).
#include <QApplication>
#include <QIcon>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/posix/process_info.h"
#include "platform/qt/command_line.h"
#include "platform/qt/qt_platform.h"
#include "ui/trace.h"

namespace {

// While the application object connects to the display, Qt's messages are held back: a
// display that cannot be opened ends in one clear line and status 1 instead of Qt's
// abort (and core dump); otherwise they are passed on once the connection stands.
std::vector<std::string> heldMessages;

void holdStartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "z_palto: cannot open the display%s%s\n", display ? " " : "", display ? display : "");
        std::fflush(stderr);
        ::_exit(1);
    }
    heldMessages.push_back(message.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    // Large buffers (the copy beneath a transition, a picture) get pages of their own and
    // give them back when freed. Left to itself the allocator raises this bound to the
    // largest buffer freed so far, and the next copy of that size then stays resident in
    // the heap after its transition.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The arguments are read before anything else: help, the version and a mistake need
    // no display and open no window.
    const std::vector<std::string> args(argv + 1, argv + argc);
    zp::qt::ParsedCommandLine parsed = zp::qt::parseCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (parsed.outcome != zp::qt::ParsedCommandLine::Outcome::Run) {
        const bool failed = parsed.outcome == zp::qt::ParsedCommandLine::Outcome::FailAndExit;
        std::fputs(parsed.text.c_str(), failed ? stderr : stdout);
        return failed ? 2 : 0;
    }
    if (!zp::qt::displayAvailable()) {
        const bool dialog = !parsed.commandLine.argumentText.empty();
        std::fputs(dialog ? "z_palto: no display to show the settings dialog on (DISPLAY and WAYLAND_DISPLAY are unset)\n"
                          : "z_palto: no display to show the saver on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
                   stderr);
        return 1;
    }

    // The saver needs what only X offers a client: a window above all others, the keyboard
    // and pointer grabbed. Under Wayland that is XWayland's to give.
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    qInstallMessageHandler(holdStartupMessages);
    // Every argument has been read above; Qt's own (-display, -platform, ...) are not taken.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    qInstallMessageHandler(nullptr);
    for (const std::string& m : heldMessages) std::fprintf(stderr, "%s\n", m.c_str());
    heldMessages.clear();

    QApplication::setApplicationName(QStringLiteral("z_palto"));
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef ZP_HAVE_ICON
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/z_palto/Z_Palto.png")));
#endif
    zp::qt::QtPlatform platform(std::move(parsed.commandLine));
    const int status = platform.run();
    // The windows are gone from the screen and the pointer is back, so the process ends as
    // it stands: without waiting for a picture still loading (a hung file, a slow decoder),
    // and without taking the toolkit apart, which would read the whole font configuration
    // only to free it. The X server closes what the connection leaves open.
    zp::trace("exit", status);
    std::fflush(nullptr);
    ::_exit(status);
}
