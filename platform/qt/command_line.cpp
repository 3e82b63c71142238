/*
 * Turns the arguments into a ParsedCommandLine: the choices for a run, or a text for the caller to
 * print before it exits. Nothing is printed here and the process is not ended. The words first
 * pass formMistake, then Qt's parser, then a check of each value on its way into CommandLine. The
 * first mistake ends the reading through fail. Help and the version are answered before values are
 * checked, so --help --speed=9 still prints the help.
 */
#include "platform/qt/command_line.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStringList>
#include <cerrno>
#include <cstdlib>

#ifndef ZP_VERSION
#define ZP_VERSION "0"
#endif

namespace zp::qt {

namespace {

// The first mistake in the options' form, in the words GNU programs use, read before Qt's
// parser sees them (its own messages say it differently): an option that does not exist,
// a value missing, a value given to an option that takes none. "" when there is none.
std::string formMistake(const QStringList& args, const QList<QCommandLineOption>& options) {
    // Word 0 is the program's name, which parseCommandLine puts in front because Qt's parser
    // expects it there.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) break;
        // Words without a dash, and a lone "-", are positional: parseCommandLine judges them
        // later.
        if (!a.startsWith(u'-') || a == QLatin1String("-")) continue;
        const qsizetype equals = a.indexOf(u'=');
        const QString written = equals < 0 ? a : a.left(equals);
        // One dash or two give the same name: -speed=2 and --speed=2 are both looked up as
        // "speed", while the message quotes the option as it was typed, without its value.
        const QString name = written.mid(written.startsWith(QLatin1String("--")) ? 2 : 1);
        const QCommandLineOption* found = nullptr;
        for (const QCommandLineOption& o : options)
            if (o.names().contains(name)) found = &o;
        if (!found) return "unknown option '" + written.toStdString() + "'";
        // A value name is what makes an option take a value, for Qt's parser as well as here.
        const bool takesValue = !found->valueName().isEmpty();
        // Only a missing word is caught here. An empty value, as in --speed=, passes and is
        // refused where the value is read.
        if (takesValue && equals < 0 && i + 1 == args.size())
            return "option '" + written.toStdString() + "' requires an argument";
        if (!takesValue && equals >= 0) return "option '" + written.toStdString() + "' doesn't allow an argument";
        // Qt's parser takes the next word the same way, so in --settings --root the file is named
        // "--root" and no option root is seen.
        if (takesValue && equals < 0) ++i;  // the next word is its value, whatever it looks like
    }
    return {};
}

}  // namespace

