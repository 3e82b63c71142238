#include <webp/decode.h>
#include <webp/demux.h>

#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"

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

}  // namespace

// A still picture, or the first frame of an animation (at its own size), flattened onto
// black; the whole file is read first, as the library decodes from memory.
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
        if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) == VP8_STATUS_OK &&
            withinPictureLimits(features.width, features.height)) {
            const int w = features.width, h = features.height;
            uint32_t* into = turn.quarter ? sink.pixelsFor(h, w) : sink.pixelsFor(w, h);
            std::vector<uint32_t> asStored;
            if (into && !turn.none()) asStored.resize(static_cast<size_t>(w) * h);
            uint32_t* decoded = turn.none() ? into : asStored.data();
            const size_t bytesOut = static_cast<size_t>(w) * h * 4;
            // BGRA bytes are the pixels 0xAARRGGBB, straight alpha, on a little-endian system.
            if (into && WebPDecodeBGRAInto(frame.fragment.bytes, frame.fragment.size, reinterpret_cast<uint8_t*>(decoded),
                                           bytesOut, w * 4)) {
                const size_t count = static_cast<size_t>(w) * h;
                for (size_t i = 0; i < count; ++i) decoded[i] = overBlack(decoded[i]);
                if (!turn.none())
                    for (int y = 0; y < h; ++y) placeRow(decoded + static_cast<size_t>(y) * w, y, w, h, turn, into);
                ok = true;
            }
        }
        WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demux);
    return ok;
}

}  // namespace zp::codecs
