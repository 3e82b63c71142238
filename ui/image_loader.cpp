#include "ui/image_loader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "ui/background.h"
#include "ui/pictures/resample.h"

namespace zp {

namespace {

std::atomic<int> runningLoads{0};

// One line on stderr for each picture that shows as empty, with the reason.
void tellLeftOut(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "z_palto: picture %s left out: %s\n", path.c_str(), reason.c_str());
}

constexpr const char* kUndecodable =
    "not a picture that can be decoded (PNG, BMP, JPEG or GIF, at most 16384 pixels a side and 32 megapixels)";

// Why a file the decoder gave nothing for is no picture: a photograph format the system may
// have no reader for is named, as a damaged file of it cannot be told from one it cannot read.
std::string whyUndecoded(PictureFile& file) {
    switch (pictureFormatOf(file)) {
        case PictureFormat::Webp: return "a WebP file this system cannot decode (damaged, or no reader for WebP here)";
        case PictureFormat::Heif: return "a HEIF file this system cannot decode (damaged, or no reader for HEIF here)";
        case PictureFormat::Avif: return "an AVIF file this system cannot decode (damaged, or no reader for AVIF here)";
        default: return kUndecodable;
    }
}

// Why a file could not be opened for decoding.
std::string whyUnopened(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(fs::path(std::u8string(path.begin(), path.end())), ec);
    if (!fs::exists(st)) return "no such file";
    if (!fs::is_regular_file(st)) return "not a regular file";
    const auto size = fs::file_size(fs::path(std::u8string(path.begin(), path.end())), ec);
    if (!ec && static_cast<int64_t>(size) > kMaxImageFileBytes) return "larger than 256 MB";
    return "the file cannot be read";
}

// The buffer that keeps a picture, allocated once the header has given the size.
class KeptPicture final : public PictureSink {
public:
    KeptPicture(PictureBudget& budget, const std::string& path, const PictureBox& box, bool sizeOnly = false)
        : budget_(budget), path_(path), box_(box), sizeOnly_(sizeOnly) {}
    ~KeptPicture() { if (taken_) budget_.giveBack(taken_); }
    PictureBox box() const override { return box_; }
    // Only this part of the picture is to be kept (in its own pixels; clipped to it).
    void keepOnly(const Rect& part) { part_ = part; }
    // Only the size is read, ahead of the decoding, and nothing is told.
    void readAhead() { ahead_ = true; }

    bool keepsPart() const override { return part_.has_value() && box_.empty() && !sizeOnly_; }
    Rect part(int width, int height) const override {
        return part_ ? intersect(*part_, {0, 0, width, height}) : Rect{0, 0, width, height};
    }
    bool readsAhead() const override { return ahead_; }

    uint32_t* pixelsFor(int width, int height) override {
        if (!admit(width, height)) return nullptr;
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        try {
            image_.pixels.resize(count);
        } catch (const std::bad_alloc&) {
            refusal_ = "no memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
            return nullptr;
        }
        image_.width = width;
        image_.height = height;
        return image_.pixels.data();
    }

    // The part's rows alone. The budget is charged for the whole picture all the same, so
    // that which pictures a set can hold does not depend on how each was decoded.
    uint32_t* pixelsForPart(int width, int height) override {
        if (!keepsPart() || !admit(width, height)) return nullptr;
        const Rect kept = part(width, height);
        try {
            image_.pixels.resize(kept.empty() ? 0 : static_cast<size_t>(kept.w) * static_cast<size_t>(kept.h));
        } catch (const std::bad_alloc&) {
            refusal_ = "no memory for " + std::to_string(kept.w) + " x " + std::to_string(kept.h) + " pixels";
            return nullptr;
        }
        image_.width = width;
        image_.height = height;
        image_.partial = true;
        image_.kept = kept.empty() ? Rect{} : kept;
        return kept.empty() ? &nowhere_ : image_.pixels.data();
    }

