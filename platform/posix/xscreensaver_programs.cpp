#include "platform/posix/xscreensaver_programs.h"

#include <cctype>
#include <optional>
#include <vector>

namespace zp::qt {

namespace {

struct Line {
    std::string_view text;  // without its end
    std::string_view end;   // "\n", "\r\n", or "" for a last line without one
};

std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < file.size()) {
        const size_t nl = file.find('\n', at);
        if (nl == std::string_view::npos) {
            lines.push_back({file.substr(at), {}});
            break;
        }
        const size_t textEnd = nl > at && file[nl - 1] == '\r' ? nl - 1 : nl;
        lines.push_back({file.substr(at, textEnd - at), file.substr(textEnd, nl + 1 - textEnd)});
        at = nl + 1;
    }
    return lines;
}

// A line goes on into the next when it ends with a backslash that is not itself escaped.
bool continues(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == '\\') ++n;
    return n % 2 == 1;
}

std::string_view trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A resource: its physical lines [first, last], joined by the backslashes at their ends.
struct Resource {
    size_t first, last;
    std::string_view key;  // before the colon, trimmed
    size_t valueStart;     // where the value starts in the first line
};

std::vector<Resource> resources(const std::vector<Line>& lines) {
    std::vector<Resource> found;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t first = i;
        while (i + 1 < lines.size() && continues(lines[i].text)) ++i;
        const std::string_view head = lines[first].text;
        const std::string_view lead = trim(head);
        if (lead.empty() || lead[0] == '#' || lead[0] == '!') continue;
        const size_t colon = head.find(':');
        if (colon == std::string_view::npos) continue;
        found.push_back({first, i, trim(head.substr(0, colon)), colon + 1});
    }
    return found;
}

// One physical line's share of the value: without the key and without the backslash that
// joins it to the next.
std::string_view valuePart(const std::vector<Line>& lines, const Resource& r, size_t i) {
    std::string_view text = lines[i].text;
    if (i == r.first) text.remove_prefix(r.valueStart);
    if (i < r.last) text.remove_suffix(1);
    return text;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The saver's entry among the list's: `[-] [visual:] ["label"] command ...`, the command's
// program named z_palto (bare or by its path).
struct Found {
    std::string entry;
    bool disabled = false;
};

std::optional<Found> findSaver(const std::vector<Line>& lines, const Resource& r) {
    std::string value;
    for (size_t i = r.first; i <= r.last; ++i) value += valuePart(lines, r, i);
    size_t at = 0;
    while (at <= value.size()) {
        size_t next = value.find("\\n", at);
        if (next == std::string::npos) next = value.size();
        const std::string_view whole = trim(std::string_view(value).substr(at, next - at));
        at = next + 2;
        std::string_view e = whole;
        Found f;
        for (const char c : whole)  // shown on one line, its tabs and runs of blanks as one space
            if (c != ' ' && c != '\t') f.entry += c;
            else if (!f.entry.empty() && f.entry.back() != ' ') f.entry += ' ';
        if (!e.empty() && e[0] == '-') {
            f.disabled = true;
            e = trim(e.substr(1));
        }
        size_t word = 0;
        while (word < e.size() && (std::isalnum(static_cast<unsigned char>(e[word])) || e[word] == '_')) ++word;
        if (word > 0 && word < e.size() && e[word] == ':') e = trim(e.substr(word + 1));
        if (!e.empty() && e[0] == '"') {
            const size_t close = e.find('"', 1);
            e = close == std::string_view::npos ? std::string_view{} : trim(e.substr(close + 1));
        }
        std::string_view program = e.substr(0, e.find_first_of(" \t"));
        if (const size_t slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
        if (program == "z_palto") return f;
    }
    return std::nullopt;
}

// The lines of a resource with the saver's entry after its last one.
std::string withSaverLast(const std::vector<Line>& lines, const Resource& r, std::string_view command) {
    size_t last = r.first;
    bool ended = true;  // the list so far ends with a `\n` (an empty list does too)
    for (size_t i = r.first; i <= r.last; ++i) {
        const std::string_view part = trim(valuePart(lines, r, i));
        if (part.empty()) continue;
        last = i;
        ended = endsWith(part, "\\n");
    }
    const bool goesOn = last < r.last;
    const std::string_view end = lines[last].end.empty() ? std::string_view("\n") : lines[last].end;
    std::string out;
    for (size_t i = r.first; i <= r.last; ++i) {
        if (i != last) {
            out.append(lines[i].text).append(lines[i].end);
            continue;
        }
        std::string_view text = lines[i].text;
        if (goesOn && !ended) text.remove_suffix(1);
        out.append(text);
        if (!ended) out.append(goesOn ? "\\n" : " \\n");
        if (!goesOn || !ended) out.append("\\");
        out.append(end);
        out.append(programsLine(command)).append(goesOn ? "\\" : "").append(lines[i].end);
    }
    return out;
}

std::string joined(const std::vector<Line>& lines, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < lines.size(); ++i) out.append(lines[i].text).append(lines[i].end);
    return out;
}

// XScreenSaver's own default list, as its app-defaults file gives it, under the name the
// per-user file uses.
std::optional<std::string> defaultPrograms(std::string_view appDefaults, std::string_view command) {
    const std::vector<Line> lines = splitLines(appDefaults);
    for (const Resource& r : resources(lines)) {
        if (r.key != "*programs" && r.key != "XScreenSaver.programs" && r.key != "XScreenSaver*programs") continue;
        std::string own = "programs:";
        own.append(lines[r.first].text.substr(r.valueStart)).append("\n");
        for (size_t i = r.first + 1; i <= r.last; ++i) own.append(lines[i].text).append("\n");
        const std::vector<Line> ownLines = splitLines(own);
        return withSaverLast(ownLines, resources(ownLines).front(), command);
    }
    return std::nullopt;
}

ProgramsEdit refused(std::string reason) {
    ProgramsEdit e;
    e.reason = std::move(reason);
    return e;
}

}  // namespace

