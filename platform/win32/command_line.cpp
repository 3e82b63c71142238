#include "platform/win32/command_line.h"

#include <optional>

namespace zp::win32 {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// A window handle in decimal, the whole of s; handles fit in 64 bits.
std::optional<uint64_t> decimalHandle(std::string_view s) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

// The window after a switch: ":N", or blanks and then N.
std::optional<uint64_t> windowAfterSwitch(std::string_view rest) {
    if (rest.empty()) return std::nullopt;
    if (rest.front() == ':') return decimalHandle(rest.substr(1));
    if (!isBlank(rest.front())) return std::nullopt;
    return decimalHandle(trimmed(rest));
}

}  // namespace

std::string_view argumentText(std::string_view commandLine) {
    size_t i = 0;
    if (i < commandLine.size() && commandLine[i] == '"') {
        const size_t close = commandLine.find('"', 1);
        i = close == std::string_view::npos ? commandLine.size() : close + 1;
    }
    while (i < commandLine.size() && !isBlank(commandLine[i])) ++i;
    while (i < commandLine.size() && isBlank(commandLine[i])) ++i;
    return commandLine.substr(i);
}

Request parseRequest(std::string_view text) {
    const std::string_view args = trimmed(text);
    Request request;
    request.sessionText = std::string(args);
    if (args.size() < 2 || (args[0] != '/' && args[0] != '-')) return request;

    const char letter = args[1];
    const std::string_view rest = args.substr(2);
    if (letter == 'c' || letter == 'C') {
        const auto owner = windowAfterSwitch(rest);
        if (rest.empty() || owner) {
            request.mode = Request::Mode::Configure;
            request.window = owner.value_or(0);
            request.sessionText = "/c";
        }
    } else if (letter == 'p' || letter == 'P' || letter == 'l' || letter == 'L') {
        if (const auto parent = windowAfterSwitch(rest); parent && *parent != 0) {
            request.mode = Request::Mode::Preview;
            request.window = *parent;
        }
    }
    return request;
}

}  // namespace zp::win32
