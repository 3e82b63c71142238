// zp-bench-pictures DIR WxH PNG|JPEG [layout|full]: writes a picture set for the benchmarks
// and the settings file "2" (fast) into DIR. "layout" sizes the pictures for a screen of
// W x H as the saver lays them out; "full" makes all eight W x H.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_pictures.h"

int main(int argc, char** argv) {
    int w = 0, h = 0;
    const std::string kind = argc > 4 ? argv[4] : "layout";
    if (argc < 4 || std::sscanf(argv[2], "%dx%d", &w, &h) != 2 || w < 64 || h < 64 ||
        (std::string(argv[3]) != "PNG" && std::string(argv[3]) != "JPEG") || (kind != "layout" && kind != "full")) {
        std::fprintf(stderr, "usage: zp-bench-pictures DIR WxH PNG|JPEG [layout|full]\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    if (kind == "full") zp::bench::writeFullSizePictures(argv[1], w, h, argv[3]);
    else zp::bench::writeBenchPictures(argv[1], w, h, argv[3]);
    std::FILE* ini = std::fopen((std::string(argv[1]) + "/Z_Palto.ini").c_str(), "wb");
    if (!ini) return 1;
    std::fputs("2\r\n", ini);
    std::fclose(ini);
    return 0;
}
