#include "ui/pictures/picture_folder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include "ui/background.h"
#include "ui/files.h"
#include "ui/image_loader.h"
#include "ui/pictures/folder_system.h"
#include "ui/pictures/folder_walk.h"
#include "ui/pictures/picture_index.h"

namespace zp {

struct PictureFolder::Shared {
    explicit Shared(Options o) : options(std::move(o)), index(options.root), order(options.seed) {}
    const Options options;
    PictureIndex index;
    ShuffledOrder order;
    std::atomic<bool> stop{false};

    mutable std::mutex mutex;
    std::condition_variable wakeUp;  // a request came, the index grew, the walk ended, or stop
    struct Request {
        int holder = 0;
        std::vector<SlotRequest> slots;
        size_t firstSlot = 0;
    };
    std::deque<Request> requests;
    std::vector<PreparedCycle> ready;
    bool preparing = false;
    bool walked = false;
    Status status = Status::Looking;
    std::string reason;

    // `changed` is called with tellMutex held, so that once the folder is destroyed (which
    // takes that mutex and sets `silenced`) no thread calls into its owner again.
    std::mutex tellMutex;
    bool silenced = false;
    bool telling = false;  // under `mutex`: a change made, the session not told yet
    void tell() {
        const std::lock_guard<std::mutex> lock(tellMutex);
        if (!silenced && options.changed) options.changed();
    }
    void setUnusable(std::string why) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (status != Status::Looking) return;
            status = Status::Unusable;
            reason = std::move(why);
            requests.clear();
            telling = true;  // busy until the session has been told
        }
        wakeUp.notify_all();
        tell();
        const std::lock_guard<std::mutex> lock(mutex);
        telling = false;
    }
    void grown() {
        order.grow(index.size());
        wakeUp.notify_all();
    }
};

