#include "settings/form2.h"

namespace zp {

// The settings dialog as designed, in twips. The ids follow the order listed here.
const DialogDescription& Form2_Description() {
    static const DialogDescription d = [] {
        DialogDescription f;
        f.name = "Form2";
        f.title = "MIRAVEX ﾎﾟﾙｶﾞ  設定";
        f.clientLeft = 5070;
        f.clientTop = 3150;
        f.clientWidth = 5070;
        f.clientHeight = 2550;
        f.backColor = 0xFFFFFF;
        f.fixedBorder = true;
        f.font = {"ＭＳ ゴシック", 13.5, 400, 128};
        using K = ControlKind;
        const uint32_t white = 0xFFFFFF;
        f.controls = {
            {0, "cmd_OK", -1, K::PushButton, "OK", 3525, 360, 1440, 500, -1, 0, kSysWindowText, kSysWindowBackground},
            {1, "cmd_Cancel", -1, K::PushButton, "Cancel", 3510, 1095, 1440, 500, -1, 1, kSysWindowText, kSysWindowBackground},
            {2, "Frame1", -1, K::Frame, "速さ", 345, 165, 2445, 2145, -1, 2, kSysWindowText, white},
            {3, "opt_Speed", 0, K::OptionButton, "遅い", 255, 480, 1890, 300, 2, 3, 0x000000, white},
            {4, "opt_Speed", 1, K::OptionButton, "普通", 255, 1005, 1785, 285, 2, 4, kSysWindowText, white},
            {5, "opt_Speed", 2, K::OptionButton, "早い", 255, 1505, 1695, 300, 2, 5, kSysWindowText, white},
        };
        return f;
    }();
    return d;
}

}  // namespace zp
