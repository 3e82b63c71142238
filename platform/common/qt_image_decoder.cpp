#include "platform/common/qt_image_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace zp {

namespace {
bool withinLimits(QSize s) {
    return s.width() > 0 && s.height() > 0 && s.width() <= kMaxImageSide && s.height() <= kMaxImageSide &&
           static_cast<int64_t>(s.width()) * s.height() <= kMaxImagePixels;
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
    const QSize header = reader.size();
    if (header.isValid() && !withinLimits(header)) return {};

    QImage decoded;
    if (!reader.read(&decoded) || !withinLimits(decoded.size())) return {};
    // Pictures with transparency are flattened onto black, which premultiplied pixels over
    // black are. Opaque ones need no conversion, but their alpha byte is set below all the
    // same: Qt's BMP reader leaves the rows a truncated file lacks as they were in memory.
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