namespace {

using Shared = PictureFolder::Shared;
using Status = PictureFolder::Status;

std::string cacheFile(const Shared& s) {
    if (s.options.cacheDirectory.empty()) return "";
    return joinPath(s.options.cacheDirectory, PictureIndex::cacheFileName(s.options.root));
}

// The finding thread: the cached index first, then the walk, then the index written back.
void find(std::shared_ptr<Shared> s) {
    lowerThreadPriority();
    uint64_t device = 0, inode = 0;
    if (!folderIdentity(s->options.root, device, inode)) {
        s->setUnusable("it is missing, not a folder, or cannot be read");
        return;
    }
    // What the cache knew, by the hash of each path, to find again in the walk.
    std::vector<std::pair<uint64_t, uint32_t>> cached;
    const std::string file = cacheFile(*s);
    if (!file.empty()) {
        if (const auto bytes = readWholeFile(file, 1LL << 30)) {
            const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            if (const auto paths = PictureIndex::readCacheText(text, s->options.root)) {
                cached.reserve(paths->size());
                for (const std::string& p : *paths) cached.emplace_back(textHash(p), s->index.add(p));
                s->grown();
            }
        }
    }
    std::sort(cached.begin(), cached.end());
    std::vector<bool> seen(cached.size(), false);
    bool changed = false;
    uint32_t sinceGrown = 0;
    const WalkOutcome walk = walkFolder(
        s->options.root,
        [&](std::string_view relative) {
            if (relative.find('\n') != std::string_view::npos) return;  // a name the index cannot hold
            const uint64_t h = textHash(relative);
            auto at = std::lower_bound(cached.begin(), cached.end(), std::make_pair(h, uint32_t{0}));
            for (; at != cached.end() && at->first == h; ++at)
                if (s->index.relative(at->second) == relative) {
                    seen[static_cast<size_t>(at - cached.begin())] = true;
                    return;
                }
            s->index.add(relative);
            changed = true;
            // New pictures join the order in small batches, the first at once.
            if (++sinceGrown >= 64 || s->index.size() <= 8) { s->grown(); sinceGrown = 0; }
        },
        s->stop, s->options.maxFiles);
    if (s->stop) return;
    s->grown();
    std::vector<bool> left(s->index.size(), false);
    if (walk.rootReadable) {
        for (size_t i = 0; i < cached.size(); ++i)
            if (!seen[i]) {
                left[cached[i].second] = true;
                s->order.drop(cached[i].second);
                changed = true;
            }
    }
    {
        const std::lock_guard<std::mutex> lock(s->mutex);
        s->walked = true;
    }
    s->wakeUp.notify_all();
    if (s->index.size() == 0 || s->order.usable() == 0) s->setUnusable("it holds no picture");
    if (changed && walk.rootReadable && !file.empty() && makePrivateDirectories(s->options.cacheDirectory).empty())
        writePrivateFile(file, s->index.cacheText(left));
}

// The next picture for the holder that decodes, fitted to the slot; null when there is none
// to be had now. Pictures that do not decode leave the order; while the folder itself has
// gone (a disk pulled out), nothing leaves it and the cycle gets what it got so far.
Picture nextPicture(Shared& s, int holder, const SlotRequest& slot, std::vector<uint32_t>& items, bool& folderGone) {
    // While the walk goes on, a round that ran out waits for more pictures: the next round
    // begins once every picture of the folder has had its turn.
    for (;;) {
        if (s.stop || folderGone) return nullptr;
        bool walked;
        {
            const std::lock_guard<std::mutex> lock(s.mutex);
            walked = s.walked;
        }
        std::optional<uint32_t> item = s.order.draw(holder, walked);
        if (!item) {
            std::unique_lock<std::mutex> lock(s.mutex);
            if (walked || s.status == Status::Unusable) return nullptr;
            s.wakeUp.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        if (Picture p = pictureForSlot(s.options.decoder, s.index.path(*item), slot)) {
            items.push_back(*item);
            return p;
        }
        uint64_t device = 0, inode = 0;
        if (!folderIdentity(s.options.root, device, inode)) {
            folderGone = true;
            s.order.giveBack(holder, {*item});
            return nullptr;
        }
        s.order.drop(*item);
    }
}

// The preparing thread: one cycle at a time, as asked.
void prepareCycles(std::shared_ptr<Shared> s) {
    lowerThreadPriority();
    for (;;) {
        Shared::Request request;
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            s->wakeUp.wait(lock, [&] { return s->stop || !s->requests.empty(); });
            if (s->stop) return;
            request = std::move(s->requests.front());
            s->requests.pop_front();
            s->preparing = true;
        }
        // Counted as loading while it decodes, not while it waits for the next request: a
        // session's waiting thread must not hold up another's end.
        const LoadingThread counted;
        PreparedCycle cycle;
        cycle.holder = request.holder;
        cycle.firstSlot = request.firstSlot;
        bool folderGone = false;
        for (const SlotRequest& slot : request.slots)
            cycle.pictures.push_back(nextPicture(*s, request.holder, slot, cycle.items, folderGone));
        const bool any = std::any_of(cycle.pictures.begin(), cycle.pictures.end(), [](const Picture& p) { return p; });
        if (!any && !folderGone && !s->stop && s->order.usable() == 0) s->setUnusable("it holds no picture that can be decoded");
        {
            const std::lock_guard<std::mutex> lock(s->mutex);
            s->preparing = false;
            if (s->stop) return;
            if (any && s->status == Status::Looking) s->status = Status::Showing;
            if (s->status != Status::Unusable) s->ready.push_back(std::move(cycle));
        }
        s->tell();
    }
}

// A thread of the folder's; `counted`: it counts as loading pictures for as long as it runs
// (see pictureLoadsRunning).
bool startThread(void (*run)(std::shared_ptr<Shared>), std::shared_ptr<Shared> s, bool counted) {
    try {
        runInBackground([run, s, counted]() mutable {
            std::optional<LoadingThread> loading;
            if (counted) loading.emplace();
            run(std::move(s));
        });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

PictureFolder::PictureFolder(Options options) : shared_(std::make_shared<Shared>(std::move(options))) {}

void PictureFolder::start() {
    if (started_) return;
    started_ = true;
    if (!startThread(find, shared_, true) || !startThread(prepareCycles, shared_, false)) {
        shared_->stop = true;
        shared_->setUnusable("no thread to read it on");
    }
}

PictureFolder::~PictureFolder() {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
        shared_->requests.clear();
    }
    shared_->wakeUp.notify_all();
    const std::lock_guard<std::mutex> lock(shared_->tellMutex);
    shared_->silenced = true;
}

void PictureFolder::prepare(int holder, std::vector<SlotRequest> slots, size_t firstSlot) {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->status == Status::Unusable) return;
        shared_->requests.push_back({holder, std::move(slots), firstSlot});
    }
    shared_->wakeUp.notify_all();
}

std::vector<PreparedCycle> PictureFolder::takePrepared(int holder) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<PreparedCycle> out;
    auto& ready = shared_->ready;
    for (auto it = ready.begin(); it != ready.end();) {
        if (it->holder != holder) { ++it; continue; }
        out.push_back(std::move(*it));
        it = ready.erase(it);
    }
    return out;
}

void PictureFolder::giveBack(int holder, const std::vector<uint32_t>& items) { shared_->order.giveBack(holder, items); }

PictureFolder::Status PictureFolder::status() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->status;
}

std::string PictureFolder::reason() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->reason;
}

bool PictureFolder::busy() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->preparing || shared_->telling || !shared_->requests.empty() || !shared_->ready.empty();
}

bool PictureFolder::walked() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->walked;
}

uint32_t PictureFolder::pictures() const { return shared_->index.size(); }
const std::string& PictureFolder::root() const { return shared_->options.root; }
ShuffledOrder& PictureFolder::order() { return shared_->order; }

}  // namespace zp
