#include "platform/qt/qt_image_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdlib>

namespace zp {

namespace {
bool withinLimits(QSize s) {
    return s.width() > 0 && s.height() > 0 && s.width() <= kMaxImageSide && s.height() <= kMaxImageSide &&
           static_cast<int64_t>(s.width()) * s.height() <= kMaxImagePixels;
}

uint32_t le(std::span<const uint8_t> b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

// Whether an uncompressed BMP holds all the rows its header promises. Qt's reader leaves
// missing rows as they were in memory, so a short file is refused instead.
bool bmpComplete(std::span<const uint8_t> b) {
    if (b.size() < 26) return false;
    const uint32_t offset = le(b, 10, 4), header = le(b, 14, 4);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    if (header == 12) {
        width = static_cast<int16_t>(le(b, 18, 2));
        height = static_cast<int16_t>(le(b, 20, 2));
        bits = le(b, 24, 2);
    } else {
        if (b.size() < 34) return false;
        width = static_cast<int32_t>(le(b, 18, 4));
        height = static_cast<int32_t>(le(b, 22, 4));
        bits = le(b, 28, 2);
        compression = le(b, 30, 4);
    }
    if (compression != 0 && compression != 3) return true;  // run-length rows: Qt checks them
    if (std::abs(width) > kMaxImageSide || std::abs(height) > kMaxImageSide || bits > 32) return false;
    const int64_t stride = (std::abs(width) * bits + 31) / 32 * 4;
    return static_cast<int64_t>(offset) + stride * std::abs(height) <= static_cast<int64_t>(b.size());
}
}  // namespace

Image decodeImageWithQt(std::span<const uint8_t> bytes) {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(static_cast<int>(kMaxImagePixels * 4 / (1024 * 1024)) + 1);
        return true;
    }();
    (void)limited;
    if (bytes.empty() || bytes.size() > static_cast<size_t>(kMaxImageFileBytes)) return {};

    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "bmp" && format != "jpeg" && format != "gif") return {};
    if (format == "bmp" && !bmpComplete(bytes)) return {};
    const QSize header = reader.size();
    if (header.isValid() && !withinLimits(header)) return {};

    QImage decoded;
    if (!reader.read(&decoded) || !withinLimits(decoded.size())) return {};
    // Pictures with transparency are flattened onto black, which premultiplied pixels over
    // black are. Opaque ones need no conversion; their alpha byte is set below all the same.
    if (decoded.format() != QImage::Format_RGB32)
        decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (decoded.isNull() || decoded.bytesPerLine() != decoded.width() * 4) return {};

    // One pass from Qt's rows into the buffer that keeps the picture (no zeroing first).
    Image out;
    out.width = decoded.width();
    out.height = decoded.height();
    const auto* first = reinterpret_cast<const uint32_t*>(decoded.constBits());
    out.pixels.assign(first, first + static_cast<size_t>(out.width) * out.height);
    for (uint32_t& p : out.pixels) p |= 0xFF000000u;
    return out;
}

}  // namespace zp
