#include "ui/image_loader.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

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

    uint32_t* pixelsFor(int width, int height) override {
        if (asked_) return nullptr;
        asked_ = true;
        if (!withinPictureLimits(width, height)) {
            refusal_ = std::to_string(width) + " x " + std::to_string(height) +
                       " is beyond 16384 pixels a side or 32 megapixels";
            return nullptr;
        }
        if (sizeOnly_) {
            // The header is all that is read: the decoder stops here.
            image_.width = width;
            image_.height = height;
            image_.partial = true;
            return nullptr;
        }
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        const auto bytes = static_cast<int64_t>(count * sizeof(uint32_t));
        if (!budget_.take(bytes)) {
            refusal_ = std::to_string(width) + " x " + std::to_string(height) + " would take the pictures past " +
                       std::to_string(budget_.total() / (1024 * 1024)) + " MiB together";
            return nullptr;
        }
        taken_ = bytes;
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

private:
    PictureBudget& budget_;
    std::string refusal_;
    bool told_ = false;
    const std::string& path_;
    const PictureBox box_;
    const bool sizeOnly_;
    Image image_;
    int64_t taken_ = 0;
    bool asked_ = false;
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
                    const PictureBox& box) {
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
        const std::unique_ptr<PictureFile> file = openPictureFile(path);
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

Picture loadPicture(Platform& platform, const std::string& path) {
    PictureBudget budget;
    return loadPicture(platform.pictureDecoder(), path, budget);
}

// ---- the loading thread ----

struct PictureLoader::Shared {
    std::mutex mutex;
    PictureDecoder decoder;
    std::function<void()> arrived;
    std::shared_ptr<PictureBudget> budget;
    struct Job {
        int16_t handle = 0;
        std::string path;
        Finish finish;
        bool sizeOnly = false;
        bool counted = false;  // already counted by the budget (a picture read again)
    };
    std::deque<Job> queue;
    std::vector<std::pair<int16_t, Picture>> done;
    bool running = false;
    bool held = false;
    bool abandoned = false;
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
}

void PictureLoader::load(int16_t handle, std::string path, Finish finish) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->queue.push_back({handle, std::move(path), std::move(finish)});
    if (!shared_->running && !shared_->held) startThread();
}

void PictureLoader::reload(int16_t handle, std::string path, Finish finish) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    Shared::Job job{handle, std::move(path), std::move(finish)};
    job.counted = true;
    shared_->queue.push_back(std::move(job));
    if (!shared_->running && !shared_->held) startThread();
}

void PictureLoader::hurry(int16_t handle) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    auto& queue = shared_->queue;
    const auto job = std::find_if(queue.begin(), queue.end(), [&](const Shared::Job& j) { return j.handle == handle; });
    if (job != queue.end()) std::rotate(queue.begin(), job, job + 1);
}

void PictureLoader::sizeOnly(int16_t handle) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    for (auto& job : shared_->queue)
        if (job.handle == handle) job.sizeOnly = true;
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
        std::thread(run, shared_).detach();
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

void PictureLoader::run(std::shared_ptr<Shared> shared) {
    for (;;) {
        Shared::Job job;
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->queue.empty() || shared->abandoned) {
                shared->running = false;
                break;
            }
            job = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        PictureBudget uncounted;
        Picture p = job.sizeOnly ? loadPictureSize(shared->decoder, job.path)
                                 : loadPicture(shared->decoder, job.path, job.counted ? uncounted : *shared->budget);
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
    return !shared_->running && shared_->queue.empty() && shared_->done.empty();
}

bool pictureLoadsRunning() { return runningLoads.load() > 0; }

LoadingThread::LoadingThread() { ++runningLoads; }
LoadingThread::~LoadingThread() { --runningLoads; }

}  // namespace zp
