#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"
#include "ui/pictures/folder_slots.h"
#include "ui/settings_source.h"
#include "ui/window.h"

namespace zp {

// The system's separator between a directory and a name in a path.
extern const char PathSeparator[];

struct AppObject {
    std::string Path;     // the program's directory, without a trailing separator
    std::string Command;  // the argument text
    zp::SettingsSource SettingsSource;  // where this copy's settings may live
    SettingsFile Settings;          // the file the program chose from SettingsSource
    std::string SpeedForThisRun;    // a speed code that overrides the file ("" for none)
    std::string PicturesForThisRun;  // a picture folder, or "xscreensaver", that overrides the file ("" for none)
    std::string ScreensForThisRun;  // "primary", "each" or "each-in-step" overriding the file ("" for none)
};

// Where the pointer is, in the saver window's client pixels, exactly as the window system
// reported it: set before each mouse-move report is delivered, whichever surface gets it.
struct PointerObject {
    float X = 0, Y = 0;
};

struct ScreenObject {
    float Width = 0, Height = 0;  // twips
    float TwipsPerPixelX = 15, TwipsPerPixelY = 15;
};

// Everything the program's handlers reach: the two windows, and the system's objects and
// calls. The session implements the calls on top of a platform.
class Program {
public:
    AppObject App;
    ScreenObject Screen;
    PointerObject Pointer;

    // The saver window and the dialog, each as the program's own type made them (see
    // EventTable); the dialog exists from its first load on.
    virtual Window& saverWindow() = 0;
    virtual const Window& saverWindow() const = 0;
    virtual Dialog& dialog() = 0;
    virtual const Dialog& dialog() const = 0;

    virtual int16_t GetModuleHandle(std::string_view moduleName) = 0;
    virtual int16_t GetModuleUsage(int16_t module) = 0;
    virtual int16_t ShowCursor(int16_t bShow) = 0;
    // Loads a picture file; 0 and 4 ask for a full-colour picture in memory. Returns the
    // handle of the picture, or of the empty picture when the file cannot be used.
    virtual int16_t imkLoad(const std::string& path, int16_t, int16_t) = 0;
    // The same, the picture fitted to a slot of the layout (see ui/pictures/fitted_layout.h).
    virtual int16_t imkLoadFitted(const std::string& path, const PictureSlot& slot) = 0;
    // The photographs of a folder fill the slots (see FolderSlots): one handle per slot, each
    // holding this cycle's photograph for it; NextPictures moves them on to the next cycle's.
    virtual std::vector<int16_t> OpenPictureFolder(const std::string& folder, const std::vector<PictureSlot>& slots) = 0;
    virtual void NextPictures() = 0;

    virtual void LoadDialog() = 0;
    virtual void UnloadSaverWindow() = 0;
    virtual void MsgBox(std::string_view prompt, std::string_view title) = 0;
    // The system's folder picker: the folder chosen, or nothing when it was cancelled.
    virtual std::optional<std::string> BrowseForFolder(std::string_view title, std::string_view start) = 0;
    // Ends the program; a status other than 0 tells whoever started it that it failed.
    virtual void End(int exitStatus) = 0;
    void End() { End(0); }

protected:
    ~Program() = default;
};

enum class EventKind { Load, Unload, Resize, KeyDown, MouseDown, MouseMove, Timer, TransitionDone, Click };

// What an event carries; each kind fills what it has. Buttons and shift as the handlers
// take them: 1 left, 2 right, 4 middle; 1 shift, 2 ctrl, 4 alt. X and Y count in the
// pixels of the surface that reports them.
struct EventArgs {
    int16_t Index = -1;  // element of the control array that raised it, -1 for a plain control
    int16_t KeyCode = 0, Button = 0, Shift = 0;
    float X = 0, Y = 0;
    int16_t Cancel = 0;  // set by an Unload handler to keep the window
};

// A handler of the program's: an event of a window or a control, by the name the
// description gives it (every element of a control array shares its name).
struct EventHandler {
    std::string_view control;
    EventKind kind = EventKind::Load;
    void (*run)(Program&, EventArgs&) = nullptr;
};

// What the forms layer is given of the program: its handlers, the two windows'
// descriptions and the program's own types made from them.
struct EventTable {
    // The program's module, as GetModuleHandle knows it (any case).
    std::string_view ModuleName;
    // The step a tick carries out, for the trace.
    int (*TickStep)(const Program&) = nullptr;
    // The shortest time between two pictures of the cycle: the cycles of several screens
    // start that long over the number of screens apart, so their transitions come one at
    // a time.
    int32_t (*PictureInterval)(const Program&) = nullptr;
    // Every tick of a cycle comes a whole number of these after its first one: a cycle
    // that starts while others run has its ticks put between theirs.
    int32_t (*TickGrid)(const Program&) = nullptr;
    std::vector<EventHandler> Handlers;

    // The saver window as designed, and the program's window made from it (its controls
    // bound by name, its variables); a plain Window where it is null.
    const WindowDescription& (*DescribeSaverWindow)() = nullptr;
    std::unique_ptr<Window> (*MakeSaverWindow)(const WindowDescription&) = nullptr;
    // The same for the dialog, made each time it is loaded.
    const DialogDescription& (*DescribeDialog)() = nullptr;
    std::unique_ptr<Dialog> (*MakeDialog)(const DialogDescription&, DialogHost*) = nullptr;

    // The handler of an event of the window or control of that name; null for none.
    const EventHandler* find(std::string_view control, EventKind kind) const {
        for (const EventHandler& h : Handlers)
            if (h.kind == kind && h.control == control && h.run) return &h;
        return nullptr;
    }
};

}  // namespace zp
