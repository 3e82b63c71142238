#include "ui/compositor.h"

#include <algorithm>
#include <cstring>

#include "ui/background.h"
#include "ui/band_pool.h"
#include "ui/transition_layer.h"

namespace zp {

namespace {

bool covers(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

// Whether anything beneath layer i that overlaps it is itself changing from frame to frame.
bool changingBelow(std::span<const FXImageControl* const> layers, size_t i) {
    const Rect b = layers[i]->bounds();
    for (size_t j = 0; j < i; ++j)
        if (layers[j]->Visible() && layers[j]->transitioning() && !intersect(layers[j]->bounds(), b).empty())
            return true;
    return false;
}

// Whether nothing shown above layer i reaches into `box`.
bool topmost(std::span<const FXImageControl* const> layers, size_t i, const Rect& box) {
    for (size_t j = i + 1; j < layers.size(); ++j)
        if (layers[j]->Visible() && !intersect(layers[j]->bounds(), box).empty()) return false;
    return true;
}

}  // namespace

bool Compositor::resize(int width, int height, std::pmr::memory_resource* memory) {
    damage_.clear();
    unders_.clear();
    spares_.clear();
    prepared_.reset();  // a copy still being made is dropped by its thread
    preparedCharge_.release();
    // The old frame goes first: its memory may be what the new one needs.
    frame_ = Image{};
    frameCharge_.release();
    const int w = std::max(0, width), h = std::max(0, height);
    const size_t count = static_cast<size_t>(w) * h;
    if (!frameCharge_.take(budget_, static_cast<int64_t>(count * sizeof(uint32_t)))) return false;
    try {
        frame_.pixels = Pixels(count, 0xFF000000u, UninitialisedAllocator<uint32_t>(memory));
    } catch (const std::bad_alloc&) {
        frameCharge_.release();
        return false;
    }
    frame_.width = w;
    frame_.height = h;
    damage({0, 0, frame_.width, frame_.height});
    return true;
}

void Compositor::prepareCopy() {
    const size_t count = static_cast<size_t>(frame_.width) * frame_.height;
    if (count == 0 || prepared_ || !spares_.empty() || !unders_.empty()) return;
    if (!preparedCharge_.take(budget_, static_cast<int64_t>(count * sizeof(uint32_t)))) return;
    try {
        auto prepared = std::make_shared<Prepared>();
        runInBackground([prepared, count] {
            Pixels pixels;
            bool made = true;
            try {
                pixels.resize(count);
                std::memset(pixels.data(), 0, count * sizeof(uint32_t));  // the pages, resident now
            } catch (const std::bad_alloc&) {
                made = false;
            }
            const std::lock_guard<std::mutex> lock(prepared->mutex);
            prepared->pixels = std::move(pixels);
            prepared->ready = made;
            prepared->failed = !made;
        });
        prepared_ = std::move(prepared);
    } catch (const std::exception&) {
        preparedCharge_.release();  // no memory or no thread: the first copy gets fresh pages
    }
}

void Compositor::adoptPrepared() {
    if (!prepared_) return;
    std::unique_lock<std::mutex> lock(prepared_->mutex, std::try_to_lock);
    if (!lock || (!prepared_->ready && !prepared_->failed)) return;  // still being made
    if (prepared_->ready && spares_.size() < kMaxSpares)
        spares_.push_back({std::move(prepared_->pixels), std::move(preparedCharge_)});
    preparedCharge_.release();
    prepared_->pixels = Pixels();
    lock.unlock();
    prepared_.reset();
}

void Compositor::damage(const Rect& r) {
    dropUnders([&](const Under& u) { return !intersect(u.box, r).empty(); });
    addDamage(r);
}

template <class Pred>
void Compositor::dropUnders(Pred&& pred) {
    for (auto it = unders_.begin(); it != unders_.end();) {
        if (!pred(*it)) {
            ++it;
            continue;
        }
        if (spares_.size() < kMaxSpares) {
            spares_.push_back({std::move(it->pixels.pixels), std::move(it->charge)});
        } else {
            // The smallest spare makes way for a larger buffer.
            auto small = std::min_element(spares_.begin(), spares_.end(), [](const Spare& a, const Spare& b) {
                return a.pixels.capacity() < b.pixels.capacity();
            });
            if (small->pixels.capacity() < it->pixels.pixels.capacity())
                *small = {std::move(it->pixels.pixels), std::move(it->charge)};
        }
        it = unders_.erase(it);
    }
}

void Compositor::animate(const Rect& r) { addDamage(r); }

void Compositor::addDamage(const Rect& r) {
    Rect add = intersect(r, {0, 0, frame_.width, frame_.height});
    if (add.empty()) return;
    // Fold overlapping rectangles together until none overlaps the new one.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = damage_.begin(); it != damage_.end(); ++it) {
            if (!intersect(*it, add).empty() || *it == add) {
                add = unite(*it, add);
                damage_.erase(it);
                merged = true;
                break;
            }
        }
    }
    damage_.push_back(add);
    if (damage_.size() > kMaxRects) {
        Rect all;
        for (const auto& d : damage_) all = unite(all, d);
        damage_.assign(1, all);
    }
}

Compositor::Under* Compositor::underOf(const FXImageControl* c) {
    for (Under& u : unders_)
        if (u.control == c && u.start == c->transitionStart() && u.box == intersect(c->bounds(), {0, 0, frame_.width, frame_.height}))
            return &u;
    return nullptr;
}

