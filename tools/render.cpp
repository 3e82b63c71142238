// z_palto-render: runs the saver on the headless platform and writes frames as PNG.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codecs/picture_encoders.h"
#include "platform/headless/headless_platform.h"
#include "program/program_events.h"

namespace {

constexpr const char* kUsage =
    "usage: z_palto-render --dir DIR --screen WxH --out PREFIX\n"
    "                      (--at MS[,MS...] | --every STEP --until MS) [--args TEXT]\n"
    "Runs the saver with the pictures and settings file in DIR on a virtual clock and writes\n"
    "PREFIX-MS.png for each instant MS, in milliseconds since the program started (the first\n"
    "tick is at 1000).\n";

// Returns 2 so that main can leave with "return fail(...)"; failures after the arguments have been
// accepted return 1 instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "z_palto-render: %s\n%s", message.c_str(), kUsage);
    return 2;
}

std::optional<int64_t> parseNumber(std::string_view s) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end test refuses trailing text such as "10ms". An empty string and a number too large
    // for int64_t come back as errors from from_chars, and a minus sign is caught by v < 0.
    if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

bool writePng(const zp::Image& frame, const std::string& path) {
    return zp::writePictureFile(path, zp::encodePng(frame.pixels, frame.width, frame.height));
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> dir, out, args;
    std::optional<int64_t> every, until;
    // A set, so instants from --at and --every merge, duplicates give one picture, and the clock
    // is advanced in ascending order.
    std::set<int64_t> instants;
    int width = 0, height = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // Comes before the check for a value, as help takes none.
        if (flag == "--help" || flag == "-h") { std::fputs(kUsage, stdout); return 0; }
        if (i + 1 >= argc) return fail("missing value after " + std::string(flag));
        const std::string value = argv[++i];
        if (flag == "--dir") dir = value;
        else if (flag == "--out") out = value;
        else if (flag == "--args") args = value;
        else if (flag == "--screen") {
            const auto x = value.find('x');
            auto w = x == std::string::npos ? std::nullopt : parseNumber(std::string_view(value).substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : parseNumber(std::string_view(value).substr(x + 1));
            // The upper limit also makes the casts to int below lossless. A second x, as in
            // "1x2x3", leaves "2x3" for the height and is refused.
            if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384)
                return fail("--screen wants WIDTHxHEIGHT in pixels, 1 to 16384 each: " + value);
            width = static_cast<int>(*w);
            height = static_cast<int>(*h);
        } else if (flag == "--at") {
            size_t start = 0;
            // With "100,250" start goes 0, 4, 8 and the loop ends. The <= lets a trailing comma
            // through to one more round, where the empty piece is refused; substr accepts a start
            // equal to the size.
            while (start <= value.size()) {
                const size_t comma = std::min(value.find(',', start), value.size());
                auto ms = parseNumber(std::string_view(value).substr(start, comma - start));
                if (!ms) return fail("--at wants milliseconds separated by commas: " + value);
                instants.insert(*ms);
                start = comma + 1;
            }
        } else if (flag == "--every") {
            every = parseNumber(value);
            // A step of 0 would keep the loop that fills instants from ever ending.
            if (!every || *every == 0) return fail("--every wants a positive number of milliseconds: " + value);
        } else if (flag == "--until") {
            until = parseNumber(value);
            if (!until) return fail("--until wants milliseconds: " + value);
        } else {
            return fail("unknown option " + std::string(flag));
        }
    }
    if (!dir) return fail("--dir is required");
    if (!out) return fail("--out is required");
    // Zero can only mean that the option was not given, since --screen refuses sizes below 1.
    if (width == 0) return fail("--screen is required");
    if (every.has_value() != until.has_value()) return fail("--every and --until go together");
    if (every)
        for (int64_t t = 0; t <= *until; t += *every) instants.insert(t);
    if (instants.empty()) return fail("say when: --at or --every with --until");
    std::error_code ec;
    // With the error code this overload reports a missing path as false and does not throw.
    if (!std::filesystem::is_directory(*dir, ec)) return fail("not a directory: " + *dir);

    zp::HeadlessPlatform::Options options;
    options.programDirectory = std::filesystem::absolute(*dir).lexically_normal().string();
    // Normalising "pics/." leaves a slash at the end, which is removed here; the size test keeps
    // the root "/" intact.
    while (options.programDirectory.size() > 1 && options.programDirectory.back() == '/')
        options.programDirectory.pop_back();
    options.argumentText = args.value_or("");
    options.screenWidth = width;
    options.screenHeight = height;
    zp::HeadlessPlatform platform(options, zp::ProgramEvents());
    zp::Session& session = platform.start();
    if (!session.saverShown()) {
        std::fprintf(stderr, "z_palto-render: the program did not start the saver with argument text \"%s\"\n",
                     options.argumentText.c_str());
        return 1;
    }
    for (int64_t ms : instants) {
        // The clock moves first, so the frame is the one for this instant.
        platform.advanceTo(ms);
        const std::string path = *out + "-" + std::to_string(ms) + ".png";
        // The first failed write ends the run; pictures already written stay.
        if (!writePng(session.frame(), path)) {
            std::fprintf(stderr, "z_palto-render: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
