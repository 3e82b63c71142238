#pragma once
#include <deque>
#include <map>
#include <string>
#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "ui/compositor.h"
#include "ui/dialog_keyboard.h"
#include "ui/image_loader.h"
#include "ui/picbuf.h"
#include "ui/platform.h"
#include "ui/picture_scaler.h"
#include "ui/program.h"
#include "ui/reveal_cache.h"
#include "ui/screen_cycle.h"
#include "ui/window.h"

namespace zp {

// The forms layer at run time: it makes the two windows from the program's descriptions,
// owns them and delivers every event to the program's handlers, one at a time, each
// running to its end. A platform creates one
// session, calls start(), and then feeds it wake-ups, input and dialog notifications.
// A report that comes while an event is being handled (from a message box's own message
// loop, or a focus change the session itself made) waits its turn and is handled once
// that event is done, so no back end needs a guard of its own.
class Session final : public Program, private EventClock, private DialogHost {
public:
    Session(Platform& platform, const EventTable& events);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ~Session();
    // The memory budget this session's pictures, frame, maps and copies take from; by
    // default one of its own. Several sessions of one process may share one. Before start().
    void shareBudget(std::shared_ptr<PictureBudget> budget) { if (budget) budget_ = std::move(budget); }
    void start();
    void wake();  // the time asked for with Platform::wakeAt has come
    // Pictures loading in the background have arrived (Platform::picturesArrived).
    void takePictures();
    bool picturesLoading() const;
    // The screen (or the host window drawn into) changed size: the metrics are read again,
    // the controls laid out for the new size and the whole frame drawn again.
    void screenResized();

    // Several monitors, each with a cycle of its own (see Platform::otherScreens): one
    // that comes is covered at once and starts its cycle, one that goes ends its own; the
    // others go on untouched. A cycle whose monitor changed size is laid out again.
    void screenAdded(int screen);
    void screenRemoved(int screen);
    void screenResized(int screen);
    // The ids of the monitors with a cycle, the primary one first (while it has one).
    std::vector<int> cycleScreens() const;
    // The frame of a monitor's cycle; null for one without.
    const Image* frameOn(int screen) const;
    // That cycle's program, to reach its window and variables (form1(*p)).
    Program* programOn(int screen);

    // Raw input on the saver window, in its client pixels. Buttons and shift as the
    // handlers take them: 1 left, 2 right, 4 middle; 1 shift, 2 ctrl, 4 alt.
    void mouseMove(float x, float y, int16_t button = 0, int16_t shift = 0);
    void mouseDown(float x, float y, int16_t button = 1, int16_t shift = 0);
    void keyDown(int16_t keyCode, int16_t shift = 0);
    void windowClosing();  // the window system closes the saver window

    // The same on another monitor's window, in its own client pixels: the session's one
    // exit rule holds over all of them.
    struct On { int screen = 0; };
    void mouseMove(On on, float x, float y, int16_t button = 0, int16_t shift = 0);
    void mouseDown(On on, float x, float y, int16_t button = 1, int16_t shift = 0);
    void keyDown(On on, int16_t keyCode, int16_t shift = 0);

    // The dialog's native widgets, and the keys pressed in it (see DialogKeyboard).
    void dialogFocused(int id);
    void dialogClicked(int id);
    void dialogKey(DialogKey key);
    void dialogClosing();  // its close box

    // The system ends the program (a termination signal, the host window gone): the saver
    // window closes as the window system would close it, so its unload clean-up runs, and
    // the program ends whatever that clean-up says. While an event is being handled, the
    // program only ends.
    void terminate();

