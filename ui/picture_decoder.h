#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/image.h"

namespace zp {

// A picture file opened for decoding: a regular file of at most kMaxImageFileBytes, read
// at any offset. Used by one thread at a time.
class PictureFile {
public:
    virtual ~PictureFile() = default;
    virtual int64_t size() const = 0;
    // Reads up to n bytes at `offset`; returns how many (0 at the end or on an error).
    virtual size_t readAt(int64_t offset, void* into, size_t n) = 0;
    // n bytes from `offset` (fewer at the end); nothing when memory or the read fails.
    std::optional<std::vector<uint8_t>> read(int64_t offset, size_t n);
};

// How a picture meets the box it is shown in: whole inside it, its proportions kept, or
// filling it, cut about its centre to the box's proportions.
enum class BoxFit { Whole, Fill };

// The size a picture is shown at. An empty box (0 x 0) shows it at its own size.
struct PictureBox {
    int width = 0, height = 0;
    BoxFit fit = BoxFit::Whole;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Where a decoder puts a picture. Once the header has given the size (as shown, after any
// orientation the file asks for), the decoder asks for the rows to fill: width * height
// pixels 0xFFRRGGBB, uninitialised. Nothing comes back when the picture is not to be
// loaded (beyond the limits or the memory budget, or no memory), and the decoder stops.
class PictureSink {
public:
    virtual uint32_t* pixelsFor(int width, int height) = 0;
    // The box the picture will be scaled to afterwards (ui/pictures/fitted_picture.h), or
    // empty. With a box, a decoder may give the picture reduced, as its format allows,
    // to any size no smaller than leastDecodeScale() asks (and so read files larger than
    // the limits when the reduced picture is within them); and a file cut short or damaged
    // anywhere gives no picture at all, never the part that was read.
    virtual PictureBox box() const { return {}; }

    // Whether only a part of the picture is kept (no box then), and which part of a
    // width x height one (as shown, within it; possibly empty). A decoder that can writes
    // only that part's rows, pixelsForPart(width, height): part.w * part.h pixels, or for an
    // empty part a place that takes none; it still decodes every row, so that a file
    // damaged outside the part gives what it gives whole. One that cannot (an interlaced
    // PNG, a turned JPEG, another format) asks for the whole and the part is cut from it.
    virtual bool keepsPart() const { return false; }
    virtual Rect part(int width, int height) const { return {0, 0, width, height}; }
    virtual uint32_t* pixelsForPart(int, int) { return nullptr; }
    // Whether the size alone is read, ahead of the decoding proper (the decoder stops at
    // pixelsFor, which gives nothing).
    virtual bool readsAhead() const { return false; }

protected:
    ~PictureSink() = default;
};

// The formats the decoders take, as a file's first bytes name them (None: anything else,
// or a file too short to tell). WebP, HEIF and AVIF are read for photographs only, by
// the system's own libraries where it has them.
enum class PictureFormat { None, Png, Jpeg, Gif, Bmp, Webp, Heif, Avif };
PictureFormat pictureFormatOf(PictureFile& file);

// A platform's decoder: decodes the picture in `file` by its content into `sink` and says
// whether every pixel was written. It may run on a thread of its own, at any time, even
// after the platform is gone: it holds all it needs.
using PictureDecoder = std::function<bool(PictureFile& file, PictureSink& sink)>;

// Opens a picture file without waiting on it (a FIFO or a device is refused, not waited
// for): nothing when it is no regular file of at most kMaxImageFileBytes, or cannot be read.
// A path the program carries bytes for (carryPictureFiles) that cannot be opened gives them.
// It is read from the disk in pieces of `pieceBytes` (a whole picture's file in large ones; a
// header in small ones, which on a slow disk cost little more than the header itself).
inline constexpr size_t kPictureFilePieceBytes = 4 * 1024 * 1024;
inline constexpr size_t kHeaderPieceBytes = 16 * 1024;
std::unique_ptr<PictureFile> openPictureFile(const std::string& path, size_t pieceBytes = kPictureFilePieceBytes);

// Bytes in memory read as a picture file (they must outlive it), for tests and tools.
std::unique_ptr<PictureFile> memoryPictureFile(std::span<const uint8_t> bytes);

// Pictures a program carries inside itself, each standing in for the file at its path; the
// bytes stay valid for the process's life. Set once, before any picture loads.
struct CarriedPictureFile {
    std::string path;
    std::span<const uint8_t> bytes;
};
void carryPictureFiles(std::vector<CarriedPictureFile> files);

// Pictures in memory, for tests and tools: `decoder` run over `bytes` into a picture of its
// own; the empty picture when it fails or memory runs out.
Image decodeBytes(bool (&decoder)(PictureFile&, PictureSink&), std::span<const uint8_t> bytes);

}  // namespace zp
