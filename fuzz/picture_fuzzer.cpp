// Pictures: any bytes decode to nothing or to a picture within the limits, through the
// real decoders, and a whole saver run with those bytes as its pictures 0, 1 and the mask
// (the ones the layout and the largest surfaces depend on) goes through a cycle.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/codecs/picture_codecs.h"
#include "platform/headless/headless_platform.h"
#include "platform/qt/qt_image_decoder.h"
#include "program/program_events.h"
#include "startup/form1.h"
#include "tests/reliability/picture_fixtures.h"
#include "ui/image_loader.h"
#include "ui/pictures/fitted_picture.h"

namespace {

void checkImage(const zp::Image& img) {
    if (img.width == 0 && img.height == 0) {
        FUZZ_CHECK(img.pixels.empty());
        return;
    }
    FUZZ_CHECK(img.width > 0 && img.height > 0);
    FUZZ_CHECK(img.width <= zp::kMaxImageSide && img.height <= zp::kMaxImageSide);
    FUZZ_CHECK(static_cast<int64_t>(img.width) * img.height <= zp::kMaxImagePixels);
    FUZZ_CHECK(img.pixels.size() == static_cast<size_t>(img.width) * img.height);
    for (uint32_t p : img.pixels) FUZZ_CHECK((p >> 24) == 0xFF);
}

const std::string& pictureDir() {
    static const std::string dir = [] {
        std::string d = zp::fuzz::scratchDir() + "/pictures";
        std::filesystem::create_directories(d);
        zp::fixtures::writePictureSet(d, 40, 30, 30, 20, "1\r\n", zp::fixtures::Fill::EveryFormat);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zp::Image withQt = zp::decodeImageWithQt({data, size});
    checkImage(withQt);
    // The saver run below decodes with the headless platform's own decoder, which may make
    // a picture of a file that Qt gives up on (a GIF's whole screen, say).
    const zp::Image own = zp::decodeImage({data, size});
    checkImage(own);
    // As a photograph from a folder: decoded for its box (reduced where the format allows,
    // only whole), nothing or the picture at its size in the box.
    for (const zp::PictureBox& box : {zp::PictureBox{64, 48, zp::BoxFit::Whole}, zp::PictureBox{40, 40, zp::BoxFit::Fill}}) {
        const zp::Image fitted = zp::decodeFitted(zp::decodePicture, {data, size}, box);
        checkImage(fitted);
        FUZZ_CHECK(fitted.width <= box.width && fitted.height <= box.height);
        FUZZ_CHECK(fitted.width == 0 || box.fit == zp::BoxFit::Whole || (fitted.width == 40 && fitted.height == 40));
    }
    // Pictures near the size limit take a second or so each to lay out and draw; the tests
    // of hostile files run those. Here they would only slow the search down.
    auto pixels = [](const zp::Image& i) { return static_cast<int64_t>(i.width) * i.height; };
    if (std::max(pixels(withQt), pixels(own)) > 1024 * 1024) return 0;

    const std::string& dir = pictureDir();
    for (const char* name : {"/Z_Palto0.dat", "/Z_Palto1.dat", "/Z_PaltoM.dat"})
        zp::fuzz::writeBytes(dir + name, data, size);

    zp::HeadlessPlatform::Options o;
    o.programDirectory = dir;
    o.screenWidth = 96;
    o.screenHeight = 72;
    o.frameInterval = 250;
    o.loadInBackground = size % 2;  // both ways the desktop and the others load
    zp::HeadlessPlatform platform(o, zp::ProgramEvents());
    zp::Session& s = platform.start();
    platform.waitForPictures();
    FUZZ_CHECK(s.saverShown());
    checkImage(*zp::loadPicture(platform, dir + "/Z_Palto1.dat"));
    // A whole cycle at the normal speed (68 s) and the first step of the next.
    platform.advanceTo(1000 + 68000 + 10000 + 500);
    FUZZ_CHECK(!platform.ended);
    FUZZ_CHECK(form1(s).Phase == 2);
    return 0;
}
