#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"

namespace zp::codecs {

namespace {

struct GifSource {
    PictureFile& file;
    int64_t at = 0;
};

int readFromFile(GifFileType* gif, GifByteType* into, int n) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t got = n > 0 ? source->file.readAt(source->at, into, static_cast<size_t>(n)) : 0;
    source->at += static_cast<int64_t>(got);
    return static_cast<int>(got);
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// A colour of the frame's map as opaque 0xFFRRGGBB: black for the transparent index
// (transparent pixels are flattened onto black) and without a map, white past the map's end.
uint32_t colourOf(const ColorMapObject* map, int index, int transparent) {
    if (!map || index == transparent) return 0xFF000000u;
    if (index >= map->ColorCount) return 0xFFFFFFFFu;
    const GifColorType& c = map->Colors[index];
    return 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
}

// The codes of a frame's image data, least significant bit first, read from the file sub-block
// by sub-block. They end at the block terminator or where the file does, so a file cut short
// gives every code its bytes complete.
class CodeStream {
public:
    CodeStream(PictureFile& file, int64_t at) : file_(file), at_(at) {}

    // The next code of `bits` bits, or -1 past the last.
    int next(int bits) {
        while (have_ < bits) {
            const int byte = nextByte();
            if (byte < 0) return -1;
            bits_ |= static_cast<uint32_t>(byte) << have_;
            have_ += 8;
        }
        const int code = static_cast<int>(bits_ & ((1u << bits) - 1));
        bits_ >>= bits;
        have_ -= bits;
        return code;
    }

private:
    int nextByte() {
        while (pos_ == block_.size()) {
            uint8_t length = 0;
            if (ended_ || file_.readAt(at_, &length, 1) != 1 || length == 0) {
                ended_ = true;
                return -1;
            }
            block_.resize(length);
            block_.resize(file_.readAt(at_ + 1, block_.data(), length));
            ended_ = block_.size() < length;
            at_ += 1 + length;
            pos_ = 0;
        }
        return block_[pos_++];
    }

    PictureFile& file_;
    int64_t at_;
    std::vector<uint8_t> block_;
    size_t pos_ = 0;
    bool ended_ = false;
    uint32_t bits_ = 0;
    int have_ = 0;
};

// Decodes LZW codes of the given minimum size into palette indices, handing each to `put`
// until it returns false. Stops at the end code, at the end of the data, and at a code the
// table does not hold yet (damaged data): what was decoded before stays.
template <class Put>
void decodeLzw(CodeStream& codes, int minimumSize, Put put) {
    constexpr int kMaxCodes = 4096;
    std::vector<uint16_t> prefix(kMaxCodes);
    std::vector<uint8_t> suffix(kMaxCodes), string(kMaxCodes);
    const int clear = 1 << minimumSize, end = clear + 1;
    int size = minimumSize + 1, next = clear + 2, previous = -1;
    uint8_t firstOfPrevious = 0;
    for (int code; (code = codes.next(size)) >= 0;) {
        if (code == clear) {
            size = minimumSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return;
        if (previous < 0) {  // the first code after a clear: a single index
            if (code > clear) return;
            if (!put(static_cast<uint8_t>(code))) return;
            previous = code;
            firstOfPrevious = static_cast<uint8_t>(code);
            continue;
        }
        if (code >= next && next == kMaxCodes) return;
        code = std::min(code, next);
        // The string of `code` (of the previous code and its own first index when it is the
        // one being defined), written backwards, then handed out in order.
        int length = 0, c = code;
        if (code == next) {
            string[length++] = firstOfPrevious;
            c = previous;
        }
        while (c >= clear) {
            string[length++] = suffix[c];
            c = prefix[c];
        }
        string[length++] = static_cast<uint8_t>(c);
        const uint8_t first = static_cast<uint8_t>(c);
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = first;
            ++next;
            if (next == 1 << size && size < 12) ++size;
        }
        for (int i = length - 1; i >= 0; --i)
            if (!put(string[i])) return;
        previous = code;
        firstOfPrevious = first;
    }
}

}  // namespace

// The first frame on the picture's logical screen, which the background colour fills where
// the frame does not reach. The library reads the file's blocks up to the frame's data; the
// data itself is decoded here, so that every pixel its bytes hold is shown.
bool decodeGif(PictureFile& file, PictureSink& sink) {
    GifSource source{file};
    int error = 0;
    GifCloser closer{DGifOpen(&source, readFromFile, &error)};
    GifFileType* gif = closer.gif;
    if (!gif) return false;
    const int w = gif->SWidth, h = gif->SHeight;
    if (!withinPictureLimits(w, h)) return false;
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    // A file that ends before the frame's first data byte holds no picture.
    uint8_t firstBlock[2] = {};
    const size_t got = file.readAt(source.at, firstBlock, 2);
    if (got == 0 || (firstBlock[0] != 0 && got < 2)) return false;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    uint32_t* into = sink.pixelsFor(w, h);
    if (!into) return false;
    const uint32_t background = colourOf(map, gif->SBackGroundColor, transparent);
    std::fill(into, into + static_cast<size_t>(w) * h, background);
    if (frame.Width <= 0 || frame.Height <= 0) return true;
    // The frame's own pixels are black until its data reaches them, so a frame cut short or
    // garbled shows the pixels decoded before the damage over black.
    for (int y = std::max(0, frame.Top); y < std::min(h, frame.Top + frame.Height); ++y)
        for (int x = std::max(0, frame.Left); x < std::min(w, frame.Left + frame.Width); ++x)
            into[static_cast<size_t>(y) * w + x] = 0xFF000000u;
    // The library has read the frame's descriptor, its colours and the code size before its data.
    uint8_t minimumSize = 0;
    // A photograph (a picture for a box) is shown only whole: a frame cut short is none.
    const bool wholeOnly = !sink.box().empty();
    if (file.readAt(source.at - 1, &minimumSize, 1) != 1 || minimumSize < 1 || minimumSize > 11) return !wholeOnly;
    // Interlaced rows come in four passes; until a later pass brings its own rows, each row
    // also stands in for those below it that the later passes fill, so a frame cut short in
    // an early pass shows the whole picture coarsely.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2}, span[4] = {8, 4, 2, 1};
    const int left = std::max(0, frame.Left), right = std::min(w, frame.Left + frame.Width);
    auto standIn = [&](int fromY, int rows) {
        const int y = frame.Top + fromY;
        if (y < 0 || y >= h || left >= right) return;
        for (int r = 1; r < rows && fromY + r < frame.Height && y + r < h; ++r)
            std::copy(into + static_cast<size_t>(y) * w + left, into + static_cast<size_t>(y) * w + right,
                      into + static_cast<size_t>(y + r) * w + left);
    };
    int pass = 0, fy = 0, fx = 0;
    bool complete = false;
    CodeStream codes(file, source.at);
    decodeLzw(codes, minimumSize, [&](uint8_t index) {
        const int x = frame.Left + fx, y = frame.Top + fy;
        if (y >= 0 && y < h && x >= 0 && x < w) into[static_cast<size_t>(y) * w + x] = colourOf(map, index, transparent);
        if (++fx < frame.Width) return true;
        if (frame.Interlace) standIn(fy, span[pass]);
        fx = 0;
        fy += frame.Interlace ? step[pass] : 1;
        while (frame.Interlace && fy >= frame.Height && ++pass < 4) fy = start[pass];
        complete = fy >= frame.Height;
        return !complete;
    });
    return complete || !wholeOnly;
}

}  // namespace zp::codecs
