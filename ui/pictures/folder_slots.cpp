#include "ui/pictures/folder_slots.h"

#include <cstdio>

namespace zp {

FolderSlots::FolderSlots(ImageStore& store, std::shared_ptr<PictureFolder> folder, std::vector<PictureSlot> slots,
                         LoadFallback loadFallback, int holder)
    : store_(store), slots_(std::move(slots)), loadFallback_(std::move(loadFallback)), holder_(holder),
      folder_(std::move(folder)) {
    for (size_t i = 0; i < slots_.size(); ++i) handles_.push_back(store_.reserve());
    askForNext();
}

void FolderSlots::askForNext() {
    std::vector<SlotRequest> requests;
    for (const PictureSlot& s : slots_) requests.push_back({s.size, s.fit});
    folder_->prepare(holder_, std::move(requests));
}

// A slot the cycle got no picture for keeps the one it has.
void FolderSlots::show(PreparedCycle&& cycle) {
    for (size_t i = 0; i < handles_.size() && i < cycle.pictures.size(); ++i)
        if (cycle.pictures[i]) store_.put(handles_[i], std::move(cycle.pictures[i]));
    folder_->giveBack(holder_, shown_);
    shown_ = std::move(cycle.items);
}

void FolderSlots::next() {
    if (!started_) return;
    if (next_) {
        show(std::move(*next_));
        next_.reset();
        askForNext();
    } else {
        moveOnWhenReady_ = true;
    }
}

bool FolderSlots::arrived() {
    bool filled = false;
    for (PreparedCycle& cycle : folder_->takePrepared(holder_)) {
        filled |= !started_ || moveOnWhenReady_;
        if (!started_) {
            show(std::move(cycle));
            started_ = true;
            askForNext();
        } else if (moveOnWhenReady_) {
            show(std::move(cycle));
            moveOnWhenReady_ = false;
            askForNext();
        } else {
            next_ = std::move(cycle);
        }
    }
    if (!started_ && !fellBack_ && folder_->status() == PictureFolder::Status::Unusable) {
        fellBack_ = true;
        std::fprintf(stderr, "z_palto: picture folder %s left out: %s; the saver's own pictures show instead\n",
                     folder_->root().c_str(), folder_->reason().c_str());
        for (size_t i = 0; i < handles_.size(); ++i) loadFallback_(handles_[i], slots_[i]);
        filled = true;
    }
    return filled;
}

}  // namespace zp
