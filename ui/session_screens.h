#pragma once
#include "ui/session.h"

namespace zp {

// Another monitor's cycle, as its handlers see the system: the session's calls, but for
// the pointer's display count, which counts per screen (Session::showCursorFor), the
// pictures, which the cycles share, and the single-copy test, which this copy has passed.
// The settings dialog belongs to the primary monitor's window alone.
class Session::OtherScreen final : public Program {
public:
    OtherScreen(Session& session, int screen) : session_(session) {
        cycle.program = this;
        cycle.screen = screen;
        App = session.App;
    }
    ScreenCycle cycle;

    Window& saverWindow() override { return *cycle.window; }
    const Window& saverWindow() const override { return *cycle.window; }
    Dialog& dialog() override { return session_.dialog(); }
    const Dialog& dialog() const override { return session_.dialog(); }
    int16_t GetModuleHandle(std::string_view moduleName) override { return session_.GetModuleHandle(moduleName); }
    int16_t GetModuleUsage(int16_t module) override { return module ? 1 : 0; }
    int16_t ShowCursor(int16_t bShow) override { return session_.showCursorFor(cycle, bShow != 0); }
    int16_t imkLoad(const std::string& path, int16_t, int16_t) override { return session_.sharedLoad(path); }
    int16_t imkLoadFitted(const std::string& path, const PictureSlot& slot) override {
        return session_.imkLoadFitted(path, slot);
    }
    std::vector<int16_t> OpenPictureFolder(const std::string& folder, const std::vector<PictureSlot>& slots) override {
        return session_.openFolderFor(cycle.screen + 1, folder, slots);
    }
    void NextPictures() override { session_.nextPicturesFor(cycle.screen + 1); }
    void LoadDialog() override {}
    void UnloadSaverWindow() override { session_.unload(cycle); }
    void MsgBox(std::string_view prompt, std::string_view title) override { session_.MsgBox(prompt, title); }
    std::optional<std::string> BrowseForFolder(std::string_view title, std::string_view start) override {
        return session_.BrowseForFolder(title, start);
    }
    void End(int exitStatus) override { session_.End(exitStatus); }

private:
    Session& session_;
};

}  // namespace zp