    // The picture, once the decoder has filled it, scaled to the box if there is one; the
    // budget then stays taken for it alone.
    Picture keep() {
        if (image_.width == 0) return nullptr;
        if (!box_.empty()) {
            const FittedSize size = fittedSize(image_.width, image_.height, box_);
            const auto bytes = static_cast<int64_t>(size.width) * size.height * static_cast<int64_t>(sizeof(uint32_t));
            if (!budget_.take(bytes)) {
                refusal_ = "shown at " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                           " it would take the pictures past " + std::to_string(budget_.total() / (1024 * 1024)) +
                           " MiB together";
                return nullptr;
            }
            Image fitted = fittedToBox(image_, box_);
            budget_.giveBack(taken_);
            taken_ = bytes;
            if (fitted.width == 0) {
                refusal_ = "no memory to scale it";
                return nullptr;
            }
            image_ = std::move(fitted);
        }
        auto p = std::make_shared<const Image>(std::move(image_));
        taken_ = 0;
        return p;
    }

    // The picture's size alone, once the header has given it.
    Picture size() const {
        if (!sizeOnly_ || image_.width == 0) return nullptr;
        Image sized;
        sized.width = image_.width;
        sized.height = image_.height;
        sized.partial = true;
        return std::make_shared<const Image>(std::move(sized));
    }

    // Why the picture was refused, if it was ("" otherwise), and whether that was told.
    const std::string& refusal() const { return refusal_; }
    bool told() const { return told_; }

    // The size the header gave, when only the size was read.
    std::optional<std::pair<int, int>> sizeRead() const {
        if (!sizeOnly_ || image_.width == 0) return std::nullopt;
        return std::pair{image_.width, image_.height};
    }

private:
    // Whether a picture of this size is to be loaded: within the limits and, unless only its
    // size is read, the budget (which is then charged for it). Asked once.
    bool admit(int width, int height) {
        if (asked_) return false;
        asked_ = true;
        if (!withinPictureLimits(width, height)) {
            refusal_ = std::to_string(width) + " x " + std::to_string(height) +
                       " is beyond 16384 pixels a side or 32 megapixels";
            return false;
        }
        if (sizeOnly_) {
            // The header is all that is read: the decoder stops here.
            image_.width = width;
            image_.height = height;
            image_.partial = true;
            return false;
        }
        const auto bytes = static_cast<int64_t>(width) * height * static_cast<int64_t>(sizeof(uint32_t));
        if (!budget_.take(bytes)) {
            refusal_ = std::to_string(width) + " x " + std::to_string(height) + " would take the pictures past " +
                       std::to_string(budget_.total() / (1024 * 1024)) + " MiB together";
            return false;
        }
        taken_ = bytes;
        return true;
    }

    PictureBudget& budget_;
    std::string refusal_;
    bool told_ = false;
    const std::string& path_;
    const PictureBox box_;
    const bool sizeOnly_;
    Image image_;
    int64_t taken_ = 0;
    bool asked_ = false;
    std::optional<Rect> part_;
    bool ahead_ = false;
    uint32_t nowhere_ = 0;  // where an empty part's rows go: none
};

Picture emptyPicture() {
    static const Picture empty = std::make_shared<const Image>();
    return empty;
}

}  // namespace

Picture finishPicture(const PictureLoader::Finish& finish, const Picture& decoded) {
    if (!decoded || decoded->width == 0) return decoded;
    try {
        Picture p = finish(decoded);
        return p && p->width > 0 ? p : emptyPicture();
    } catch (const std::exception&) {
        return emptyPicture();
    }
}

Picture loadPicture(const PictureDecoder& decoder, const std::string& path, PictureBudget& budget,
                    const PictureBox& box, const std::optional<Rect>& part) {
    try {
        const std::unique_ptr<PictureFile> file = openPictureFile(path);
        if (!file) {
            tellLeftOut(path, whyUnopened(path));
            return emptyPicture();
        }
        if (file->size() == 0) {
            tellLeftOut(path, "the file is empty");
            return emptyPicture();
        }
        KeptPicture kept(budget, path, box);
        if (part) kept.keepOnly(*part);
        Picture p = decoder(*file, kept) ? kept.keep() : nullptr;
        if (!p && !kept.told())
            tellLeftOut(path, !kept.refusal().empty() ? kept.refusal() : whyUndecoded(*file));
        return p ? p : emptyPicture();
    } catch (const std::exception&) {
        // An allocation failed in the decoder: the picture is empty, the program goes on.
        tellLeftOut(path, "no memory to decode it");
        return emptyPicture();
    }
}

