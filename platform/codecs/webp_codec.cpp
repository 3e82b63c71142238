#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"
#include "ui/pictures/resample.h"

namespace zp::codecs {

namespace {

// The orientation the file's EXIF chunk asks for, or none.
Orientation orientationOf(const WebPDemuxer* demux) {
    WebPChunkIterator chunk;
    Orientation turn;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        std::span<const uint8_t> exif(chunk.chunk.bytes, chunk.chunk.size);
        // Some writers keep the "Exif\0\0" of a JPEG's block before the TIFF header.
        if (exif.size() >= 6 && std::equal(exif.begin(), exif.begin() + 6, "Exif\0\0")) exif = exif.subspan(6);
        turn = orientationFromExif(tiffOrientation(exif.data(), exif.size()));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return turn;
}

// The size a w x h picture (as stored, before `turn`) is decoded at for `box`: reduced by
// the library's own area averaging to no less than three times its size in the box (the
// filter after it does the rest; at twice, the averaging's blur showed, 2.5 dB further from
// a Lanczos filter's picture), or as it is.
std::pair<int, int> decodedSize(int w, int h, Orientation turn, const PictureBox& box) {
    const int shownW = turn.quarter ? h : w, shownH = turn.quarter ? w : h;
    const double scale = box.empty() ? 1 : std::min(1.0, 3 * leastDecodeScale(shownW, shownH, box));
    if (scale >= 1) return {w, h};
    auto side = [scale](int v) { return std::max(1, static_cast<int>(std::ceil(v * scale - 1e-9))); };
    return {side(w), side(h)};
}

bool decodeFrame(const WebPData& fragment, int storedW, int storedH, Orientation turn, PictureSink& sink) {
    const PictureBox box = sink.box();
    const auto [w, h] = decodedSize(storedW, storedH, turn, box);
    const bool reduced = w != storedW || h != storedH;
    if (!withinPictureLimits(w, h) || (reduced && !withinReducedSourceLimits(storedW, storedH))) return false;
    uint32_t* into = turn.quarter ? sink.pixelsFor(h, w) : sink.pixelsFor(w, h);
    if (!into) return false;
    std::vector<uint32_t> asStored;
    if (!turn.none()) asStored.resize(static_cast<size_t>(w) * h);
    uint32_t* decoded = turn.none() ? into : asStored.data();
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (reduced) {
        config.options.use_scaling = 1;
        config.options.scaled_width = w;
        config.options.scaled_height = h;
    }
    // BGRA bytes are the pixels 0xAARRGGBB, straight alpha, on a little-endian system.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(decoded);
    config.output.u.RGBA.stride = w * 4;
    config.output.u.RGBA.size = static_cast<size_t>(w) * h * 4;
    const bool ok = WebPDecode(fragment.bytes, fragment.size, &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    if (!ok) return false;
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) decoded[i] = overBlack(decoded[i]);
    if (!turn.none())
        for (int y = 0; y < h; ++y) placeRow(decoded + static_cast<size_t>(y) * w, y, w, h, turn, into);
    return true;
}

}  // namespace

// A still picture, or the first frame of an animation (at its own size), flattened onto
// black; the whole file is read first, as the library decodes from memory. For a box it is
// decoded reduced, and may then come from a file larger than a picture may be.
bool decodeWebp(PictureFile& file, PictureSink& sink) {
    const auto bytes = file.read(0, static_cast<size_t>(file.size()));
    if (!bytes || static_cast<int64_t>(bytes->size()) != file.size()) return false;
    const WebPData data{bytes->data(), bytes->size()};
    WebPDemuxer* demux = WebPDemux(&data);  // the whole file, or nothing: a file cut short is refused
    if (!demux) return false;
    WebPIterator frame;
    bool ok = false;
    if (WebPDemuxGetFrame(demux, 1, &frame)) {
        const Orientation turn = orientationOf(demux);
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) == VP8_STATUS_OK)
            ok = decodeFrame(frame.fragment, features.width, features.height, turn, sink);
        WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demux);
    return ok;
}

}  // namespace zp::codecs
