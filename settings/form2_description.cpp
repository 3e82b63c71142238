/*
 * Lays out the settings dialog as data: the window's own properties, then one row for each
 * control. The description is built once and shared. Form2's constructor looks the controls up by
 * the names given here, and ProgramEvents ties handlers to the same names, so a renamed control
 * must change in all three places.
 */
#include "settings/form2.h"

namespace zp {

// The settings dialog as designed, in twips. The ids follow the order listed here. The
// pictures' group sits under the speed's and the buttons, which keep their places; the
// dialog is that much taller.
const DialogDescription& Form2_Description() {
    static const DialogDescription d = [] {
        DialogDescription f;
        f.name = "Form2";
        // Also the title of the message boxes that cmd_OK_Click shows.
        f.title = "MIRAVEX ﾎﾟﾙｶﾞ  設定";
        f.clientLeft = 5070;
        f.clientTop = 3150;
        f.clientWidth = 5070;
        // Frame2 ends at 2475 + 2730 = 5205, which leaves 165 below it, the same margin as above
        // Frame1. A taller group needs this raised too.
        f.clientHeight = 5370;
        f.backColor = 0xFFFFFF;
        f.fixedBorder = true;
        f.font = {"ＭＳ ゴシック", 13.5, 400, 128};
        using K = ControlKind;
        const uint32_t white = 0xFFFFFF;
        // The number after the four measures is the id of the enclosing frame, or -1 for the
        // dialog itself. Positions inside a frame count from that frame: opt_Speed's 255 lies
        // within Frame1, which itself starts at 345.
        f.controls = {
            {0, "cmd_OK", -1, K::PushButton, "OK", 3525, 360, 1440, 500, -1, 0, kSysWindowText, kSysWindowBackground},
            {1, "cmd_Cancel", -1, K::PushButton, "Cancel", 3510, 1095, 1440, 500, -1, 1, kSysWindowText, kSysWindowBackground},
            {2, "Frame1", -1, K::Frame, "速さ", 345, 165, 2445, 2145, -1, 2, kSysWindowText, white},
            {3, "opt_Speed", 0, K::OptionButton, "遅い", 255, 480, 1890, 300, 2, 3, 0x000000, white},
            {4, "opt_Speed", 1, K::OptionButton, "普通", 255, 1005, 1785, 285, 2, 4, kSysWindowText, white},
            {5, "opt_Speed", 2, K::OptionButton, "早い", 255, 1505, 1695, 300, 2, 5, kSysWindowText, white},
            {6, "Frame2", -1, K::Frame, "画像", 345, 2475, 4620, 2730, -1, 6, kSysWindowText, white},
            {7, "txt_Pictures", -1, K::ReadOnlyText, "", 255, 390, 4110, 375, 6, 7, kSysWindowText, kSysWindowBackground},
            {8, "cmd_Browse", -1, K::PushButton, "参照...", 255, 885, 1440, 450, 6, 8, kSysWindowText, kSysWindowBackground},
            {9, "cmd_Bundled", -1, K::PushButton, "付属の画像に戻す", 1845, 885, 2520, 450, 6, 9, kSysWindowText, kSysWindowBackground},
            {10, "chk_CellsWhole", -1, K::CheckBox, "周りの写真を切らずに表示", 255, 1485, 4110, 300, 6, 10, kSysWindowText, white},
            {11, "chk_FitBundled", -1, K::CheckBox, "付属の画像を画面に合わせる", 255, 1875, 4110, 300, 6, 11, kSysWindowText, white},
            {12, "chk_EachScreen", -1, K::CheckBox, "すべての画面に表示", 255, 2265, 4110, 300, 6, 12, kSysWindowText, white},
        };
        return f;
    }();
    return d;
}

}  // namespace zp
