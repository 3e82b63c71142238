/*
 * Helpers for the fuzz targets: a check that aborts, a scratch directory shared by the whole
 * process, and small file routines. Aborting skips the exit handlers, so a failed check leaves the
 * directory on disk.
 */
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A fuzz target reports a broken invariant by aborting, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace zp::fuzz {

// One private scratch directory per process, removed at exit.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "zp-fuzz-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in templ itself.
        if (!mkdtemp(templ.data())) std::abort();
        // The exit handler captures nothing, so it needs a static string. This one is built before
        // the handler is registered and so outlives it, whereas dir is destroyed first.
        static std::string keep = templ;
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(keep, ec); });
        return templ;
    }();
    return dir;
}

inline void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    // An empty input still creates or truncates the file, without its pointer being read.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace zp::fuzz
