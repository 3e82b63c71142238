#include "platform/qt/qt_image_decoder.h"

#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/codecs/picture_codecs.h"
#include "ui/image_loader.h"

namespace zp {

namespace {

// The largest image Qt's readers may allocate, in MiB: a picture within the limits in
// 16-bit channels (8 bytes a pixel, as a 16-bit PNG reads) and a little over.
constexpr int kQtAllocationLimitMiB = static_cast<int>(kMaxImagePixels * 8 / (1024 * 1024)) + 1;

// The picture file as Qt's readers read it, at their own pace, through a window read ahead:
// the PNG reader asks for each chunk's header, data and checksum apart, a few KB at a time,
// which straight from the file were a system call each (some 9000 for a 24 MB picture).
class FileDevice final : public QIODevice {
public:
    FileDevice(PictureFile& file, size_t windowBytes) : file_(file), window_(windowBytes) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        const size_t want = max > 0 ? static_cast<size_t>(max) : 0;
        size_t done = 0;
        int64_t at = pos();
        while (done < want) {
            if (want - done >= window_.size())  // a large read goes to the file directly
                return static_cast<qint64>(done + file_.readAt(at, data + done, want - done));
            if (at < windowAt_ || at >= windowAt_ + static_cast<int64_t>(windowLength_)) {
                windowAt_ = at;
                windowLength_ = file_.readAt(at, window_.data(), window_.size());
                if (windowLength_ == 0) break;
            }
            const size_t offset = static_cast<size_t>(at - windowAt_);
            const size_t n = std::min(want - done, windowLength_ - offset);
            std::memcpy(data + done, window_.data() + offset, n);
            done += n;
            at += static_cast<int64_t>(n);
        }
        return static_cast<qint64>(done);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PictureFile& file_;
    std::vector<char> window_;
    int64_t windowAt_ = 0;
    size_t windowLength_ = 0;
};

// Qt's name for the file's format, so that only its reader for it is used: finding the
// format by content would load every image plug-in installed to ask each of them.
QByteArray qtFormatOf(PictureFile& file) {
    switch (pictureFormatOf(file)) {
        case PictureFormat::Png: return "png";
        case PictureFormat::Jpeg: return "jpeg";
        case PictureFormat::Gif: return "gif";
        case PictureFormat::Bmp: return "bmp";
        case PictureFormat::Webp:
        case PictureFormat::Heif:
        case PictureFormat::Avif:
        case PictureFormat::None: break;
    }
    return {};
}

uint32_t le(std::span<const uint8_t> b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

// Whether an uncompressed BMP holds all the rows its header promises. Qt's reader leaves
// missing rows as they were in memory, so a short file is refused instead.
bool bmpComplete(std::span<const uint8_t> b, int64_t fileSize) {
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
    return static_cast<int64_t>(offset) + stride * std::abs(height) <= fileSize;
}

// One row of Qt's pixels as opaque 0xFFRRGGBB, transparent ones flattened onto black
// (which premultiplied pixels over black are).
void convertRow(const QImage& image, int y, uint32_t* out) {
    const int w = image.width();
    const auto* in = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32_Premultiplied:
            for (int x = 0; x < w; ++x) out[x] = in[x] | 0xFF000000u;
            return;
        case QImage::Format_ARGB32:
            for (int x = 0; x < w; ++x) out[x] = qPremultiply(in[x]) | 0xFF000000u;
            return;
        default: {
            // Any other layout through Qt's own conversion, one row at a time: an image of
            // one row is converted on the calling thread.
            QImage row(image.constScanLine(y), w, 1, image.bytesPerLine(), image.format());
            if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                image.format() == QImage::Format_MonoLSB)
                row.setColorTable(image.colorTable());
            const QImage converted = row.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const auto* c = reinterpret_cast<const uint32_t*>(converted.constScanLine(0));
            for (int x = 0; x < w; ++x) out[x] = c ? c[x] | 0xFF000000u : 0xFF000000u;
        }
    }
}

// Copies Qt's picture into the rows that keep it, turned as the file's orientation says:
// mirrored and flipped first, then turned a quarter clockwise.
bool copyInto(const QImage& image, QImageIOHandler::Transformations turn, uint32_t* into) {
    const int sw = image.width(), sh = image.height();
    if (turn == QImageIOHandler::TransformationNone) {
        for (int y = 0; y < sh; ++y) convertRow(image, y, into + static_cast<size_t>(y) * sw);
        return true;
    }
    const bool mirror = turn & QImageIOHandler::TransformationMirror;
    const bool flip = turn & QImageIOHandler::TransformationFlip;
    const bool quarter = turn & QImageIOHandler::TransformationRotate90;
    const int dw = quarter ? sh : sw;
    std::vector<uint32_t> row(static_cast<size_t>(sw));
    for (int sy = 0; sy < sh; ++sy) {
        convertRow(image, sy, row.data());
        const int py = flip ? sh - 1 - sy : sy;
        for (int sx = 0; sx < sw; ++sx) {
            const int px = mirror ? sw - 1 - sx : sx;
            const int dx = quarter ? sh - 1 - py : px, dy = quarter ? px : py;
            into[static_cast<size_t>(dy) * dw + dx] = row[sx];
        }
    }
    return true;
}

}  // namespace

