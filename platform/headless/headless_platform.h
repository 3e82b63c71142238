#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ui/platform.h"
#include "ui/session.h"

namespace zp {

// A platform that runs on a virtual clock: nothing waits, time moves only when the test or
// tool says so, input is scripted, frames stay in memory and dialogs and message boxes
// are recorded. Whole cycles of saver time run in milliseconds.
class HeadlessPlatform final : public Platform {
public:
    struct Options {
        std::string programDirectory = ".";
        std::string argumentText;
        int screenWidth = 800, screenHeight = 600;
        float twipsPerPixel = 15;
        int runningCopies = 1;  // copies of the program counted as running, this one included
        int frameInterval = 0;  // ms between frames in a transition; 0: only at events
        bool loadInBackground = false;  // pictures load on a thread of their own, as on Qt
        // Called before each decode (the first is 0), on the thread that decodes: a test may
        // hold a picture there, as a slow disk would.
        std::function<void(size_t)> beforeDecode;
        // Where the settings come from: a portable copy's file in programDirectory by default.
        bool installed = false;
        std::string userSettingsDirectory;
        std::string settingsFile;
        std::string machineDefault;  // an installed copy's default for the whole machine
        bool programDirectoryWritable = true;
        SettingsPolicy policy;       // what an administrator locked
        std::string speedForThisRun;
        std::string picturesForThisRun;
        double displayScale = 1;  // below 1: the saver window is a preview, smaller than the screen
        // Monitors besides the primary one, each with an id of its own (not 0).
        struct Monitor {
            int id = 1;
            int width = 800, height = 600;
            float twipsPerPixel = 15;
        };
        std::vector<Monitor> otherScreens;
        std::string screensForThisRun;
        std::shared_ptr<PictureBudget> budget;  // the session's memory budget; null: its own
    };

    // `program` is the program to run: its handlers, by window event (ProgramEvents()).
    HeadlessPlatform(Options options, const EventTable& program);
    // Waits for pictures still loading in the background (a test's convenience; the
    // session itself never waits).
    ~HeadlessPlatform() override;

    // Starts the program: the session is made and its saver window loaded, at time 0.
    Session& start();
    Session& session() { return *session_; }

    // Moves the clock to ms, delivering every wake-up due on the way, each at its time.
    void advanceTo(int64_t ms);
    void advanceBy(int64_t ms) { advanceTo(clock_ + ms); }
    // The screen takes a new size at the current time, as a host window resized by its owner.
    void resizeScreen(int width, int height);
    // A monitor plugged in or taken away at the current time.
    void addScreen(Options::Monitor monitor);
    void removeScreen(int id);
    // Waits until every picture loading in the background has arrived and been taken.
    void waitForPictures();

    // What the program did.
    struct Window { std::string caption; int width = 0, height = 0; bool stayOnTop = false; };
    std::optional<Window> saverWindow;
    std::map<int, Window> screenWindows;   // the other monitors' windows shown, by id
    std::map<int, int64_t> presentsOn;     // frames handed to each of them
    std::vector<int> screensDone;          // the windows no longer given frames, in order
    std::optional<DialogDescription> dialog;
    std::map<int, bool> dialogChecked;
    std::optional<int> dialogFocus;
    std::map<int, std::string> dialogText;
    std::map<int, bool> dialogEnabled;  // as the program last set it
    // The folder picker: where each was opened, and what the user chose in it (nothing, as
    // a cancel, where it is not set); it runs while the picker shows.
    std::vector<std::string> folderPickerStarts;
    std::function<std::optional<std::string>()> folderPicker;
    struct Message { std::string title, text; };
    std::vector<Message> messages;
    // Runs while a message box shows, as its own message loop would deliver reports.
    std::function<void()> whileMessageBoxShows;
    int cursorCount = 0;  // the pointer shows while this is 0 or more
    int cursorCalls = 0;
    bool ended = false;
    int64_t endedAt = -1;
    int exitStatus = -1;  // as the program ended
    int64_t presents = 0;
    std::vector<std::pair<int, int>> decoded;  // sizes of the pictures decoded, in order
    std::vector<bool> decodedInPart;           // for each, whether only a part was written
    int64_t presentsBeforeFirstDecode = -1;    // frames handed over when the first decode began
    bool loadingAtFirstPresent = false;        // a loading thread of this process was at work then
    std::vector<Rect> lastDamage;
    int64_t pendingWake() const { return wake_; }
    size_t decodesBegun = 0;  // guarded by decodedMutex
    std::mutex decodedMutex;  // decodes may come from the loading thread (loadInBackground)

    // Platform
    int64_t now() override { return clock_; }
    void wakeAt(int64_t ms) override { wake_ = ms; }
    int frameInterval() override { return options_.frameInterval; }
    std::string argumentText() override { return options_.argumentText; }
    std::string programDirectory() override { return options_.programDirectory; }
    SettingsSource settingsSource() override {
        return {options_.installed,      options_.programDirectory, options_.userSettingsDirectory,
                options_.programDirectoryWritable, options_.settingsFile, options_.machineDefault, options_.policy};
    }
    std::string speedForThisRun() override { return options_.speedForThisRun; }
    std::string picturesForThisRun() override { return options_.picturesForThisRun; }
    double displayScale() override { return options_.displayScale; }
    int runningCopies() override { return options_.runningCopies; }
    void end(int exitStatus) override;
    ScreenMetrics screen() override;
    int showCursor(bool show) override;
    PictureDecoder pictureDecoder() override;
    bool loadsInBackground() override { return options_.loadInBackground; }
    void picturesArrived() override { arrived_ = true; }
    void showSaverWindow(const std::string& caption, int width, int height, bool stayOnTop) override;
    void saverWindowResized(int width, int height) override;
    void present(const Image& frame, std::span<const Rect> damage) override;
    void showDialog(const DialogDescription& description) override;
    void setDialogFocus(int controlId) override { dialogFocus = controlId; }
    void setDialogChecked(int controlId, bool checked) override { dialogChecked[controlId] = checked; }
    void setDialogText(int controlId, std::string_view text) override { dialogText[controlId] = text; }
    void setDialogEnabled(int controlId, bool enabled) override { dialogEnabled[controlId] = enabled; }
    std::optional<std::string> chooseFolder(std::string_view title, std::string_view start) override;
    void messageBox(std::string_view title, std::string_view text) override;
    std::string screensForThisRun() override { return options_.screensForThisRun; }
    std::vector<int> otherScreens() override;
    ScreenMetrics screenMetrics(int screen) override;
    void showScreenWindow(int screen, const std::string& caption, int width, int height, bool stayOnTop) override;
    void presentOn(int screen, const Image& frame, std::span<const Rect> damage) override;
    void screenWindowDone(int screen) override { screensDone.push_back(screen); }

private:
    void takeArrivedPictures();

    Options options_;
    const EventTable& program_;
    std::atomic<bool> arrived_{false};
    std::unique_ptr<Session> session_;
    int64_t clock_ = 0;
    int64_t wake_ = -1;
};

}  // namespace zp
