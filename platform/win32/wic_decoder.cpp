#include "platform/win32/wic_decoder.h"

#include <windows.h>
#include <wincodec.h>

#include <atomic>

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

bool knownFormat(const GUID& f) {
    return f == GUID_ContainerFormatPng || f == GUID_ContainerFormatBmp || f == GUID_ContainerFormatJpeg ||
           f == GUID_ContainerFormatGif;
}

// Straight BGRA to an opaque pixel over black.
uint32_t flattened(uint32_t bgra) {
    const uint32_t a = bgra >> 24;
    if (a == 255) return bgra;
    auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    const uint32_t r = scale((bgra >> 16) & 0xFF), g = scale((bgra >> 8) & 0xFF), b = scale(bgra & 0xFF);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

bool decodePictureWithWic(PictureFile& file, PictureSink& sink) {
    if (file.size() <= 0 || file.size() > kMaxImageFileBytes) return false;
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
    if (FAILED(decoder->GetContainerFormat(&container)) || !knownFormat(container)) return false;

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

    uint32_t* into = sink.pixelsFor(static_cast<int>(w), static_cast<int>(h));
    if (!into) return false;
    const size_t count = static_cast<size_t>(w) * h;
    if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(count * 4), reinterpret_cast<BYTE*>(into))))
        return false;
    for (size_t i = 0; i < count; ++i) into[i] = flattened(into[i]);
    return true;
}

}  // namespace zp::win32
