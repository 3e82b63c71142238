#include <cmath>
#include <string>
#include <vector>

#include "settings/further_settings.h"
#include "settings/settings_policy.h"
#include "startup/form1_events.h"
#include "ui/pictures/fitted_layout.h"
#include "ui/pictures/picture_choice.h"

namespace zp {

void ChoosePictures(Program& p) {
    auto& Form1 = form1(p);
    const LockedSettings locks = lockedSettings(p.App.SettingsSource.policy);
    const FurtherSettings settings = withLocks(ReadFurtherSettings(p.App.Settings).settings, locks);
    const std::string& choice =
        p.App.PicturesForThisRun.empty() || locks.pictures ? settings.pictures : p.App.PicturesForThisRun;
    Form1.PictureFolder = choice.empty() ? "" : pictureFolderFor(choice);
    Form1.CellsWhole = settings.cellsWhole;
    Form1.FitScreen = settings.fitToScreen;
}

// The centre and its partner shown whole, the cells filled (or whole), the framing picture
// over the block: each slot the bundled picture's, scaled by the screen.
void LoadFittedPictures(Program& p) {
    auto& Form1 = form1(p);
    auto& PicBuf = Form1.PicBuf;
    const int W = static_cast<int>(std::lround(p.Screen.Width / p.Screen.TwipsPerPixelX));
    const int H = static_cast<int>(std::lround(p.Screen.Height / p.Screen.TwipsPerPixelY));
    const FittedSlots fitted = fittedSlots(W, H);
    auto bundled = [&](const std::string& name) { return p.App.Path + PathSeparator + name; };

    // The slots in the order the cycle shows them, so a folder's pictures come in that order.
    const int shownOrder[] = {0, 5, 1, 2, 3, 4};
    std::vector<PictureSlot> slots;
    for (int n : shownOrder) {
        const bool centre = n == 0 || n == 5;
        const SlotFit cellFit = Form1.CellsWhole && !Form1.PictureFolder.empty() ? SlotFit::Whole : SlotFit::Fill;
        slots.push_back({centre ? fitted.centre : fitted.cell, centre ? SlotFit::Whole : cellFit,
                         bundled("Z_Palto" + std::to_string(n) + ".dat")});
    }
    if (!Form1.PictureFolder.empty()) {
        const std::vector<int16_t> handles = p.OpenPictureFolder(Form1.PictureFolder, slots);
        for (size_t k = 0; k < slots.size(); ++k) PicBuf[shownOrder[k]].setImageHandle(handles[k]);
    } else {
        for (size_t k = 0; k < slots.size(); ++k)
            PicBuf[shownOrder[k]].setImageHandle(p.imkLoadFitted(slots[k].fallback, slots[k]));
    }
    PicBuf[6].setImageHandle(p.imkLoad(bundled("Z_Palto6.dat"), 0, 4));  // shown by no step, as ever
    Form1.PicBuf_Mask.setImageHandle(p.imkLoadFitted(bundled("Z_PaltoM.dat"), {fitted.framing, SlotFit::Fill, ""}));
    Form1.Frame = static_cast<int16_t>(fitted.frame);
}

}  // namespace zp
