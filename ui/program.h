#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/settings_source.h"

namespace zp {

// The system's separator between a directory and a name in a path.
extern const char PathSeparator[];

struct AppObject {
    std::string Path;     // the program's directory, without a trailing separator
    std::string Command;  // the argument text
    zp::SettingsSource SettingsSource;  // where this copy's settings may live
    SettingsFile Settings;          // the file the program chose from SettingsSource
    std::string SpeedForThisRun;    // a speed code that overrides the file ("" for none)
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
    zp::Form1 Form1;
    zp::Form2 Form2;
    AppObject App;
    ScreenObject Screen;
    PointerObject Pointer;

    virtual int16_t GetModuleHandle(std::string_view moduleName) = 0;
    virtual int16_t GetModuleUsage(int16_t module) = 0;
    virtual int16_t ShowCursor(int16_t bShow) = 0;
    // Loads a picture file; 0 and 4 ask for a full-colour picture in memory. Returns the
    // handle of the picture, or of the empty picture when the file cannot be used.
    virtual int16_t imkLoad(const std::string& path, int16_t, int16_t) = 0;

    virtual void LoadForm2() = 0;
    virtual void UnloadForm1() = 0;
    virtual void MsgBox(std::string_view prompt, std::string_view title) = 0;
    // Ends the program; a status other than 0 tells whoever started it that it failed.
    virtual void End(int exitStatus) = 0;
    void End() { End(0); }

protected:
    ~Program() = default;
};

// A click on a dialog control, by the control's name; the index is the element of a control
// array (-1 for a plain control).
struct ControlClick {
    std::string_view control;
    void (*handler)(Program&, int16_t Index) = nullptr;
};

// The program's handlers, by window event, and what the forms layer needs to know of the
// program by name. A null entry is an event without a handler.
struct EventTable {
    // The program's module, as GetModuleHandle knows it (any case).
    std::string_view ModuleName;
    // The step a tick of Timer1 carries out, for the trace.
    int (*TickStep)(const Program&) = nullptr;

    void (*Form1_Load)(Program&) = nullptr;
    void (*Form1_Unload)(Program&, int16_t& Cancel) = nullptr;
    // The window's size, or the size of a picture the layout uses, has changed.
    void (*Form1_Resize)(Program&) = nullptr;
    void (*Picture1_KeyDown)(Program&, int16_t KeyCode, int16_t Shift) = nullptr;
    void (*Picture1_MouseDown)(Program&, int16_t Button, int16_t Shift, float X, float Y) = nullptr;
    void (*Picture1_MouseMove)(Program&, int16_t Button, int16_t Shift, float X, float Y) = nullptr;
    void (*FXImage_MouseMove)(Program&, int16_t Index, int16_t Button, int16_t Shift, float X, float Y) = nullptr;
    void (*FXImage_Mask_MouseMove)(Program&, int16_t Button, int16_t Shift, float X, float Y) = nullptr;
    void (*Timer1_Timer)(Program&) = nullptr;
    void (*FXImage_TransitionDone)(Program&, int16_t Index) = nullptr;
    void (*FXImage_Mask_TransitionDone)(Program&) = nullptr;
    void (*Form2_Load)(Program&) = nullptr;
    std::vector<ControlClick> Clicks;
    // The saver window as designed: its size and its controls' places and settings.
    void (*Form1_Description)(Form1&) = nullptr;
    const DialogDescription& (*Form2_Description)() = nullptr;
    // Binds the dialog's named controls to the ids of its description.
    void (*Form2_Bind)(Form2&, DialogHost*) = nullptr;
};

}  // namespace zp
