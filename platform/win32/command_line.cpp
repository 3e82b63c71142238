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

std::string_view withoutLeadingBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows file names compare without regard to case (ASCII is enough for the forms here).
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view fileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// If `name` stands at `at` in `line` as a whole word (a blank, a closing quote or the end
// after it), the length it and that quote take up.
std::optional<size_t> wordAt(std::string_view line, size_t at, std::string_view name) {
    if (name.empty() || at + name.size() > line.size() || !sameName(line.substr(at, name.size()), name))
        return std::nullopt;
    const size_t end = at + name.size();
    if (end == line.size() || isBlank(line[end])) return name.size();
    if (line[end] == '"') return name.size() + 1;
    return std::nullopt;
}

// The rest of the line after the program's own path, written whole at its start.
std::optional<std::string_view> afterWholePath(std::string_view line, std::string_view path) {
    const size_t quote = !line.empty() && line.front() == '"' ? 1 : 0;
    const auto n = wordAt(line, quote, path);
    if (!n) return std::nullopt;
    return line.substr(quote + *n);
}

// The rest of the line after the first place the program's file name ends a path.
std::optional<std::string_view> afterFileName(std::string_view line, std::string_view name) {
    for (size_t at = 0; at + name.size() <= line.size(); ++at) {
        const bool startsName = at == 0 || line[at - 1] == '\\' || line[at - 1] == '/' || line[at - 1] == ':' ||
                                line[at - 1] == '"' || isBlank(line[at - 1]);
        if (!startsName) continue;
        if (const auto n = wordAt(line, at, name)) return line.substr(at + *n);
    }
    return std::nullopt;
}

// The first word: quoted, or up to the first blank.
std::string_view afterFirstWord(std::string_view line) {
    size_t i = 0;
    if (i < line.size() && line[i] == '"') {
        const size_t close = line.find('"', 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
    }
    while (i < line.size() && !isBlank(line[i])) ++i;
    return line.substr(i);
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

// Takes "--NAME VALUE", "/NAME VALUE" or "-NAME VALUE" out of the text: the value (in
// quotes when it has blanks), and the text without it.
std::optional<std::string> takeOption(std::string& text, std::string_view name) {
    const std::string n(name);
    for (const std::string& option : {"--" + n, "/" + n, "-" + n}) {
        size_t at = 0;
        while ((at = text.find(option, at)) != std::string::npos) {
            const size_t end = at + option.size();
            if ((at > 0 && !isBlank(text[at - 1])) || end >= text.size() || !isBlank(text[end])) {
                at = end;
                continue;
            }
            size_t from = end;
            while (from < text.size() && isBlank(text[from])) ++from;
            std::string folder;
            size_t to = from;
            if (from < text.size() && text[from] == '"') {
                const size_t close = text.find('"', from + 1);
                to = close == std::string::npos ? text.size() : close + 1;
                folder = text.substr(from + 1, (close == std::string::npos ? text.size() : close) - from - 1);
            } else {
                while (to < text.size() && !isBlank(text[to])) ++to;
                folder = text.substr(from, to - from);
            }
            if (folder.empty()) return std::nullopt;
            text.erase(at, to - at);
            return folder;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view argumentText(std::string_view commandLine, std::span<const std::string> selfPaths) {
    const std::string_view line = withoutLeadingBlanks(commandLine);
    for (const std::string& path : selfPaths)
        if (const auto rest = afterWholePath(line, path)) return withoutLeadingBlanks(*rest);
    for (const std::string& path : selfPaths)
        if (const auto rest = afterFileName(line, fileNameOf(path))) return withoutLeadingBlanks(*rest);
    return withoutLeadingBlanks(afterFirstWord(line));
}

Request parseRequest(std::string_view text) {
    std::string withoutPictures(text);
    const std::optional<std::string> pictures = takeOption(withoutPictures, "pictures");
    const std::optional<std::string> screens = takeOption(withoutPictures, "screens");
    const std::string_view args = trimmed(withoutPictures);
    Request request;
    request.sessionText = std::string(args);
    if (screens) {
        if (*screens != "primary" && *screens != "each" && *screens != "each-in-step") {
            request.mode = Request::Mode::Refused;
            return request;
        }
        request.screens = *screens;
        if (args.empty() && !pictures) return request;  // a choice of screens alone runs the saver
    }
    if (pictures) {
        request.pictures = *pictures;
        if (args.empty()) return request;  // a folder alone runs the saver
    }
    if (args.empty()) {
        request.mode = Request::Mode::Configure;
        request.sessionText = "/c";
        return request;
    }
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
        // "/px" is some other switch; "/p", "/p:" or "/p " followed by anything is a preview.
        if (!rest.empty() && rest.front() != ':' && !isBlank(rest.front())) return request;
        const auto parent = windowAfterSwitch(rest);
        request.mode = parent && *parent != 0 ? Request::Mode::Preview : Request::Mode::Refused;
        request.window = request.mode == Request::Mode::Preview ? *parent : 0;
    }
    return request;
}

}  // namespace zp::win32
