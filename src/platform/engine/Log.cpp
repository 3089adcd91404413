/*
 * Turns log calls into lines on a console, in a file or in memory. Log::write stamps each accepted
 * entry with the context's name and the current frame, then hands it to the sinks in the order
 * they were added, while holding one mutex. The console sink passes the text through
 * renderLogMarkup, which checks that the colour tags pair up before it rewrites any of them; the
 * file and capture sinks store the text with its tags.
 */
#include "Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <unistd.h>

#include "Object.h"

namespace engine {

// The names here are also what parseLogLevel accepts and what the console and file lines show, so
// changing one changes all three.
std::string_view toString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the four levels, such as one cast from an integer.
    return "info";
}

// Compares against toString for each level, so the match is exact and case-sensitive: "Info"
// fails. On failure `out` keeps its old value, which lets a caller preset a default.
bool parseLogLevel(std::string_view text, LogLevel& out) {
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        if (text == toString(level)) {
            out = level;
            return true;
        }
    }
    return false;
}

namespace {

/// The colour names of the markup and the ANSI colours that show them: each name takes the
/// terminal palette's colour nearest to its usual value (green #008000 is the dark green 32, lime
/// #00ff00 the bright 92), so the messages follow the player's terminal theme.
struct NamedColour {
    std::string_view name;
    std::string_view sgr;
};
// Names must be lower case, because colourSgr lowers only the text it looks up. Orange and brown
// have no near match among the 16 basic colours and use the 256-colour form 38;5;n.
constexpr NamedColour kNamedColours[] = {
    {"black", "30"},     {"maroon", "31"},     {"green", "32"},      {"olive", "33"},    {"navy", "34"},
    {"darkblue", "34"},  {"purple", "35"},     {"teal", "36"},       {"silver", "37"},   {"grey", "90"},
    {"gray", "90"},      {"red", "91"},        {"lime", "92"},       {"yellow", "93"},   {"blue", "94"},
    {"lightblue", "94"}, {"fuchsia", "95"},    {"magenta", "95"},    {"aqua", "96"},     {"cyan", "96"},
    {"white", "97"},     {"orange", "38;5;214"}, {"brown", "38;5;130"},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// The SGR parameters of a colour value; empty when the colour is unknown.
std::string colourSgr(std::string_view value) {
    for (const NamedColour& c : kNamedColours) {
        if (value.size() != c.name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < value.size() && same; ++i) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values, which plain char can hold for non-ASCII bytes.
            same = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i]))) == c.name[i];
        }
        if (same) return std::string(c.sgr);
    }
    if (value.empty() || value.front() != '#') return {};
    const std::string_view hex = value.substr(1);
    for (char c : hex) {
        if (hexDigit(c) < 0) return {};
    }
    int rgb[3];
    if (hex.size() == 3 || hex.size() == 4) {
        // A single digit stands for a doubled one, hence times 17: #f80 gives 15*17=255, 8*17=136
        // and 0, so "38;2;255;136;0". The fourth digit, alpha, is checked as hex but otherwise
        // ignored, as are the last two of eight.
        for (int i = 0; i < 3; ++i) rgb[i] = hexDigit(hex[static_cast<std::size_t>(i)]) * 17;
    } else if (hex.size() == 6 || hex.size() == 8) {
        for (int i = 0; i < 3; ++i) {
            rgb[i] = hexDigit(hex[static_cast<std::size_t>(2 * i)]) * 16 + hexDigit(hex[static_cast<std::size_t>(2 * i + 1)]);
        }
    } else {
        return {};
    }
    return "38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]);
}

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

/// At `at`: the length of an opening tag and its value, or nothing when no opening tag starts there.
std::optional<std::pair<std::size_t, std::string_view>> openingTag(std::string_view text, std::size_t at) {
    if (text.substr(at, kOpen.size()) != kOpen) return std::nullopt;
    const std::size_t end = text.find('>', at + kOpen.size());
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(at + kOpen.size(), end - at - kOpen.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // A '<' or a stray quote in the value means the '>' found probably belongs to something else,
    // so the text is not taken as a tag.
    if (value.empty() || value.find_first_of("<\"") != std::string_view::npos) return std::nullopt;
    return std::make_pair(end + 1 - at, value);
}

// Dry run over the same tags renderLogMarkup will meet. Depth may never drop below zero and must
// end at zero: "</color><color=red>" fails at once although its counts match.
bool pairsUp(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') continue;
        if (auto open = openingTag(text, i)) {
            ++depth;
            // Steps to the tag's last character; the loop's ++i then moves past it.
            i += open->first - 1;
        } else if (text.substr(i, kClose.size()) == kClose) {
            if (depth == 0) return false;
            --depth;
            i += kClose.size() - 1;
        }
    }
    return depth == 0;
}

bool wantsColour(std::FILE* stream) {
    if (!::isatty(::fileno(stream))) return false;
    // An empty NO_COLOR counts as not set.
    if (const char* no = std::getenv("NO_COLOR"); no && *no) return false;
    const char* term = std::getenv("TERM");
    return !(term && std::string_view(term) == "dumb");
}

}  // namespace

