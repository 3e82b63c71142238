#include <libheif/heif.h>

#include <memory>
#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"
#include "ui/pictures/resample.h"

namespace zp::codecs {

namespace {

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

// The smallest of the picture's thumbnails that is still no smaller than the picture is
// shown at in `box`, or the picture itself. Sizes are as shown, after the file's turns.
Handle handleFor(Handle primary, const PictureBox& box) {
    if (box.empty()) return primary;
    const int w = heif_image_handle_get_width(primary.get()), h = heif_image_handle_get_height(primary.get());
    const double scale = leastDecodeScale(w, h, box);
    const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
    if (scale >= 1 || count <= 0) return primary;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), count);
    Handle best;
    for (heif_item_id id : ids) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(primary.get(), id, &t).code != heif_error_Ok) continue;
        Handle thumbnail(t);
        const int tw = heif_image_handle_get_width(t), th = heif_image_handle_get_height(t);
        // The same proportions (a thumbnail may be cut differently), and large enough.
        const bool fits = tw >= w * scale - 0.5 && th >= h * scale - 0.5 &&
                          std::abs(static_cast<double>(tw) * h - static_cast<double>(th) * w) <= std::max(w, h);
        if (fits && (!best || tw < heif_image_handle_get_width(best.get()))) best = std::move(thumbnail);
    }
    return best ? std::move(best) : std::move(primary);
}

}  // namespace

// The primary picture (or, for a box, a thumbnail large enough), turned and cut as the
// file says (the library applies its transforms), flattened onto black. The whole file is
// read first; one the library cannot decode whole gives no picture.
bool decodeHeif(PictureFile& file, PictureSink& sink) {
    const auto bytes = file.read(0, static_cast<size_t>(file.size()));
    if (!bytes || static_cast<int64_t>(bytes->size()) != file.size()) return false;
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) return false;
    heif_context_set_maximum_image_size_limit(context.get(), 65535);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes->data(), bytes->size(), nullptr).code !=
        heif_error_Ok)
        return false;
    heif_image_handle* p = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &p).code != heif_error_Ok) return false;
    const PictureBox box = sink.box();
    Handle primary(p);
    const int pw = heif_image_handle_get_width(p), ph = heif_image_handle_get_height(p);
    Handle handle = handleFor(std::move(primary), box);
    const int w = heif_image_handle_get_width(handle.get()), h = heif_image_handle_get_height(handle.get());
    // A thumbnail may stand in for a larger picture, within the limits of one read reduced.
    const bool reduced = w != pw || h != ph;
    if (!withinPictureLimits(w, h) || (reduced && !withinReducedSourceLimits(pw, ph))) return false;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok)
        return false;
    const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int iw = heif_image_get_width(decoded, heif_channel_interleaved);
    const int ih = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || !withinPictureLimits(iw, ih)) return false;
    uint32_t* into = sink.pixelsFor(iw, ih);
    if (!into) return false;
    const int step = alpha ? 4 : 3;
    for (int y = 0; y < ih; ++y) {
        const uint8_t* in = plane + static_cast<size_t>(y) * stride;
        uint32_t* out = into + static_cast<size_t>(y) * iw;
        for (int x = 0; x < iw; ++x, in += step) {
            const uint32_t rgb = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
            out[x] = alpha ? overBlack(uint32_t{in[3]} << 24 | rgb) : 0xFF000000u | rgb;
        }
    }
    return true;
}

}  // namespace zp::codecs
