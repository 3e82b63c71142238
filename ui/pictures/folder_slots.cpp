/*
 * Keeps a row of image handles filled from a picture folder, one cycle at a time. The constructor
 * requests the first cycle in parts and arrived() puts each part in its slot; after that whole
 * cycles are requested, wait in next_, and are handed by next() to show(). The flag mustAsk_ links
 * show(), poll() and next(), so that a cycle shown leads to one request for the following one.
 */
#include "ui/pictures/folder_slots.h"

#include <cstdio>

#include "ui/trace.h"

namespace zp {

FolderSlots::FolderSlots(ImageStore& store, std::shared_ptr<PictureFolder> folder, std::vector<PictureSlot> slots,
                         LoadFallback loadFallback, int holder)
    : store_(store), slots_(std::move(slots)), loadFallback_(std::move(loadFallback)), holder_(holder),
      folder_(std::move(folder)) {
    for (size_t i = 0; i < slots_.size(); ++i) handles_.push_back(store_.reserve());
    firstToCome_ = slots_.size();
    for (size_t i = 0; i < slots_.size(); ++i) folder_->prepare(holder_, {{slots_[i].size, slots_[i].fit}}, i);
}

void FolderSlots::askForNext() {
    std::vector<SlotRequest> requests;
    for (const PictureSlot& s : slots_) requests.push_back({s.size, s.fit});
    folder_->prepare(holder_, std::move(requests));
}

// A slot the cycle got no picture for keeps the one it has.
void FolderSlots::show(PreparedCycle&& cycle) {
    trace("cycle", holder_, static_cast<int64_t>(cycle.items.size()));
    letGo_.clear();
    for (size_t i = 0; i < handles_.size(); ++i) {
        // Weak pointers, so that watching the old pictures does not keep them alive; they must be
        // taken before put() replaces them.
        if (store_.get(handles_[i])->width > 0) letGo_.push_back(store_.get(handles_[i]));
        if (i < cycle.pictures.size() && cycle.pictures[i]) store_.put(handles_[i], std::move(cycle.pictures[i]));
    }
    folder_->giveBack(holder_, shown_);
    shown_ = std::move(cycle.items);
    mustAsk_ = true;
    poll();
}

void FolderSlots::poll() {
    if (!mustAsk_) return;
    for (const auto& old : letGo_)
        if (!old.expired()) return;
    mustAsk_ = false;
    askForNext();
}

void FolderSlots::next() {
    if (!started_) return;
    if (next_) {
        show(std::move(*next_));
        // A moved-from optional still counts as set; without the reset the following next() would
        // show an emptied cycle.
        next_.reset();
    } else {
        if (mustAsk_) {  // the screen still holds what it showed: ask now all the same
            mustAsk_ = false;
            askForNext();
        }
        // Several calls before the cycle comes still make a single move.
        moveOnWhenReady_ = true;
    }
}

bool FolderSlots::arrived() {
    bool filled = false;
    for (PreparedCycle& cycle : folder_->takePrepared(holder_)) {
        // Read before the branches below change either flag. A cycle only stored in next_ alters
        // no slot.
        filled |= !started_ || moveOnWhenReady_;
        if (!started_) {
            // A part of the first cycle: its slots take it at once.
            if (firstToCome_ == slots_.size()) trace("cycle", holder_, static_cast<int64_t>(cycle.items.size()));
            // A part holds one picture: for the request made with i = 2, firstSlot is 2, k is 0
            // and handle 2 is filled.
            for (size_t k = 0; k < cycle.pictures.size(); ++k)
                if (cycle.pictures[k] && cycle.firstSlot + k < handles_.size())
                    store_.put(handles_[cycle.firstSlot + k], std::move(cycle.pictures[k]));
            shown_.insert(shown_.end(), cycle.items.begin(), cycle.items.end());
            if (--firstToCome_ == 0) {
                started_ = true;
                askForNext();
            }
        } else if (moveOnWhenReady_) {
            show(std::move(cycle));
            moveOnWhenReady_ = false;
        } else {
            trace("prepared", holder_, static_cast<int64_t>(cycle.items.size()));
            next_ = std::move(cycle);
        }
    }
    // arrived() can run again while the folder stays unusable; fellBack_ keeps the fallback files
    // from being loaded twice.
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