void Compositor::keepUnder(const FXImageControl* c) {
    dropUnders([&](const Under& u) { return u.control == c; });
    adoptPrepared();
    Under u;
    u.control = c;
    u.start = c->transitionStart();
    u.box = intersect(c->bounds(), {0, 0, frame_.width, frame_.height});
    if (u.box.empty()) return;
    const size_t count = static_cast<size_t>(u.box.w) * u.box.h;
    // A spare buffer large enough, the smallest such; else new memory from the budget.
    auto spare = spares_.end();
    for (auto it = spares_.begin(); it != spares_.end(); ++it)
        if (it->pixels.capacity() >= count && (spare == spares_.end() || it->pixels.capacity() < spare->pixels.capacity()))
            spare = it;
    try {
        unders_.reserve(unders_.size() + 1);
        if (spare != spares_.end()) {
            u.pixels.pixels = std::move(spare->pixels);
            u.charge = std::move(spare->charge);
            spares_.erase(spare);
        } else {
            // Without the memory the transition is drawn over the frame as it is composed,
            // every frame from the bottom up: slower, but the same pixels.
            if (!u.charge.take(budget_, static_cast<int64_t>(count * sizeof(uint32_t)))) return;
            u.pixels.pixels.reserve(count);
        }
        u.pixels.pixels.resize(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    u.pixels.width = u.box.w;
    u.pixels.height = u.box.h;
    shareRows(u.box.h, u.box.w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(u.pixels.pixels.data() + static_cast<size_t>(y) * u.box.w, frame_.row(u.box.y + y) + u.box.x,
                        static_cast<size_t>(u.box.w) * sizeof(uint32_t));
    });
    unders_.push_back(std::move(u));
}

void Compositor::composeRect(std::span<const FXImageControl* const> layers, const Rect& r, int64_t t,
                             std::vector<Rect>& changed) {
    // Start from the topmost layer that paints all of r by itself: a finished picture, or a
    // transition with a still copy of what it covers. What lies below it cannot show.
    size_t from = 0;
    Under* over = nullptr;
    bool found = false;
    for (size_t i = layers.size(); i-- > 0 && !found;) {
        const FXImageControl* c = layers[i];
        if (!c->Visible()) continue;
        if (!c->transitioning()) {
            found = c->Picture() && c->Picture()->width > 0 && covers(c->drawnBounds(), r);
        } else if (Under* u = underOf(c); u && covers(u->box, r)) {
            // A copy is current: it was kept while nothing beneath was changing, and any
            // change there since (a picture, a move, a control shown or hidden, a transition
            // ended) damaged the box and discarded it.
            found = true;
            over = u;
        } else {
            // The picture the transition starts from hides all beneath it here.
            found = covers(c->baseBounds(), r);
        }
        if (found) from = i;
    }
    if (!found)
        shareRows(r.h, r.w, [&](int r0, int r1) {
            for (int y = r.y + r0; y < r.y + r1; ++y)
                std::fill_n(frame_.pixels.begin() + static_cast<ptrdiff_t>(y) * frame_.width + r.x, r.w, 0xFF000000u);
        });

    // Which transition's copy the frame holds it over after this rectangle, if any.
    const FXImageControl* holder = nullptr;
    const bool incremental = over && over->holds && topmost(layers, from, over->box);
    if (incremental) {
        // A transition alone on top, drawn over its copy in the last frame: only the blocks
        // whose coverage moved are drawn again, and only they have changed.
        holder = layers[from];
        TransitionLayer::redrawChanges(*holder, frame_, t, over->pixels, over->box, over->shown, changed);
    }
    for (size_t i = from; i < layers.size() && !incremental; ++i) {
        const FXImageControl* c = layers[i];
        if (!c->Visible()) continue;
        Under* kept = nullptr;
        if (over && i == from) {
            TransitionLayer::drawTransition(*c, frame_, r, t, &over->pixels, over->box);
            kept = over;
        } else if (c->blending() && !underOf(c) && !changingBelow(layers, i) &&
                   covers(r, intersect(c->bounds(), {0, 0, frame_.width, frame_.height}))) {
            // All the transition covers has just been drawn: keep it for the frames to come.
            TransitionLayer::drawBase(*c, frame_, r);
            keepUnder(c);
            TransitionLayer::drawTransition(*c, frame_, r, t, nullptr, {});
            kept = underOf(c);
        } else {
            TransitionLayer::draw(*c, frame_, r, t);
        }
        if (kept && covers(r, kept->box) && topmost(layers, i, kept->box)) {
            TransitionLayer::coverage(*c, t, kept->shown);
            holder = c;
        }
    }
    if (!incremental) changed.push_back(r);
    // Whatever else was drawn here now lies in the boxes of the other copies.
    for (Under& u : unders_) u.holds = u.control == holder || (u.holds && intersect(u.box, r).empty());
}

std::vector<Rect> Compositor::compose(std::span<const FXImageControl* const> bottomToTop, int64_t t) {
    dropUnders([](const Under& u) { return !u.control->transitioning() || u.start != u.control->transitionStart(); });
    std::vector<Rect> todo, changed;
    todo.swap(damage_);
    for (const Rect& r : todo) composeRect(bottomToTop, r, t, changed);
    return changed;
}

}  // namespace zp