std::optional<unsigned long> parseWindowId(const std::string& text) {
    // strtoul would take these beginnings: "-1" would wrap round to the largest unsigned long
    // without an error.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
    char* end = nullptr;
    // strtoul leaves errno alone on success, so an older error would otherwise look like an
    // overflow.
    errno = 0;
    // Base 0 lets the prefix decide: "0x1f" and "31" both give 31.
    const unsigned long id = std::strtoul(text.c_str(), &end, 0);
    // The end must be the end of the text, so "12ab", where reading stops at the a, is refused.
    if (errno != 0 || end == text.c_str() || *end != '\0' || id == 0) return std::nullopt;
    return id;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow) {
    // XScreenSaver's hacks take their options with one dash (-root, -window-id), so every
    // option is read as a word, with one dash or two.
    QCommandLineParser parser;
    // Qt's default mode would read -root as the four short options r, o, o and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "A screen saver: pictures with transitions on a black screen, ended by a key, a button or a\n"
        "movement of the mouse. With /c (or -c, /C, -C) it opens its settings dialog instead."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Seconds per picture for this run: 0 slow (20), 1 normal (10), 2 fast (6)."),
                                   QStringLiteral("0|1|2"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Read (and let the dialog write) this settings file."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption pictures(
        QStringLiteral("pictures"),
        QStringLiteral("Show the photographs of this folder and its subfolders for this run; \"xscreensaver\" for\n"
                       "the image folder XScreenSaver's settings name (imageDirectory in ~/.xscreensaver)."),
        QStringLiteral("DIR"));
    // Accepted so that the word is no mistake; nothing below asks for it, as covering the screen
    // needs no setting.
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("Cover the screen (the default)."));
    const QCommandLineOption windowId(QStringLiteral("window-id"),
                                      QStringLiteral("Draw into this X window (as XSCREENSAVER_WINDOW does)."),
                                      QStringLiteral("ID"));
    const QCommandLineOption wayland(QStringLiteral("wayland"),
                                     QStringLiteral("Run on the Wayland compositor, even without WAYLAND_DISPLAY."));
    const QCommandLineOption x11(QStringLiteral("x11"), QStringLiteral("Run on the X display, even under Wayland."));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("On Wayland, play the pictures on this output (others stay black)."),
                                    QStringLiteral("NAME"));
    const QCommandLineOption screens(QStringLiteral("screens"),
                                     QStringLiteral("For this run: the pictures on the primary monitor only, or a cycle of its "
                                                    "own on each monitor, staggered or in step."),
                                     QStringLiteral("primary|each|each-in-step"));
    const QCommandLineOption addToXScreenSaver(QStringLiteral("add-to-xscreensaver"),
                                               QStringLiteral("Add the saver to XScreenSaver's programs in ~/.xscreensaver and exit."));
    QCommandLineOption lowerC(QStringLiteral("c")), upperC(QStringLiteral("C"));  // as /c
    // The list below holds copies, so the flags have to be set before it is built.
    lowerC.setFlags(QCommandLineOption::HiddenFromHelp);
    upperC.setFlags(QCommandLineOption::HiddenFromHelp);
    // Both formMistake and the parser work from this list; an option left out of it is unknown to
    // both.
    const QList<QCommandLineOption> options{help,   version,  speed,   settings,          pictures, root,  windowId,
                                            wayland, x11,     output,  screens, addToXScreenSaver, lowerC, upperC};
    parser.addOptions(options);
    // This only puts /c into the help text. The parser accepts positional words of any kind, and
    // the loop further down refuses the others.
    parser.addPositionalArgument(QStringLiteral("/c"), QStringLiteral("Open the settings dialog."), QStringLiteral("[/c]"));

    // Without an application object (none exists yet) the parser names no program.
    auto usage = [&] {
        return parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("z_palto")).toStdString();
    };
    ParsedCommandLine out;
    // Fields filled before the mistake stay in the returned copy, so a caller must look at the
    // outcome before using commandLine.
    auto fail = [&](const QString& what) {
        out.outcome = ParsedCommandLine::Outcome::FailAndExit;
        out.text = "z_palto: " + what.toStdString() + "\nTry 'z_palto --help' for more information.\n";
        return out;
    };

    QStringList list{QStringLiteral("z_palto")};
    for (const std::string& a : args) list << QString::fromLocal8Bit(a.data(), static_cast<qsizetype>(a.size()));
    if (const std::string mistake = formMistake(list, options); !mistake.empty()) return fail(QString::fromStdString(mistake));
    // parse reports a mistake by its result, where process would print it and end the program
    // itself.
    if (!parser.parse(list)) return fail(parser.errorText());

    if (parser.isSet(help)) {
        out.outcome = ParsedCommandLine::Outcome::PrintAndExit;
        out.text = usage();
        return out;
    }
    if (parser.isSet(version)) {
        out.outcome = ParsedCommandLine::Outcome::PrintAndExit;
        out.text = "z_palto " ZP_VERSION "\n"
                   "Copyright 2026 the Z_Palto developers\n"
                   "MIT licence: free to use, change and pass on, with no warranty (see LICENSE).\n";
        return out;
    }

    CommandLine& c = out.commandLine;
    if (parser.isSet(addToXScreenSaver)) {
        // This counts words, not options, so giving the option twice is refused as well.
        if (args.size() > 1) return fail(QStringLiteral("--add-to-xscreensaver takes no other argument"));
        c.addToXScreenSaver = true;
        return out;
    }
    // The dialog's switch, as given: the program itself decides what it means.
    const QStringList positional = parser.positionalArguments();
    int switches = 0;
    for (const QString& p : positional) {
        // Words after "--" arrive here too: "-- --root" is refused, "-- /c" opens the dialog.
        if (p != QLatin1String("/c") && p != QLatin1String("/C")) return fail("unexpected argument '" + p + "'");
        c.argumentText = p.toStdString();
        ++switches;
    }
    // The names come without dashes and once for each time given, so --c also becomes "-c", and
    // "-c -c" counts as two.
    for (const QString& name : parser.optionNames()) {
        if (name != QLatin1String("c") && name != QLatin1String("C")) continue;
        c.argumentText = "-" + name.toStdString();
        ++switches;
    }
    if (switches > 1) return fail(QStringLiteral("the settings dialog is asked for more than once"));

    // An unreadable variable just leaves no host window, while an unreadable --window-id is a
    // mistake. The option is read second and so wins over the variable.
    if (xscreensaverWindow) c.hostWindow = parseWindowId(xscreensaverWindow);
    if (parser.isSet(windowId)) {
        const QString text = parser.value(windowId);
        c.hostWindow = parseWindowId(text.toStdString());
        if (!c.hostWindow) return fail("'" + text + "' is not a window id (a number, decimal or 0x hexadecimal, not 0)");
    }
    if (parser.isSet(speed)) {
        // For an option given more than once, value returns the last: --speed 0 --speed 2 runs at
        // 2.
        const QString text = parser.value(speed);
        if (text != QLatin1String("0") && text != QLatin1String("1") && text != QLatin1String("2"))
            return fail("'" + text + "' is not a speed (0 slow, 1 normal, 2 fast)");
        c.speed = text.toStdString();
    }
    if (parser.isSet(screens)) {
        const QString text = parser.value(screens);
        if (text != QLatin1String("primary") && text != QLatin1String("each") && text != QLatin1String("each-in-step"))
            return fail("'" + text + "' is not a choice of screens (primary, each, each-in-step)");
        c.screens = text.toStdString();
    }
    if (parser.isSet(settings)) {
        const QString text = parser.value(settings);
        // An empty name would mean the usual settings file to the rest of the program, so it is
        // not let through.
        if (text.isEmpty()) return fail(QStringLiteral("--settings needs a file name"));
        c.settingsFile = text.toLocal8Bit().toStdString();
    }
    // Started in /home/user, ../photos becomes /home/photos. The bare word xscreensaver is a
    // keyword and stays as it is; a folder of that name is reached as ./xscreensaver.
    if (parser.isSet(pictures)) {
        const QString text = parser.value(pictures);
        if (text.isEmpty()) return fail(QStringLiteral("--pictures needs a folder"));
        // A folder named relative to where the saver was started.
        c.pictures = text == QLatin1String("xscreensaver") ? text.toStdString()
                                                           : QDir::cleanPath(QDir::current().absoluteFilePath(text)).toLocal8Bit().toStdString();
    }
    // With neither option windowSystem stays empty, which leaves the choice to the caller.
    if (parser.isSet(wayland) && parser.isSet(x11)) return fail(QStringLiteral("--wayland and --x11 exclude each other"));
    if (parser.isSet(wayland)) c.windowSystem = WindowSystem::Wayland;
    if (parser.isSet(x11)) c.windowSystem = WindowSystem::X11;
    if (parser.isSet(output)) {
        c.outputName = parser.value(output).toStdString();
        // Whether an output of this name exists is not checked here.
        if (c.outputName.empty()) return fail(QStringLiteral("--output needs an output's name"));
    }
    return out;
}

}  // namespace zp::qt