bool decodePictureWithQt(PictureFile& file, PictureSink& sink) {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kQtAllocationLimitMiB);
        return true;
    }();
    (void)limited;
    if (file.size() <= 0 || file.size() > kMaxImageFileBytes) return false;
    // Photographs, decoded for the size they are shown at, and the formats Qt has no
    // reader for here, go to the system's libraries themselves.
    const QByteArray format = qtFormatOf(file);
    if (!sink.box().empty() || format.isEmpty()) return decodePicture(file, sink);
    // A PNG or JPEG of which only a part is kept, row by row there too: they decode the
    // very pixels Qt's readers give (tests/pictures/picture_codecs_test.cpp).
    if (sink.keepsPart() && (format == "png" || format == "jpeg")) return decodePicture(file, sink);
    // A header read ahead through a small window: only its first bytes are wanted.
    FileDevice device(file, sink.readsAhead() ? 4 * 1024 : 256 * 1024);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);  // applied below, while copying
    if (format == "bmp") {
        const auto head = file.read(0, 64);
        if (!head || !bmpComplete(*head, file.size())) return false;
    }
    const QSize size = reader.size();
    if (!size.isValid() || !withinPictureLimits(size.width(), size.height())) return false;
    const QImageIOHandler::Transformations turn =
        format == "jpeg" ? reader.transformation() : QImageIOHandler::TransformationNone;
    const bool quarter = turn & QImageIOHandler::TransformationRotate90;
    uint32_t* into = sink.pixelsFor(quarter ? size.height() : size.width(), quarter ? size.width() : size.height());
    if (!into) return false;

    // Qt's PNG and JPEG readers fill an image of the right size and layout in place: such
    // a picture is decoded straight into the rows that keep it.
    const QImage::Format layout = reader.imageFormat();
    const bool direct = turn == QImageIOHandler::TransformationNone && (format == "png" || format == "jpeg") &&
                        (layout == QImage::Format_RGB32 || layout == QImage::Format_ARGB32 ||
                         layout == QImage::Format_ARGB32_Premultiplied);
    QImage decoded;
    if (direct) decoded = QImage(reinterpret_cast<uchar*>(into), size.width(), size.height(), size.width() * 4, layout);
    if (!reader.read(&decoded) || decoded.size() != size) return false;
    if (direct && decoded.constBits() == reinterpret_cast<const uchar*>(into) && decoded.format() == layout) {
        // Qt's RGB32 rows are 0xFFRRGGBB as they stand; only pixels with alpha are made
        // opaque, in a second pass over the picture.
        if (layout != QImage::Format_RGB32)
            for (int y = 0; y < size.height(); ++y)
                convertRow(decoded, y, into + static_cast<size_t>(y) * size.width());
        return true;
    }
    return copyInto(decoded, turn, into);
}

Image decodeImageWithQt(std::span<const uint8_t> bytes) { return decodeBytes(decodePictureWithQt, bytes); }

}  // namespace zp
