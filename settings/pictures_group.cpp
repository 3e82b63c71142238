#include "settings/pictures_group.h"

#include "ui/files.h"

namespace zp {

namespace {

// Every screen shows its own cycle unless the user said otherwise: with a folder of their
// own, yes; with the bundled pictures, only the primary screen shows them.
bool eachScreen(const FurtherSettings& s) {
    if (s.screens == ScreensChoice::Default) return !s.pictures.empty();
    return s.screens == ScreensChoice::Each;
}

}  // namespace

std::string PicturesCaption(const std::string& pictures) {
    if (pictures.empty()) return "付属の画像";
    if (pictures == kXScreenSaverPictures) return "XScreenSaver の画像フォルダ";
    return pictures;
}

void ShowPicturesGroup(Program& p) {
    auto& Form2 = form2(p);
    Form2.txt_Pictures.SetText(PicturesCaption(Form2.Chosen.pictures));
    Form2.chk_CellsWhole.SetValue(Form2.Chosen.cellsWhole);
    Form2.chk_FitBundled.SetValue(Form2.Chosen.fitToScreen);
    Form2.chk_EachScreen.SetValue(eachScreen(Form2.Chosen));
}

void cmd_Browse_Click(Program& p) {
    auto& Form2 = form2(p);
    // The picker opens at the folder chosen so far, where there is one to open.
    const std::string& now = Form2.Chosen.pictures;
    const std::string start = isAbsolutePath(now) && kindOfPath(now) == PathKind::Folder ? now : "";
    const auto folder = p.BrowseForFolder("画像のフォルダを選択", start);
    if (!folder || folder->empty()) return;
    Form2.Chosen.pictures = *folder;
    ShowPicturesGroup(p);
}

void cmd_Bundled_Click(Program& p) {
    form2(p).Chosen.pictures.clear();
    ShowPicturesGroup(p);
}

void chk_CellsWhole_Click(Program& p) {
    auto& Form2 = form2(p);
    Form2.Chosen.cellsWhole = Form2.chk_CellsWhole.Value();
}

void chk_FitBundled_Click(Program& p) {
    auto& Form2 = form2(p);
    Form2.Chosen.fitToScreen = Form2.chk_FitBundled.Value();
}

void chk_EachScreen_Click(Program& p) {
    auto& Form2 = form2(p);
    // A check that says what the default says for these pictures leaves the default, so
    // the file keeps no line for it.
    const bool each = Form2.chk_EachScreen.Value();
    FurtherSettings asDefault = Form2.Chosen;
    asDefault.screens = ScreensChoice::Default;
    Form2.Chosen.screens = each == eachScreen(asDefault) ? ScreensChoice::Default
                           : each                         ? ScreensChoice::Each
                                                          : ScreensChoice::Primary;
}

}  // namespace zp
