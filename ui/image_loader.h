#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/image.h"
#include "ui/memory_budget.h"
#include "ui/picture_decoder.h"
#include "ui/platform.h"

namespace zp {

// Reads a picture file and decodes it by its content, straight into the buffer that keeps
// it. A missing, unreadable or undecodable file, one beyond the limits of image.h or the
// budget, or one that meets a failed allocation gives the empty 0 x 0 picture.
// With a box (a photograph), the picture is decoded for it (PictureSink::box: reduced where
// the format allows, nothing from a damaged file) and kept scaled to it, as fittedToBox
// (ui/pictures/resample.h) scales; the budget is charged for the scaled picture.
// With a part (and no box), only that part of the picture is kept (Image::partial), decoded
// into it where the decoder can (PictureSink::keepsPart), cut from the whole where not.
Picture loadPicture(const PictureDecoder& decoder, const std::string& path, PictureBudget& budget,
                    const PictureBox& box = {}, const std::optional<Rect>& part = {});
// Only the size of a picture file, as its header gives it: a picture of that size that
// keeps no pixels (Image::partial, nothing kept), or the empty one as loadPicture says.
Picture loadPictureSize(const PictureDecoder& decoder, const std::string& path);
// The size a picture file's header gives, quietly: nothing when it cannot be read.
std::optional<std::pair<int, int>> readPictureSize(const PictureDecoder& decoder, const std::string& path);
// The same with the platform's decoder and a budget of its own.
Picture loadPicture(Platform& platform, const std::string& path);

// Loads picture files on a thread of its own, one after another, so that no file, decoder
// or allocation ever holds up the thread that delivers events, and no more than one
// picture is being decoded at a time. Each picture, once made, waits in the loader until
// taken; `arrived` is called (from the loading thread) each time one is ready.
// Destroying the loader waits for nothing: a picture still loading is dropped when done.
class PictureLoader {
public:
    // The pictures take their memory from `budget` (one of their own when null).
    PictureLoader(PictureDecoder decoder, std::function<void()> arrived,
                  std::shared_ptr<PictureBudget> budget = nullptr);
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;
    ~PictureLoader();

    // Queues a file; its picture comes back from take() with `handle`, made by `finish` from
    // the decoded one when given (on the loading thread).
    using Finish = std::function<Picture(const Picture&)>;
    void load(int16_t handle, std::string path, Finish finish = {});
    // The same for a picture of which only a part may be kept: its header is read first, its
    // size given by takeSizes() (with `arrived`), and it is decoded once keepPart() has said
    // what to keep of it (the whole, after a few seconds without word).
    void loadPart(int16_t handle, std::string path);
    struct SizeRead {
        int16_t handle;
        int width, height;
    };
    std::vector<SizeRead> takeSizes();
    // What to keep of the picture whose size was given: that part, or (nullopt) all of it.
    void keepPart(int16_t handle, std::optional<Rect> part);
    // The same for a picture read again to replace one the budget already counts: it takes
    // nothing more from the budget (only the limits hold). With a part (and no finish), only
    // that part is kept.
    void reload(int16_t handle, std::string path, Finish finish = {}, std::optional<Rect> part = {});
    // The file queued for `handle`, if it still waits, read next: a picture its step has
    // already asked for goes before those asked for earlier but wanted later.
    void hurry(int16_t handle);
    // The file queued for `handle`, if it still waits, is read for its size alone.
    void sizeOnly(int16_t handle);
    // While held, files are queued but the loading thread does not start: it would compete
    // with covering the screen for the processors and memory. release() starts it.
    void hold();
    void release();
    std::vector<std::pair<int16_t, Picture>> take();
    bool idle() const;

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);
    void startThread();  // with the mutex held, the queue not empty and no thread running
    std::shared_ptr<Shared> shared_;
};

// `finish` run over a decoded picture; the empty picture stays as it is, and one that `finish`
// cannot make (no memory) becomes it.
Picture finishPicture(const PictureLoader::Finish& finish, const Picture& decoded);

// Whether a loading thread of this process is still at work: the process then ends
// without the clean-up of static objects, which that thread may still be using.
bool pictureLoadsRunning();
// Counts the thread that makes it among those loading pictures, for as long as it lives.
struct LoadingThread {
    LoadingThread();
    ~LoadingThread();
    LoadingThread(const LoadingThread&) = delete;
    LoadingThread& operator=(const LoadingThread&) = delete;
};

}  // namespace zp
