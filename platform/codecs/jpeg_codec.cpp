#include <cstdio>  // before jpeglib.h, which uses FILE and size_t
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"
#include "ui/pictures/resample.h"

namespace zp::codecs {

namespace {

constexpr size_t kChunk = 64 * 1024;

// The file in chunks; past its end, an end-of-image marker, so a short file shows the rows
// it has (the rest grey, as the library leaves them), unless only whole pictures are wanted.
struct Source {
    jpeg_source_mgr manager{};
    PictureFile* file = nullptr;
    int64_t at = 0;
    bool ended = false;  // the library asked for bytes past the end
    JOCTET buffer[kChunk];
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
    auto* source = reinterpret_cast<Source*>(info->src);
    size_t n = source->file->readAt(source->at, source->buffer, kChunk);
    if (n == 0) {
        source->ended = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        source->at += static_cast<int64_t>(n);
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long n) {
    auto* source = reinterpret_cast<Source*>(info->src);
    while (n > 0) {
        if (source->manager.bytes_in_buffer == 0) fillInput(info);
        const size_t step = std::min(static_cast<size_t>(n), source->manager.bytes_in_buffer);
        source->manager.next_input_byte += step;
        source->manager.bytes_in_buffer -= step;
        n -= static_cast<long>(step);
    }
}

void termSource(j_decompress_ptr) {}

struct ErrorManager {
    jpeg_error_mgr manager{};
    jmp_buf jump;
    bool damaged = false;  // a warning that the picture's data is wrong or missing
};

void errorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void quietMessage(j_common_ptr) {}

// Warnings about the picture's data mark it damaged; those about the file's dressing (bytes
// between segments, an unknown JFIF revision or colour transform, a bad ICC block), which
// many cameras' files earn, do not.
void noteWarning(j_common_ptr info, int level) {
    if (level != -1) return;
    switch (info->err->msg_code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC: reinterpret_cast<ErrorManager*>(info->err)->damaged = true; break;
        default: break;
    }
    ++info->err->num_warnings;
}

int orientationOf(j_decompress_ptr info) {
    int value = 0;
    for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            value = tiffOrientation(m->data + 6, m->data_length - 6);
    return value;
}

// The reduction in eighths (1 to 8) the library decodes a width x height picture at for
// `box`: the smallest that leaves the filter at least a halving, so that the picture's
// detail is not all left to the coarse reduction of the transform.
unsigned eighthsFor(int width, int height, const PictureBox& box) {
    if (box.empty()) return 8;
    const double wanted = std::min(1.0, 2 * leastDecodeScale(width, height, box));
    return static_cast<unsigned>(std::clamp(std::ceil(wanted * 8 - 1e-9), 1.0, 8.0));
}

// Everything the library may leave by its long jump: no object here has a destructor to run.
bool decodeWith(jpeg_decompress_struct& info, ErrorManager& errors, Source& source, PictureSink& sink,
                std::vector<uint8_t>& samples, std::vector<uint32_t>& row) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&info);
    info.src = &source.manager;
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    const Orientation turn = orientationFromExif(orientationOf(&info));
    const PictureBox box = sink.box();
    if (!box.empty()) {
        // Decoded reduced by the library's scaled transform; the file itself may then be
        // larger than a picture may be, up to the limit of a source read reduced.
        if (!withinReducedSourceLimits(info.image_width, info.image_height)) return false;
        const int shownW = static_cast<int>(turn.quarter ? info.image_height : info.image_width);
        const int shownH = static_cast<int>(turn.quarter ? info.image_width : info.image_height);
        info.scale_num = eighthsFor(shownW, shownH, box);
        info.scale_denom = 8;
        info.mem->max_memory_to_use = kReducedDecodeMemoryBytes;
    }
    jpeg_calc_output_dimensions(&info);
    const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    if (!withinPictureLimits(w, h) || info.output_components != 4) return false;
    // A part is kept of a picture shown as it lies: every row decoded, its columns kept.
    const bool inPart = turn.none() && box.empty() && sink.keepsPart();
    const Rect part = inPart ? sink.part(w, h) : Rect{0, 0, w, h};
    uint32_t* into = inPart ? sink.pixelsForPart(w, h) : turn.quarter ? sink.pixelsFor(h, w) : sink.pixelsFor(w, h);
    if (!into) return false;
    const bool direct = turn.none() && !cmyk && !inPart;
    if (!direct) {
        samples.resize(static_cast<size_t>(w) * 4);
        row.resize(static_cast<size_t>(w));
    }
    auto pixel = [&](int x) {
        const uint8_t* p = samples.data() + x * 4;
        if (!cmyk) return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        const uint32_t k = p[3];
        return 0xFF000000u | (k * p[0] / 255) << 16 | (k * p[1] / 255) << 8 | (k * p[2] / 255);
    };
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW line = direct ? reinterpret_cast<JSAMPROW>(into + static_cast<size_t>(y) * w) : samples.data();
        if (jpeg_read_scanlines(&info, &line, 1) != 1) return false;
        if (direct) continue;
        if (inPart) {
            if (y < part.y || y >= part.bottom()) continue;
            uint32_t* out = into + static_cast<size_t>(y - part.y) * part.w;
            for (int x = part.x; x < part.right(); ++x) *out++ = pixel(x);
            continue;
        }
        for (int x = 0; x < w; ++x) row[x] = pixel(x);
        placeRow(row.data(), y, w, h, turn, into);
    }
    jpeg_finish_decompress(&info);
    // A photograph is shown only whole: cut short or damaged (the library warned), it is none.
    return box.empty() || (!source.ended && !errors.damaged);
}

}  // namespace

bool decodeJpeg(PictureFile& file, PictureSink& sink) {
    auto source = std::make_unique<Source>();
    source->file = &file;
    source->manager.init_source = initSource;
    source->manager.fill_input_buffer = fillInput;
    source->manager.skip_input_data = skipInput;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = termSource;
    ErrorManager errors;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.output_message = quietMessage;
    errors.manager.emit_message = noteWarning;
    std::vector<uint8_t> samples;
    std::vector<uint32_t> row;
    bool ok = false;
    try {
        ok = decodeWith(info, errors, *source, sink, samples, row);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace zp::codecs
