#include "ui/pictures/shuffled_order.h"

#include <algorithm>
#include <unordered_set>

namespace zp {

ShuffledOrder::ShuffledOrder(uint64_t seed, uint32_t recentKept) : random_(seed), recentKept_(recentKept) {}

void ShuffledOrder::setRecentKept(uint32_t n) {
    const std::lock_guard<std::mutex> lock(mutex_);
    recentKept_ = n;
}

uint32_t ShuffledOrder::size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

uint32_t ShuffledOrder::usable() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_ - dropped_;
}

void ShuffledOrder::grow(uint32_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (count <= count_) return;
    isDropped_.resize(count, false);
    holders_.resize(count, -1);
    remaining_.reserve(remaining_.size() + (count - count_));
    for (uint32_t item = count_; item < count; ++item) {
        remaining_.push_back(item);
        std::uniform_int_distribution<size_t> at(0, remaining_.size() - 1);
        std::swap(remaining_.back(), remaining_[at(random_)]);
    }
    count_ = count;
}

void ShuffledOrder::drop(uint32_t item) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (item >= count_ || isDropped_[item]) return;
    isDropped_[item] = true;
    holders_[item] = -1;
    ++dropped_;
}

bool ShuffledOrder::heldByOther(uint32_t item, int holder) const {
    return holders_[item] >= 0 && holders_[item] != holder;
}

// Every picture not dropped, shuffled; then none of the recent ones among the first to come,
// as far as there are others to put there (the very first first).
void ShuffledOrder::newRound() {
    remaining_.clear();
    for (uint32_t item = 0; item < count_; ++item)
        if (!isDropped_[item]) remaining_.push_back(item);
    std::shuffle(remaining_.begin(), remaining_.end(), random_);
    const std::unordered_set<uint32_t> recent(recent_.begin(), recent_.end());
    const size_t n = remaining_.size();
    const size_t head = std::min<size_t>(recent.size(), n);  // positions n - head .. n - 1 come first
    if (head == 0 || n < 2) return;
    for (size_t i = n; i-- > n - head;) {  // the first to be drawn first
        if (!recent.count(remaining_[i])) continue;
        // One that comes later in the round takes its place: a few random tries, then the first.
        std::uniform_int_distribution<size_t> later(0, i - 1);
        bool moved = false;
        for (int tries = 0; tries < 8 && !moved; ++tries) {
            const size_t j = later(random_);
            if (!recent.count(remaining_[j])) { std::swap(remaining_[i], remaining_[j]); moved = true; }
        }
        for (size_t j = 0; j < i && !moved; ++j)
            if (!recent.count(remaining_[j])) { std::swap(remaining_[i], remaining_[j]); moved = true; }
        if (!moved) return;  // every other one is recent too
    }
}

std::optional<uint32_t> ShuffledOrder::draw(int holder, bool mayStartRound) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (dropped_ == count_) return std::nullopt;
    // Pictures another holder still has wait at the front of the round, to come later in it.
    for (int rounds = 0; rounds < 2; ++rounds) {
        size_t passedOver = 0;
        while (passedOver < remaining_.size()) {
            const uint32_t item = remaining_.back();
            if (isDropped_[item]) { remaining_.pop_back(); continue; }
            if (heldByOther(item, holder)) {
                remaining_.pop_back();
                remaining_.insert(remaining_.begin(), item);
                ++passedOver;
                continue;
            }
            remaining_.pop_back();
            holders_[item] = holder;
            recent_.push_back(item);
            while (recent_.size() > recentKept_) recent_.pop_front();
            return item;
        }
        if (!remaining_.empty() || !mayStartRound) return std::nullopt;  // all that is left is held by others
        newRound();
    }
    return std::nullopt;
}

void ShuffledOrder::giveBack(int holder, const std::vector<uint32_t>& items) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t item : items)
        if (item < count_ && holders_[item] == holder) holders_[item] = -1;
}

}  // namespace zp