    bool ended() const { return ended_; }
    bool saverShown() const { return primary_.shown; }
    bool dialogShown() const { return dialogShown_; }
    const Image& frame() const { return primary_.compositor.frame(); }
    const RevealCache& reveals() const { return reveals_; }
    int64_t framesPresented() const { return framesPresented_; }
    std::optional<int> focusedControl() const { return focused_; }
    bool transitionRunning() const;

private:
    // Program
    Window& saverWindow() override { return *primary_.window; }
    const Window& saverWindow() const override { return *primary_.window; }
    Dialog& dialog() override { return *dialog_; }
    const Dialog& dialog() const override { return *dialog_; }
    int16_t GetModuleHandle(std::string_view moduleName) override;
    int16_t GetModuleUsage(int16_t module) override;
    int16_t ShowCursor(int16_t bShow) override;
    int16_t imkLoad(const std::string& path, int16_t, int16_t) override;
    int16_t imkLoadFitted(const std::string& path, const PictureSlot& slot) override;
    std::vector<int16_t> OpenPictureFolder(const std::string& folder, const std::vector<PictureSlot>& slots) override;
    void NextPictures() override;
    void LoadDialog() override;
    void UnloadSaverWindow() override;
    void MsgBox(std::string_view prompt, std::string_view title) override;
    std::optional<std::string> BrowseForFolder(std::string_view title, std::string_view start) override;
    void End(int exitStatus) override;

    // EventClock
    int64_t eventTime() const override { return eventTime_; }
    int64_t currentTime() const override { return platform_.now(); }

    // DialogHost
    void showDialog() override;
    void focusControl(int id) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    void setControlText(int id, std::string_view text) override;
    void setControlEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    bool isDialogControl(int id) const { return id >= 0 && id < static_cast<int>(checked_.size()); }

    // One event at a time: a turn is taken for each report from the platform; one that
    // comes while another is being handled waits in waiting_.
    class Turn {
    public:
        Turn(Session& session, std::function<void()> report);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        explicit operator bool() const { return mine_; }

    private:
        Session& session_;
        bool mine_ = false;
    };
    void finish(int exitStatus);

    using Hit = ScreenHit;
    class OtherScreen;
    friend class OtherScreen;

    // The program's handler for an event of the window or a control of that name, if any.
    void raise(std::string_view control, EventKind kind, EventArgs&& args) { raise(*this, control, kind, args); }
    void raise(std::string_view control, EventKind kind, EventArgs& args) { raise(*this, control, kind, args); }
    void raise(Program& p, std::string_view control, EventKind kind, EventArgs&& args) { raise(p, control, kind, args); }
    void raise(Program& p, std::string_view control, EventKind kind, EventArgs& args);
    void raiseWindow(ScreenCycle& c, EventKind kind) { raise(*c.program, c.window->name(), kind, EventArgs{}); }
    // Who an event of input goes to, by name and element: the control hit, or with none
    // the picture surface beneath the controls, which also has the keys (the window itself
    // when it has none).
    struct Target {
        std::string_view name;
        int16_t index = -1;
    };
    Target targetOf(const ScreenCycle& c, const NamedControl<FXImageControl>* hit) const;

    bool makeFrame(ScreenCycle& c, int width, int height);
    void prepareReveals(const std::vector<int16_t>& arrived);
    // The maps for the picture of `handle`, `width` x `height` of which `part` is kept (from
    // its header, while its pixels are still to come).
    void prepareReveals(int16_t handle, int width, int height, const Rect& part);
    // Only what can be seen (ui/session_visible.cpp). Where a picture came from, so that it
    // can be read again when a new layout shows more of it than was kept.
    struct LoadedFrom {
        std::string path;
        std::function<Picture(const Picture&)> finish;
    };
    // The part of the picture of `handle` that the controls showing it can show, over
    // every screen's cycle (empty: none shows it); nothing when that is not known yet.
    std::optional<Rect> neededPart(int16_t handle, int width, int height);
    // Each picture still to come whose size its header gave is told the part it is to keep,
    // once the pictures that place controls have their sizes (the whole, where that part
    // cannot be known).
    void tellParts();
    // Each picture cut to what can be seen, or read again where more can now be seen; the
    // handles of those cut.
    std::vector<int16_t> keepOnlyVisible();
    void reloadPicture(int16_t handle, const LoadedFrom& from, const Rect& need);
    // A handle's picture replaced by the same picture with another part kept: the controls
    // showing the old one take the new one.
    void replaceKept(int16_t handle, Picture now);
    void readSizesOnly();
    void buildWindow(ScreenCycle& c);
    void readScreenMetrics(ScreenCycle& c);
    std::pair<int, int> saverWindowSize(const ScreenCycle& c) const;
    Hit hitTest(const ScreenCycle& c, float x, float y) const;
    void reportMove(ScreenCycle& c, const Hit& hit, int16_t button, int16_t shift);
    void checkSurfaceUnderPointer(ScreenCycle& c);
    void move(ScreenCycle& c, float x, float y, int16_t button, int16_t shift);
    void press(ScreenCycle& c, float x, float y, int16_t button, int16_t shift);
    void key(ScreenCycle& c, int16_t keyCode, int16_t shift);

