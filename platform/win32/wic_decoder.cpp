#include "platform/win32/wic_decoder.h"

#include <windows.h>
#include <wincodec.h>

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

bool knownFormat(const GUID& f) {
    return f == GUID_ContainerFormatPng || f == GUID_ContainerFormatBmp || f == GUID_ContainerFormatJpeg ||
           f == GUID_ContainerFormatGif;
}

bool withinLimits(UINT w, UINT h) {
    return w > 0 && h > 0 && w <= static_cast<UINT>(kMaxImageSide) && h <= static_cast<UINT>(kMaxImageSide) &&
           static_cast<int64_t>(w) * h <= kMaxImagePixels;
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

Image decodeImageWithWic(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(kMaxImageFileBytes)) return {};

    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out()))))
        return {};
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
        return {};
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.out())))
        return {};
    GUID container{};
    if (FAILED(decoder->GetContainerFormat(&container)) || !knownFormat(container)) return {};

    Com<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    // The size comes from the header, before a single pixel is decoded.
    if (FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&w, &h)) || !withinLimits(w, h))
        return {};
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom)))
        return {};

    Image out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.resize(static_cast<size_t>(w) * h);
    const UINT stride = w * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(out.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(out.pixels.data()))))
        return {};
    for (uint32_t& p : out.pixels) p = flattened(p);
    return out;
}

}  // namespace zp::win32
