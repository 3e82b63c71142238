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
// as far as there are others to put there.
void ShuffledOrder::newRound() {
    remaining_.clear();
    for (uint32_t item = 0; item < count_; ++item)
        if (!isDropped_[item]) remaining_.push_back(item);
    std::shuffle(remaining_.begin(), remaining_.end(), random_);
    const std::unordered_set<uint32_t> recent(recent_.begin(), recent_.end());
    const size_t n = remaining_.size();
    const size_t head = std::min<size_t>(recent.size(), n);  // positions n - head .. n - 1 come first
    if (head == 0 || n <= head) return;
    std::uniform_int_distribution<size_t> later(0, n - head - 1);
    for (size_t i = n - head; i < n; ++i) {
        if (!recent.count(remaining_[i])) continue;
        // A few tries at a random later place, then the first free one.
        for (int tries = 0; tries < 8; ++tries) {
            const size_t j = later(random_);
            if (!recent.count(remaining_[j])) { std::swap(remaining_[i], remaining_[j]); break; }
        }
        if (!recent.count(remaining_[i])) continue;
        for (size_t j = 0; j < n - head; ++j)
            if (!recent.count(remaining_[j])) { std::swap(remaining_[i], remaining_[j]); break; }
    }
}

std::optional<uint32_t> ShuffledOrder::draw(int holder) {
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
        if (!remaining_.empty()) return std::nullopt;  // all that is left is held by others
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
