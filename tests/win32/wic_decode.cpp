// Decodes picture files as the saver does under Windows (the Windows Imaging Component) and
// writes what came out, for the Wine tests to compare with what the files hold:
//   zp_wic_decode.exe RESULTS FILE... [WxH whole|fill]
// One line of RESULTS for each file: "FILE W H" and the picture's pixels beside it in
// FILE.ppm, or "FILE none" when it gave no picture. With a box, each is fitted to it.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/wic_decoder.h"
#include "ui/pictures/fitted_picture.h"

namespace {

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

bool writePpm(const std::wstring& path, const zp::Image& image) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    for (uint32_t p : image.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    int files = argc - 2;
    zp::PictureBox box;
    if (argc >= 5 && std::swscanf(argv[argc - 2], L"%dx%d", &box.width, &box.height) == 2) {
        box.fit = std::wcscmp(argv[argc - 1], L"fill") == 0 ? zp::BoxFit::Fill : zp::BoxFit::Whole;
        files -= 2;
    }
    FILE* results = _wfopen(argv[1], L"w");
    if (!results) return 1;
    for (int i = 0; i < files; ++i) {
        const wchar_t* path = argv[2 + i];
        const auto file = zp::openPictureFile(utf8(path));
        zp::Image image;
        if (file) image = zp::decodeFitted(zp::win32::decodePictureWithWic, *file, box);
        if (image.width > 0 && writePpm(std::wstring(path) + L".ppm", image))
            std::fprintf(results, "%s %d %d\n", utf8(path).c_str(), image.width, image.height);
        else
            std::fprintf(results, "%s none\n", utf8(path).c_str());
    }
    return std::fclose(results) == 0 ? 0 : 1;
}