    // Every cycle, the primary one first; the one on a monitor, if any.
    std::vector<ScreenCycle*> cycles();
    ScreenCycle* cycleOn(int screen);
    void startOtherScreens();
    bool layOutAgain();  // the primary window, for the metrics the platform gives now
    bool startCycle(ScreenCycle& c);
    std::vector<ScreenCycle*> runningBeside(const ScreenCycle& c);
    void placeLateCycle(ScreenCycle& c);
    void joinCycles(int64_t at);
    void nothingToJoin();
    void laidOutAgain(ScreenCycle& c);
    int16_t showCursorFor(ScreenCycle& c, bool show);
    std::optional<int> jointCursorCount();
    void followCursor(std::optional<int> before, int& result);
    int16_t sharedLoad(const std::string& path);
    // A handle for a file's picture, made by `finish` from the decoded one (as it is: null).
    // With `part`, only the part of it that can be seen is decoded (PictureLoader::loadPart).
    int16_t loadInto(int16_t handle, const std::string& path, std::function<Picture(const Picture&)> finish,
                     bool part = false);
    // The slots of one cycle (a holder in the folder's shared order: 0 the primary screen's).
    std::vector<int16_t> openFolderFor(int holder, const std::string& folder, const std::vector<PictureSlot>& slots);
    void nextPicturesFor(int holder);
    void unload(ScreenCycle& c);

    void deliverDue(int64_t now);
    void render(int64_t t);
    void render(ScreenCycle& c, int64_t t);
    void showArrived(ScreenCycle& c);
    void hurryAwaited(ScreenCycle& c);
    bool frameDue(ScreenCycle& c);
    std::vector<Rect> compose(ScreenCycle& c, int64_t t);
    void presentFrame(ScreenCycle& c, const std::vector<Rect>& rects, int64_t t);
    void schedule(int64_t now);
    void afterEvent();

    void click(int id);
    void runClick(const ControlDescription& c);
    void selectOnFocus(int id);
    void select(int id);

    Platform& platform_;
    EventTable events_;
    ImageStore images_;
    std::shared_ptr<PictureBudget> budget_ = std::make_shared<PictureBudget>();
    std::unique_ptr<PictureLoader> loader_;  // for those loaded in the background
    // A picture folder's photographs, when one is shown: one folder and its order for all
    // the cycles, and each cycle's slots.
    std::shared_ptr<PictureFolder> pictureFolder_;
    std::vector<std::unique_ptr<FolderSlots>> folderSlots_;
    bool holdLoads_ = false;                 // while the saver window is being loaded and shown
    ScreenCycle primary_;
    std::vector<std::unique_ptr<OtherScreen>> others_;  // the other monitors' cycles
    std::map<std::string, int16_t> loadedFor_;          // pictures the other cycles share, by path
    std::map<int16_t, LoadedFrom> loadedFrom_;          // the files of the pictures imkLoad made
    std::set<int16_t> reloading_;                       // those being read again
    std::set<int16_t> partAsked_;                       // sizes given, parts not yet told
    std::unique_ptr<Dialog> dialog_;
    RevealCache reveals_;                    // shared by every screen's controls
    int64_t eventTime_ = 0;
    int64_t framesPresented_ = 0;

    bool dialogLoaded_ = false, dialogShown_ = false;
    bool ended_ = false;
    bool busy_ = false;
    std::deque<std::function<void()>> waiting_;

    std::optional<int> focused_;
    std::vector<bool> checked_, enabled_;
    std::vector<std::optional<std::string>> texts_;  // set by the program, by id
};

}  // namespace zp
