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

    // An opaque picture of the size its header gives is decoded straight into the buffer
    // it is kept in: Qt's readers fill an image of the right size and format in place, so
    // the start-up spends no time on copies. Other pictures are converted below.
    Image out;
    QImage decoded;
    if (header.isValid() && reader.imageFormat() == QImage::Format_RGB32) {
        out.width = header.width();
        out.height = header.height();
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        decoded = QImage(reinterpret_cast<uchar*>(out.pixels.data()), out.width, out.height, out.width * 4,
                         QImage::Format_RGB32);
        if (!reader.read(&decoded)) return {};
        if (decoded.constBits() == reinterpret_cast<const uchar*>(out.pixels.data()) && decoded.size() == header &&
            decoded.format() == QImage::Format_RGB32)
            return out;  // 0xFFRRGGBB already, as the format promises
        out = Image{};
    } else if (!reader.read(&decoded)) {
        return {};
    }
    if (!withinLimits(decoded.size())) return {};
    // Premultiplied pixels over black are the picture flattened onto black.
    decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (decoded.isNull()) return {};

    out.width = decoded.width();
    out.height = decoded.height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(decoded.constScanLine(y));
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    return out;
}

}  // namespace zp