Picture loadPictureSize(const PictureDecoder& decoder, const std::string& path) {
    try {
        const std::unique_ptr<PictureFile> file = openPictureFile(path, kHeaderPieceBytes);
        if (!file) {
            tellLeftOut(path, whyUnopened(path));
            return emptyPicture();
        }
        PictureBudget budget;
        KeptPicture kept(budget, path, {}, true);
        decoder(*file, kept);
        if (Picture p = kept.size()) return p;
        tellLeftOut(path, !kept.refusal().empty() ? kept.refusal() : whyUndecoded(*file));
        return emptyPicture();
    } catch (const std::exception&) {
        tellLeftOut(path, "no memory to decode it");
        return emptyPicture();
    }
}

std::optional<std::pair<int, int>> readPictureSize(const PictureDecoder& decoder, const std::string& path) {
    try {
        const std::unique_ptr<PictureFile> file = openPictureFile(path, kHeaderPieceBytes);
        if (!file || file->size() == 0) return std::nullopt;
        PictureBudget budget;
        KeptPicture kept(budget, path, {}, true);
        kept.readAhead();
        decoder(*file, kept);
        return kept.sizeRead();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Picture loadPicture(Platform& platform, const std::string& path) {
    PictureBudget budget;
    return loadPicture(platform.pictureDecoder(), path, budget);
}

// ---- the loading thread ----

struct PictureLoader::Shared {
    std::mutex mutex;
    std::condition_variable answered;  // word for the job in front, or the queue changed
    PictureDecoder decoder;
    std::function<void()> arrived;
    std::shared_ptr<PictureBudget> budget;
    struct Job {
        int16_t handle = 0;
        std::string path;
        Finish finish;
        bool sizeOnly = false;
        bool counted = false;   // already counted by the budget (a picture read again)
        bool asksPart = false;  // its size is given first, and it waits to be told its part
        bool headerRead = false;
        bool told = false;      // what to keep of it is known
        std::optional<Rect> part{};
    };
    std::deque<Job> queue;
    std::vector<std::pair<int16_t, Picture>> done;
    std::vector<SizeRead> sizes;
    bool running = false;
    bool held = false;
    bool abandoned = false;

    // The job for `handle` still waiting in the queue.
    Job* waiting(int16_t handle) {
        for (auto& job : queue)
            if (job.handle == handle) return &job;
        return nullptr;
    }
};

PictureLoader::PictureLoader(PictureDecoder decoder, std::function<void()> arrived,
                             std::shared_ptr<PictureBudget> budget)
    : shared_(std::make_shared<Shared>()) {
    shared_->budget = budget ? std::move(budget) : std::make_shared<PictureBudget>();
    shared_->decoder = std::move(decoder);
    shared_->arrived = std::move(arrived);
}

PictureLoader::~PictureLoader() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->arrived = nullptr;
    shared_->queue.clear();
    shared_->answered.notify_all();
}

void PictureLoader::loadPart(int16_t handle, std::string path) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    Shared::Job job{handle, std::move(path), {}};
    job.asksPart = true;
    shared_->queue.push_back(std::move(job));
    if (!shared_->running && !shared_->held) startThread();
}

std::vector<PictureLoader::SizeRead> PictureLoader::takeSizes() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<SizeRead> out;
    out.swap(shared_->sizes);
    return out;
}

void PictureLoader::keepPart(int16_t handle, std::optional<Rect> part) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    for (auto& job : shared_->queue)
        if (job.handle == handle && job.asksPart && !job.told) {
            job.told = true;
            job.part = part;
        }
    shared_->answered.notify_all();
}

void PictureLoader::load(int16_t handle, std::string path, Finish finish) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->queue.push_back({handle, std::move(path), std::move(finish)});
    if (!shared_->running && !shared_->held) startThread();
}

void PictureLoader::reload(int16_t handle, std::string path, Finish finish, std::optional<Rect> part) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    Shared::Job job{handle, std::move(path), std::move(finish)};
    job.counted = true;
    job.part = part;
    shared_->queue.push_back(std::move(job));
    if (!shared_->running && !shared_->held) startThread();
}

void PictureLoader::hurry(int16_t handle) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    auto& queue = shared_->queue;
    const auto job = std::find_if(queue.begin(), queue.end(), [&](const Shared::Job& j) { return j.handle == handle; });
    if (job != queue.end()) std::rotate(queue.begin(), job, job + 1);
    shared_->answered.notify_all();
}

void PictureLoader::sizeOnly(int16_t handle) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    for (auto& job : shared_->queue)
        if (job.handle == handle) job.sizeOnly = true;
    shared_->answered.notify_all();
}

