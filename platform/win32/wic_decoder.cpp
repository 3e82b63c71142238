#include "platform/win32/wic_decoder.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "platform/win32/exif_orientation.h"

namespace zp::win32 {

namespace {

// Owns one COM reference.
template <class T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { if (p_) p_->Release(); }
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// The picture file as a COM stream, read where the decoder asks. It lives on the stack
// of one decode and is never handed out beyond it.
class FileStream final : public IStream {
public:
    explicit FileStream(PictureFile& file) : file_(file) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG n, ULONG* read) override {
        const size_t got = file_.readAt(pos_, into, n);
        pos_ += static_cast<int64_t>(got);
        if (read) *read = static_cast<ULONG>(got);
        return got == n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override {
        int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? pos_ : file_.size();
        const int64_t to = base + move.QuadPart;
        if (to < 0) return STG_E_INVALIDFUNCTION;
        pos_ = to;
        if (at) at->QuadPart = static_cast<ULONGLONG>(pos_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = static_cast<ULONGLONG>(file_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    PictureFile& file_;
    int64_t pos_ = 0;
    std::atomic<ULONG> refs_{1};
};

// COM for this thread, for as long as one decode runs: a thread that has it already (the
// event thread) keeps its own.
class ComScope {
public:
    ComScope() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComScope() { if (joined_) CoUninitialize(); }

private:
    bool joined_;
};

// Whether the reader the system chose is for the format the file's first bytes name. AVIF
// has no container of its own in every system's headers: any reader that takes it will do.
bool readerFits(const GUID& f, PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return f == GUID_ContainerFormatPng;
        case PictureFormat::Bmp: return f == GUID_ContainerFormatBmp;
        case PictureFormat::Jpeg: return f == GUID_ContainerFormatJpeg;
        case PictureFormat::Gif: return f == GUID_ContainerFormatGif;
        case PictureFormat::Webp: return f == GUID_ContainerFormatWebp;
        case PictureFormat::Heif: return f == GUID_ContainerFormatHeif;
        case PictureFormat::Avif: return true;
        case PictureFormat::None: break;
    }
    return false;
}

// Straight BGRA to an opaque pixel over black.
uint32_t flattened(uint32_t bgra) {
    const uint32_t a = bgra >> 24;
    if (a == 255) return bgra;
    auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    const uint32_t r = scale((bgra >> 16) & 0xFF), g = scale((bgra >> 8) & 0xFF), b = scale(bgra & 0xFF);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The EXIF orientation a metadata query names (1 to 8), or 0.
int orientationByQuery(IWICBitmapFrameDecode* frame, const wchar_t* query) {
    int orientation = 0;
    Com<IWICMetadataQueryReader> reader;
    if (SUCCEEDED(frame->GetMetadataQueryReader(reader.out()))) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2 && value.uiVal >= 1 &&
            value.uiVal <= 8)
            orientation = value.uiVal;
        PropVariantClear(&value);
    }
    return orientation;
}

// A WebP's EXIF chunk, found by walking the file's chunks: its orientation, or 0.
int webpOrientation(PictureFile& file) {
    int64_t at = 12;  // after "RIFF", the size and "WEBP"
    for (int chunks = 0; chunks < 64 && at + 8 <= file.size(); ++chunks) {
        uint8_t head[8];
        if (file.readAt(at, head, 8) != 8) return 0;
        const uint32_t size = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
        if (std::equal(head, head + 4, "EXIF")) {
            const auto body = file.read(at + 8, std::min<uint32_t>(size, 64 * 1024));
            return body ? exifBlockOrientation(*body) : 0;
        }
        at += 8 + static_cast<int64_t>(size) + (size & 1);
    }
    return 0;
}

// How the camera asks for the picture to be turned (its EXIF orientation, 1 to 8): a JPEG's
// from the frame's metadata, or else (the metadata readers of some systems do not know
// JPEG's) from the file's own EXIF block; a WebP's from its EXIF chunk; a HEIF's or AVIF's
// from the property the system's reader gives for it. 1, as it lies, when nothing says.
int orientationOf(IWICBitmapFrameDecode* frame, PictureFile& file, PictureFormat format) {
    int orientation = 0;
    if (format == PictureFormat::Jpeg) {
        orientation = orientationByQuery(frame, L"/app1/ifd/{ushort=274}");
        if (orientation == 0) {
            std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(file.size(), kExifHeadBytes)));
            head.resize(file.readAt(0, head.data(), head.size()));
            orientation = exifOrientation(head);
        }
    } else if (format == PictureFormat::Webp) {
        orientation = webpOrientation(file);
    } else if (format == PictureFormat::Heif || format == PictureFormat::Avif) {
        orientation = orientationByQuery(frame, L"System.Photo.Orientation");
    }
    return orientation == 0 ? 1 : orientation;
}

// Copies a w x h picture into `into`, turned as the orientation says; orientations 5 to 8
// swap its width and height.
void copyTurned(const uint32_t* from, int w, int h, int orientation, uint32_t* into) {
    const bool across = orientation >= 5;
    const int ow = across ? h : w, oh = across ? w : h;
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;                  // mirrored
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;  // upside down
                case 4: sy = h - 1 - y; break;                  // flipped
                case 5: sx = y; sy = x; break;                  // mirrored, a quarter turn left
                case 6: sx = y; sy = h - 1 - x; break;          // a quarter turn right
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;  // mirrored, a quarter turn right
                case 8: sx = w - 1 - y; sy = x; break;          // a quarter turn left
                default: break;
            }
            into[static_cast<size_t>(y) * ow + x] = from[static_cast<size_t>(sy) * w + sx];
        }
    }
}

}  // namespace

bool decodePictureWithWic(PictureFile& file, PictureSink& sink) {
    if (file.size() <= 0 || file.size() > kMaxImageFileBytes) return false;
    const PictureFormat format = pictureFormatOf(file);
    if (format == PictureFormat::None) return false;
    const ComScope com;
    FileStream stream(file);

    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out()))))
        return false;
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(&stream, nullptr, WICDecodeMetadataCacheOnDemand, decoder.out())))
        return false;
    GUID container{};
    if (FAILED(decoder->GetContainerFormat(&container)) || !readerFits(container, format)) return false;

    Com<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&w, &h)) ||
        !withinPictureLimits(w, h))
        return false;
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom)))
        return false;

    const int orientation = orientationOf(frame.get(), file, format);
    const bool across = orientation >= 5;
    uint32_t* into = sink.pixelsFor(static_cast<int>(across ? h : w), static_cast<int>(across ? w : h));
    if (!into) return false;
    const size_t count = static_cast<size_t>(w) * h;
    // A turned picture is decoded as it lies in the file first, then copied turned.
    std::vector<uint32_t> asStored;
    uint32_t* decoded = into;
    if (orientation != 1) {
        try {
            asStored.resize(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        decoded = asStored.data();
    }
    if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(count * 4), reinterpret_cast<BYTE*>(decoded))))
        return false;
    if (orientation != 1) copyTurned(decoded, static_cast<int>(w), static_cast<int>(h), orientation, into);
    for (size_t i = 0; i < count; ++i) into[i] = flattened(into[i]);
    return true;
}

}  // namespace zp::win32