// Keeps a stack of colours, one per open tag. With ansi,
// "<color=red>a<color=lime>b</color>c</color>" becomes ESC[91m a ESC[92m b ESC[0;91m c ESC[0m,
// without the spaces: a close restores the outer colour, or the default when there is none.
std::string renderLogMarkup(std::string_view text, bool ansi) {
    if (text.find(kOpen) == std::string_view::npos && text.find(kClose) == std::string_view::npos) return std::string(text);
    if (!pairsUp(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    std::vector<std::string> colours;  // the colour in force inside each open tag ("" for none)
    const auto current = [&colours]() -> std::string { return colours.empty() ? std::string() : colours.back(); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            if (auto open = openingTag(text, i)) {
                std::string sgr = colourSgr(open->second);
                if (sgr.empty()) sgr = current();  // an unknown colour leaves the colour as it was
                if (ansi && sgr != current()) out += "\x1b[" + sgr + "m";
                // Pushed even when nothing was emitted, so that the matching close pops its own
                // entry and sees no colour change.
                colours.push_back(std::move(sgr));
                i += open->first - 1;
                continue;
            }
            if (text.substr(i, kClose.size()) == kClose) {
                const std::string was = current();
                // The stack cannot be empty here, because pairsUp has already refused a close
                // without its open.
                colours.pop_back();
                if (ansi && was != current()) out += current().empty() ? std::string("\x1b[0m") : "\x1b[0;" + current() + "m";
                i += kClose.size() - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Colour is decided once per stream, so redirecting only stderr, say, leaves stdout coloured;
// later changes to the environment have no effect.
ConsoleSink::ConsoleSink(LogLevel minimum, ConsoleColour colour) : minimum_(minimum) {
    colourOut_ = colour == ConsoleColour::Always || (colour == ConsoleColour::Auto && wantsColour(stdout));
    colourErr_ = colour == ConsoleColour::Always || (colour == ConsoleColour::Auto && wantsColour(stderr));
}

std::string ConsoleSink::format(const LogEntry& entry, bool ansi) {
    // Only the message text goes through the markup; the context name is appended as it is.
    std::string line = "[" + std::string(toString(entry.level)) + "] " + renderLogMarkup(entry.text, ansi);
    if (!entry.contextName.empty()) line += " (" + entry.contextName + ")";
    return line;
}

void ConsoleSink::write(const LogEntry& entry) {
    if (entry.level < minimum_) return;
    // Relies on the numeric order of LogLevel, as does the filter above.
    const bool toErr = entry.level >= LogLevel::Warning;
    std::FILE* stream = toErr ? stderr : stdout;
    const std::string line = format(entry, toErr ? colourErr_ : colourOut_);
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
}

// Opening truncates, so the file holds only what this sink writes.
FileSink::FileSink(const std::string& path) : out_(path, std::ios::out | std::ios::trunc) {}

void FileSink::write(const LogEntry& entry) {
    // Once opening or a write has failed, the stream stays failed and later entries are skipped
    // silently.
    if (!out_) return;
    out_ << entry.frame << ' ' << toString(entry.level) << ' ' << entry.text;
    if (!entry.contextName.empty()) out_ << " (" << entry.contextName << ')';
    out_ << '\n';
    out_.flush();
}

void CaptureSink::write(const LogEntry& entry) {
    // With a limit of 100, the 201st entry first removes the oldest 100, leaving 101 after the
    // push. Erasing in blocks avoids shifting the whole vector on each write.
    if (limit_ > 0 && entries_.size() >= 2 * limit_) {
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(limit_));
        dropped_ += limit_;
    }
    entries_.push_back(entry);
}

std::size_t CaptureSink::count(std::string_view needle) const {
    // Searches the text alone, not the context name; an empty needle matches every entry.
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.text.find(needle) != std::string::npos;
    }));
}

std::size_t CaptureSink::count(std::string_view needle, LogLevel level) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(needle) != std::string::npos;
    }));
}

Log& Log::get() {
    static Log log;
    return log;
}

Log::Log() = default;

void Log::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(mutex_);
    // Matches by pointer and removes each registration of that sink; an unknown sink changes
    // nothing.
    std::erase(sinks_, sink);
}

void Log::clearSinks() {
    std::lock_guard lock(mutex_);
    sinks_.clear();
}

void Log::resetCounts() {
    std::lock_guard lock(mutex_);
    std::fill(std::begin(counts_), std::end(counts_), 0);
}

// Entries below the minimum are neither counted nor stored.
void Log::write(LogLevel level, std::string_view text, const Object* context) {
    if (level < minimum_) return;
    LogEntry entry{level, std::string(text), objectNameForLog(context), frame_};
    std::lock_guard lock(mutex_);
    ++counts_[static_cast<int>(level)];
    // Sinks run under the non-recursive mutex, so a sink's write must not log or add and remove
    // sinks.
    for (auto& sink : sinks_) sink->write(entry);
}

}  // namespace engine