void PictureLoader::hold() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->held = true;
}

void PictureLoader::release() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->held = false;
    if (!shared_->running && !shared_->queue.empty()) startThread();
}

void PictureLoader::startThread() {
    shared_->running = true;
    ++runningLoads;
    try {
        runInBackground([shared = shared_] { run(shared); });
    } catch (const std::system_error&) {
        // No thread to be had: these pictures stay empty rather than hold up the events.
        --runningLoads;
        shared_->running = false;
        for (auto& job : shared_->queue) {
            tellLeftOut(job.path, "no thread to load it on");
            shared_->done.emplace_back(job.handle, emptyPicture());
        }
        shared_->queue.clear();
        if (shared_->arrived) shared_->arrived();
    }
}

namespace {
// How long a picture waits to be told its part before it is decoded whole: the event
// thread answers as soon as it takes the sizes, so this is met only when it is held up.
constexpr auto kPartWait = std::chrono::seconds(3);
}  // namespace

// The headers of the pictures that ask for a part are read first, all of them, and their
// sizes given together (the layout needs several); then each picture is decoded in turn,
// once it has been told its part (or the wait is over).
void PictureLoader::run(std::shared_ptr<Shared> shared) {
    for (;;) {
        Shared::Job job;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            if (shared->queue.empty() || shared->abandoned) {
                shared->running = false;
                break;
            }
            std::vector<std::pair<int16_t, std::string>> headers;
            for (auto& j : shared->queue)
                if (j.asksPart && !j.headerRead && !j.sizeOnly) headers.emplace_back(j.handle, j.path);
            if (!headers.empty()) {
                lock.unlock();
                std::vector<std::pair<int16_t, std::optional<std::pair<int, int>>>> read;
                for (const auto& [handle, path] : headers) read.emplace_back(handle, readPictureSize(shared->decoder, path));
                lock.lock();
                if (shared->abandoned) {
                    shared->running = false;
                    break;
                }
                bool given = false;
                for (const auto& [handle, size] : read) {
                    Shared::Job* j = shared->waiting(handle);
                    if (!j || j->headerRead) continue;
                    j->headerRead = true;
                    if (!size) {
                        j->told = true;  // no size to lay out by: decoded as it is
                        continue;
                    }
                    shared->sizes.push_back({handle, size->first, size->second});
                    given = true;
                }
                if (given && shared->arrived) shared->arrived();
                continue;
            }
            // (A job another is hurried before, or made to read its size alone, meanwhile
            // changes what the front waits for.)
            const auto waitsForWord = [&] {
                const Shared::Job& front = shared->queue.front();
                return front.asksPart && !front.sizeOnly && !front.told;
            };
            if (waitsForWord()) {
                if (!shared->answered.wait_for(lock, kPartWait,
                                               [&] { return shared->abandoned || shared->queue.empty() || !waitsForWord(); })) {
                    shared->queue.front().told = true;  // waited long enough: decoded whole
                    shared->queue.front().part.reset();
                }
                continue;  // the queue may have changed meanwhile
            }
            job = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        PictureBudget uncounted;
        const std::optional<Rect> part = job.finish ? std::nullopt : job.part;
        Picture p = job.sizeOnly ? loadPictureSize(shared->decoder, job.path)
                                 : loadPicture(shared->decoder, job.path, job.counted ? uncounted : *shared->budget, {},
                                               part);
        if (job.finish && !job.sizeOnly) p = finishPicture(job.finish, p);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->abandoned) {
            shared->running = false;
            break;
        }
        try {
            shared->done.emplace_back(job.handle, std::move(p));
        } catch (const std::bad_alloc&) {
            continue;  // the handle stays on the empty picture
        }
        if (shared->arrived) shared->arrived();
    }
    shared.reset();
    --runningLoads;
}

std::vector<std::pair<int16_t, Picture>> PictureLoader::take() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<std::pair<int16_t, Picture>> out;
    out.swap(shared_->done);
    return out;
}

bool PictureLoader::idle() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->running && shared_->queue.empty() && shared_->done.empty() && shared_->sizes.empty();
}

bool pictureLoadsRunning() { return runningLoads.load() > 0; }

LoadingThread::LoadingThread() { ++runningLoads; }
LoadingThread::~LoadingThread() { --runningLoads; }

}  // namespace zp
