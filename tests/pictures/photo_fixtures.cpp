/*
 * Turns 0xRRGGBB pixels into WebP, HEIF and AVIF files held in memory. The three encoders share
 * one step, unpacking the pixels to three bytes each, and none of them turns the pixels: the
 * orientation is only recorded beside them, for a decoder to apply. WebP carries it in the same
 * small TIFF block that is offered to other callers, while HEIF and AVIF use properties of their
 * own. Library calls are chained so that the first failure skips the rest, the clean-up still
 * runs, and the result is empty.
 */
#include "tests/pictures/photo_fixtures.h"

#include <avif/avif.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>

namespace zp::test {

namespace {

// Writes red, green, blue in that order and drops the top byte, so 0xDC2828 becomes DC 28 28. Rows
// follow each other without padding, which is why the callers give w * 3 as the row length.
std::vector<uint8_t> rgbBytes(std::span<const uint32_t> pixels) {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return rgb;
}

}  // namespace

// The value sits in the low byte of a four-byte field, so orientation 6 is written 06 00 00 00.
// The whole block is 26 bytes: 8 of header, 2 of count, 12 of entry and 4 of next offset.
std::vector<uint8_t> exifWithOrientation(int orientation) {
    return {'I', 'I', 0x2A, 0, 8, 0, 0, 0,                            // header, first directory at 8
            1, 0,                                                      // one entry:
            0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0,  // orientation, one short
            0, 0, 0, 0};                                               // no next directory
}

std::vector<uint8_t> encodeWebpPhoto(std::span<const uint32_t> pixels, int w, int h, int orientation) {
    const std::vector<uint8_t> rgb = rgbBytes(pixels);
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeRGB(rgb.data(), w, h, w * 3, 92, &encoded);
    if (size == 0) return {};
    std::vector<uint8_t> out;
    WebPMux* mux = WebPMuxNew();
    const WebPData image{encoded, size};
    const std::vector<uint8_t> exif = exifWithOrientation(orientation);
    const WebPData exifData{exif.data(), exif.size()};
    WebPData assembled{nullptr, 0};
    // The 1 makes the mux keep its own copies of the image and the EXIF block. The assembled file
    // belongs to the library, so it is copied out before being cleared below.
    if (WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK && WebPMuxSetChunk(mux, "EXIF", &exifData, 1) == WEBP_MUX_OK &&
        WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK)
        out.assign(assembled.bytes, assembled.bytes + assembled.size);
    // Starts out as null and zero, so clearing it is harmless when an earlier step failed and
    // nothing was assembled.
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(encoded);
    return out;
}

std::vector<uint8_t> encodeHeifPhoto(std::span<const uint32_t> pixels, int w, int h, int orientation,
                                     int thumbnailSide) {
    std::vector<uint8_t> out;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, w, h, 8).code == heif_error_Ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const std::vector<uint8_t> rgb = rgbBytes(pixels);
        // The library may pad its rows, so stride can be larger than w * 3 and the picture cannot
        // be copied in one block.
        for (int y = 0; y < h; ++y) std::memcpy(plane + static_cast<size_t>(y) * stride, rgb.data() + y * w * 3, w * 3);
        heif_encoder_set_lossy_quality(encoder, 90);
        heif_encoding_options* options = heif_encoding_options_alloc();
        // libheif numbers its orientations 1 to 8 as EXIF does, so the value passes straight
        // through.
        options->image_orientation = static_cast<heif_orientation>(orientation);
        heif_image_handle* handle = nullptr;
        bool ok = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
        // The thumbnail is made from the same image to fit a square of this side, keeping its
        // shape: 256 x 160 with a side of 64 gives 64 x 40. A side of 0 leaves it out.
        if (ok && thumbnailSide > 0) {
            heif_image_handle* thumbnail = nullptr;
            ok = heif_context_encode_thumbnail(context, image, handle, encoder, options, thumbnailSide, &thumbnail).code ==
                 heif_error_Ok;
            if (thumbnail) heif_image_handle_release(thumbnail);
        }
        heif_encoding_options_free(options);
        if (handle) heif_image_handle_release(handle);
        heif_writer writer{};
        writer.writer_api_version = 1;
        // The library takes a plain C function, so the lambda captures nothing and gets the output
        // vector through the user pointer. It appends, so the data may come in more than one
        // piece.
        writer.write = [](heif_context*, const void* data, size_t size, void* to) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(to);
            bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        };
        // Clearing drops whatever was appended before a failed write, so a caller never gets part
        // of a file.
        if (ok && heif_context_write(context, &writer, &out).code != heif_error_Ok) out.clear();
    }
    // Both pointers begin as null and are set only by the chain above, so just what was created is
    // released. The context goes last.
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

std::vector<uint8_t> encodeAvifPhoto(std::span<const uint32_t> pixels, int w, int h, int orientation) {
    // The rotation (quarter turns anticlockwise) and mirror (0 none, 1 top and bottom
    // exchanged, 2 left and right) after it that show the picture as `orientation` asks.
    static const int quarters[9] = {0, 0, 0, 2, 0, 1, 3, 1, 1};
    // Both tables are indexed by orientation, 1 to 8; entry 0 is only filler. For 5, the quarter
    // turn shows stored (W - 1 - y, x) at (x, y); exchanging top and bottom then replaces y by W -
    // 1 - y, which leaves stored (y, x), the transposed picture.
    static const int mirrors[9] = {0, 0, 2, 0, 1, 1, 0, 2, 0};
    std::vector<uint8_t> out;
    avifImage* image = avifImageCreate(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, AVIF_PIXEL_FORMAT_YUV444);
    avifRGBImage rgb;
    // The defaults take size and depth from the image but assume four channels, so the format is
    // set to three afterwards. The pixels stay in `bytes`, which must live until the conversion
    // below.
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGB;
    std::vector<uint8_t> bytes = rgbBytes(pixels);
    rgb.pixels = bytes.data();
    rgb.rowBytes = static_cast<uint32_t>(w) * 3;
    if (quarters[orientation]) {
        image->transformFlags |= AVIF_TRANSFORM_IROT;
        image->irot.angle = static_cast<uint8_t>(quarters[orientation]);
    }
    // The flag is what makes the property count, so orientation 1 writes neither. The table keeps
    // 0 for no mirror while the library's modes start at 0, hence the - 1.
    if (mirrors[orientation]) {
        image->transformFlags |= AVIF_TRANSFORM_IMIR;
        image->imir.mode = static_cast<uint8_t>(mirrors[orientation] - 1);
    }
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    encoder->minQuantizer = encoder->maxQuantizer = 10;
    avifRWData written = AVIF_DATA_EMPTY;
    // The encoder reads the YUV planes, which the conversion fills, so the conversion has to come
    // first.
    if (avifImageRGBToYUV(image, &rgb) == AVIF_RESULT_OK && avifEncoderWrite(encoder, image, &written) == AVIF_RESULT_OK)
        out.assign(written.data, written.data + written.size);
    avifRWDataFree(&written);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return out;
}

}  // namespace zp::test
