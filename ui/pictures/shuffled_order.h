#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace zp {

// The order in which a folder's pictures are shown: every picture once, shuffled, before any
// shows again; then a new order, whose first pictures are none of the last ones shown.
// Several cycles (one per screen) draw from one order, each as a holder of its own: a
// picture that one holder has is passed over for the others until it is given back, so two
// screens never show the same picture at once. Safe to use from several threads.
class ShuffledOrder {
public:
    // `recentKept`: how many of the last pictures shown a new order keeps away from its start
    // (a cycle's six for each holder is right).
    explicit ShuffledOrder(uint64_t seed, uint32_t recentKept = 6);

    // The pictures are now 0 .. count - 1; those added join what is left of this round, each
    // at a random place, so they show before the round ends.
    void grow(uint32_t count);
    // A picture that is no longer to be shown (it failed to decode, or left the folder).
    void drop(uint32_t item);
    // The next picture for `holder`, which now has it; nothing when every picture is dropped
    // or held by another holder, or when the round is over and `newRound` is false (while
    // pictures are still being found, a round that ran out waits for them).
    std::optional<uint32_t> draw(int holder = 0, bool newRound = true);
    // `holder` is done with these pictures (its cycle has moved on).
    void giveBack(int holder, const std::vector<uint32_t>& items);
    void setRecentKept(uint32_t n);

    uint32_t size() const;
    uint32_t usable() const;  // not dropped

private:
    void newRound();
    bool heldByOther(uint32_t item, int holder) const;

    mutable std::mutex mutex_;
    std::mt19937_64 random_;
    uint32_t recentKept_;
    uint32_t count_ = 0, dropped_ = 0;
    std::vector<uint32_t> remaining_;  // this round's pictures still to come, drawn from the back
    std::vector<bool> isDropped_;
    std::vector<int> holders_;         // per picture: the holder that has it, -1 for none
    std::deque<uint32_t> recent_;      // the last pictures drawn, newest at the back
};

}  // namespace zp
