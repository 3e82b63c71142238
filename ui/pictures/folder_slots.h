#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/picbuf.h"
#include "ui/pictures/picture_folder.h"

namespace zp {

// A slot of the layout that a folder's photographs fill, and the file that stands in for them
// when the folder gives none.
struct PictureSlot {
    SlotSize size;
    SlotFit fit = SlotFit::Whole;
    std::string fallback;
};

// The event thread's side of a picture folder: one handle per slot in the picture store,
// whose picture is this cycle's photograph for the slot. The first cycle is asked for slot by
// slot, so the first slot's photograph is there as soon as it alone is decoded. next() moves
// every slot on to the next cycle (at once, or from the moment it is ready if it is late: a
// slot whose turn has not come yet in this cycle then shows the new picture). The cycle after
// is asked for once the screen has let go of the pictures the slots held before (poll()), so
// that no more than this cycle's and the next's are kept; at the latest at the next next(). A folder that turns
// out unusable before showing anything gives each slot its fallback file, loaded through
// `loadFallback`, with one line on stderr; one that fails later keeps what it shows.
class FolderSlots {
public:
    using LoadFallback = std::function<void(int16_t handle, const PictureSlot& slot)>;
    FolderSlots(ImageStore& store, std::shared_ptr<PictureFolder> folder, std::vector<PictureSlot> slots,
                LoadFallback loadFallback, int holder = 0);

    const std::vector<int16_t>& handles() const { return handles_; }
    void next();
    // Takes what the folder has made ready for these slots (on the event thread, after
    // `changed`); whether a slot's picture changed.
    bool arrived();
    // Asks for the next cycle once the pictures shown before are let go of.
    void poll();
    int holder() const { return holder_; }

private:
    void show(PreparedCycle&& cycle);
    void askForNext();

    ImageStore& store_;
    std::vector<PictureSlot> slots_;
    LoadFallback loadFallback_;
    int holder_;
    std::shared_ptr<PictureFolder> folder_;
    std::vector<int16_t> handles_;
    std::vector<uint32_t> shown_;         // what this cycle's slots hold in the order
    std::optional<PreparedCycle> next_;   // the next cycle, ready
    bool started_ = false;                // the first cycle is in the slots
    size_t firstToCome_ = 0;              // slots of the first cycle still to come
    bool mustAsk_ = false;                // the next cycle is still to be asked for
    std::vector<std::weak_ptr<const Image>> letGo_;  // what the slots held before this cycle
    bool moveOnWhenReady_ = false;        // next() came before the next cycle was ready
    bool fellBack_ = false;
};

}  // namespace zp
