/*
 * Gives decoders one way to read a picture's bytes, from a disk file or from memory, and tells its
 * format from the first of them. openPictureFile tries the disk first and turns to the carried
 * bytes only when no descriptor comes back. Disk reads go through one buffered piece, which readAt
 * moves to wherever the decoder asks next. decodeBytes joins a memory file to a sink that owns the
 * resulting picture.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "ui/picture_decoder.h"
#include "ui/system_files.h"

namespace zp {

namespace {

// A picture file read from the disk in large pieces: decoders ask for a few KB at a time,
// and on a slow disk or a network share every read may cost as much as a whole piece.
class DescriptorFile final : public PictureFile {
public:
    // Takes over the descriptor and closes it when destroyed. The piece gets its memory at the
    // first read that needs it.
    DescriptorFile(int fd, int64_t size, size_t pieceBytes) : fd_(fd), size_(size), pieceBytes_(pieceBytes) {}
    ~DescriptorFile() override { closeFile(fd_); }
    int64_t size() const override { return size_; }
    size_t readAt(int64_t offset, void* into, size_t n) override {
        if (offset < 0 || offset >= size_) return 0;
        if (static_cast<int64_t>(n) > size_ - offset) n = static_cast<size_t>(size_ - offset);
        // A request must lie wholly inside the piece to be served from it. With a piece of 16384
        // bytes at 0, 100 bytes at 16300 end at 16400, so a new piece is read from 16300 on.
        if (offset < pieceAt_ || offset + static_cast<int64_t>(n) > pieceAt_ + static_cast<int64_t>(piece_.size())) {
            // A request as large as a piece gains nothing from buffering, so it goes straight into
            // the caller's memory and leaves the piece as it was.
            if (n >= pieceBytes_ || !readPiece(offset)) return readFileAt(fd_, offset, into, n);
            // The new piece may be shorter than asked for, or empty after a failed read; the copy
            // must not run past it.
            n = std::min(n, piece_.size());
        }
        std::memcpy(into, piece_.data() + (offset - pieceAt_), n);
        return n;
    }

private:

    // The piece of the file from `offset` on; false (none) without the memory for it.
    bool readPiece(int64_t offset) {
        try {
            piece_.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(pieceBytes_), size_ - offset)));
        } catch (const std::bad_alloc&) {
            // An empty piece at 0 holds no byte, so the next readAt misses it and tries again.
            piece_.clear();
            pieceAt_ = 0;
            return false;
        }
        pieceAt_ = offset;
        // Cut to what was really read, because readAt takes piece_.size() as the count of valid
        // bytes.
        piece_.resize(readFileAt(fd_, offset, piece_.data(), piece_.size()));
        return true;
    }

    int fd_;
    int64_t size_;
    const size_t pieceBytes_;
    std::vector<uint8_t> piece_;
    int64_t pieceAt_ = 0;
};

class ImageSink final : public PictureSink {
public:
    Image image;
    uint32_t* pixelsFor(int width, int height) override {
        // A width already set means that pixels were handed out; a second call is refused, since
        // resizing could move the rows the decoder is writing to.
        if (image.width || !withinPictureLimits(width, height)) return nullptr;
        image.pixels.resize(static_cast<size_t>(width) * height);
        // Set only after the resize has succeeded, so a width of 0 still means no picture.
        image.width = width;
        image.height = height;
        return image.pixels.data();
    }
};

class MemoryFile final : public PictureFile {
public:
    explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
    size_t readAt(int64_t offset, void* into, size_t n) override {
        if (offset < 0 || static_cast<size_t>(offset) >= bytes_.size()) return 0;
        n = std::min(n, bytes_.size() - static_cast<size_t>(offset));
        std::memcpy(into, bytes_.data() + offset, n);
        return n;
    }

private:
    std::span<const uint8_t> bytes_;
};

// What an ISO media file's type box (at the start of HEIF and AVIF files) says it holds:
// its major brand, or failing that (a general "mif1" or "miaf") a brand it is compatible with.
PictureFormat isoMediaFormatOf(const uint8_t* head, size_t n) {
    // The box size is stored high byte first: 0, 0, 0, 28 is a box of 28 bytes. These four bytes
    // are read before n is checked, so the caller must supply at least that many.
    const uint32_t boxSize = uint32_t{head[0]} << 24 | uint32_t{head[1]} << 16 | uint32_t{head[2]} << 8 | head[3];
    if (n < 16 || std::memcmp(head + 4, "ftyp", 4) != 0 || boxSize < 16) return PictureFormat::None;
    auto brandFormat = [](const uint8_t* b) {
        for (const char* avif : {"avif", "avis"})
            if (std::memcmp(b, avif, 4) == 0) return PictureFormat::Avif;
        for (const char* heif : {"heic", "heix", "heim", "heis", "hevc", "hevx"})
            if (std::memcmp(b, heif, 4) == 0) return PictureFormat::Heif;
        return PictureFormat::None;
    };
    if (const PictureFormat major = brandFormat(head + 8); major != PictureFormat::None) return major;
    const size_t end = std::min<size_t>(boxSize, n);
    // Compatible brands start at 16, after the major brand at 8 and the minor version at 12. A box
    // of 28 bytes has them at 16, 20 and 24. Those beyond the bytes read are not seen.
    for (size_t at = 16; at + 4 <= end; at += 4)
        if (const PictureFormat compatible = brandFormat(head + at); compatible != PictureFormat::None)
            return compatible;
    return PictureFormat::None;
}

}  // namespace

std::optional<std::vector<uint8_t>> PictureFile::read(int64_t offset, size_t n) {
    try {
        std::vector<uint8_t> bytes(n);
        // At the end of the file, or when readAt gives 0, the vector comes back empty; nullopt
        // stands for memory running out.
        bytes.resize(readAt(offset, bytes.data(), n));
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

PictureFormat pictureFormatOf(PictureFile& file) {
    uint8_t head[64] = {};
    const size_t n = file.readAt(0, head, sizeof head);
    // Four bytes are enough for the JPEG, GIF and BMP tests below; the longer signatures check n
    // themselves.
    if (n < 4) return PictureFormat::None;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && std::memcmp(head, png, 8) == 0) return PictureFormat::Png;
    if (head[0] == 0xFF && head[1] == 0xD8) return PictureFormat::Jpeg;
    if (std::memcmp(head, "GIF8", 4) == 0) return PictureFormat::Gif;
    if (head[0] == 'B' && head[1] == 'M') return PictureFormat::Bmp;
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return PictureFormat::Webp;
    return isoMediaFormatOf(head, n);
}

namespace {
// Never destroyed: a loading thread may still look here while the process ends.
std::vector<CarriedPictureFile>& carried() {
    static auto* const files = new std::vector<CarriedPictureFile>;
    return *files;
}

std::unique_ptr<PictureFile> openCarried(const std::string& path) {
    // The file handed out only points at the carried bytes and copies none of them. The size limit
    // is the one for files on disk.
    for (const CarriedPictureFile& f : carried())
        if (f.path == path && static_cast<int64_t>(f.bytes.size()) <= kMaxImageFileBytes)
            return std::make_unique<MemoryFile>(f.bytes);
    return nullptr;
}
}  // namespace

void carryPictureFiles(std::vector<CarriedPictureFile> files) { carried() = std::move(files); }

std::unique_ptr<PictureFile> openPictureFile(const std::string& path, size_t pieceBytes) {
    int64_t size = 0;
    const int fd = openRegularFile(path, kMaxImageFileBytes, size);
    if (fd < 0) {
        try {
            return openCarried(path);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    try {
        return std::make_unique<DescriptorFile>(fd, size, pieceBytes);
    } catch (const std::bad_alloc&) {
        // No DescriptorFile exists to own the descriptor yet, so it has to be closed here.
        closeFile(fd);
        return nullptr;
    }
}

std::unique_ptr<PictureFile> memoryPictureFile(std::span<const uint8_t> bytes) {
    return std::make_unique<MemoryFile>(bytes);
}

Image decodeBytes(bool (&decoder)(PictureFile&, PictureSink&), std::span<const uint8_t> bytes) {
    MemoryFile file(bytes);
    ImageSink sink;
    try {
        // The width check catches a decoder that reports success without having been given any
        // pixels.
        if (!decoder(file, sink) || sink.image.width == 0) return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return std::move(sink.image);
}

}  // namespace zp