std::string programsLine(std::string_view command) {
    std::string line = "\t\t     \"Z_Palto\" \t";
    line.append(command);
    // Tabs to column 72, then the line's `\n`, as the settings program lays its entries out.
    size_t column = 32 + command.size();
    do {
        line += '\t';
        column = column / 8 * 8 + 8;
    } while (column < 72);
    return line + "    \\n";
}

ProgramsEdit addProgram(std::string_view file, std::string_view appDefaults, std::string_view command) {
    if (file.find('\0') != std::string_view::npos) return refused("it holds binary data, not XScreenSaver's settings");
    const std::vector<Line> lines = splitLines(file);
    std::vector<Resource> programs;
    for (const Resource& r : resources(lines))
        if (r.key == "programs") programs.push_back(r);
    if (programs.size() > 1) return refused("it has more than one programs: list");

    ProgramsEdit edit;
    if (programs.size() == 1) {
        const Resource& r = programs.front();
        if (std::optional<Found> f = findSaver(lines, r)) {
            edit.outcome = ProgramsEdit::Outcome::AlreadyThere;
            edit.existing = f->entry;
            edit.disabled = f->disabled;
            return edit;
        }
        edit.outcome = ProgramsEdit::Outcome::Added;
        edit.text = joined(lines, 0, r.first) + withSaverLast(lines, r, command) + joined(lines, r.last + 1, lines.size());
        return edit;
    }

    std::optional<std::string> defaults = defaultPrograms(appDefaults, command);
    if (!defaults) return refused("it has no programs: list, and XScreenSaver's default list was not found to start one");
    edit.outcome = ProgramsEdit::Outcome::Added;
    if (file.empty()) {
        edit.text = "# XScreenSaver Preferences File\n"
                    "# Made by z_palto --add-to-xscreensaver: XScreenSaver's default programs and Z_Palto.\n"
                    "# Every other setting is the daemon's default until xscreensaver-settings saves them.\n\n" +
                    *defaults;
        return edit;
    }
    const std::string_view end = lines.front().end.empty() ? std::string_view("\n") : lines.front().end;
    edit.text = std::string(file);
    if (!lines.back().end.size()) edit.text.append(end);
    edit.text.append(end).append(*defaults);
    return edit;
}

}  // namespace zp::qt
