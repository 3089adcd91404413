#pragma once
// The engine log: levels, an optional context object, and any number of sinks.
//
// Messages are written exactly as given; sinks decide how to decorate them (the console adds the
// level and shows the messages' colour markup as terminal colour, the file and the capture keep
// the text untouched so tests can compare it).

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel : std::uint8_t { Debug = 0, Info = 1, Warning = 2, Error = 3 };

std::string_view toString(LogLevel level);
/// Parses "debug", "info", "warning" or "error"; false when the text is none of them.
bool parseLogLevel(std::string_view text, LogLevel& out);

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string text;
    std::string contextName;  ///< name of the context object, empty when none was given
    std::int64_t frame = 0;   ///< engine frame in which the entry was written
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

/// The rich-text colour markup messages may carry: `<color=NAME>…</color>` or
/// `<color=#rrggbb>…</color>` (also #rgb, #rgba, #rrggbbaa; the value may be quoted), nested.
/// With `ansi`, each coloured run becomes an ANSI colour sequence (named colours the terminal's
/// own palette, hex values 24-bit colour) and the text ends in its default colour; without, the
/// tags are removed. A tag with an unknown colour is removed and leaves the colour as it was.
/// Markup that does not pair up (a tag never closed, a close without its open) is not markup:
/// the text comes back as is.
std::string renderLogMarkup(std::string_view text, bool ansi);

/// Whether the console shows colour: `Auto` when the stream is a terminal, NO_COLOR is not set
/// and TERM is not "dumb".
enum class ConsoleColour : std::uint8_t { Auto, Always, Never };

/// Writes "[level] text" lines to stderr (warnings, errors) or stdout (the rest), from a level on,
/// with the text's colour markup shown as terminal colour or stripped (see renderLogMarkup).
class ConsoleSink final : public LogSink {
public:
    explicit ConsoleSink(LogLevel minimum = LogLevel::Info, ConsoleColour colour = ConsoleColour::Auto);
    void write(const LogEntry& entry) override;

    /// What a line of `entry` looks like on the console (without its newline).
    static std::string format(const LogEntry& entry, bool ansi);

private:
    LogLevel minimum_;
    bool colourOut_;  ///< stdout shows colour
    bool colourErr_;  ///< stderr shows colour
};

/// Appends "frame level text" lines to a file, flushed after each entry.
class FileSink final : public LogSink {
public:
    explicit FileSink(const std::string& path);
    bool isOpen() const { return out_.is_open(); }
    void write(const LogEntry& entry) override;

private:
    std::ofstream out_;
};

/// Keeps entries in memory; tests and scripts read them. Unlimited by default; with a limit it
/// keeps at least the last `limit` entries and at most twice that (the oldest `limit` go in one
/// step once there are twice as many), so a capture that lives as long as a session — the
/// window's, an hours-long headless run — stays bounded.
class CaptureSink final : public LogSink {
public:
    explicit CaptureSink(std::size_t limit = 0) : limit_(limit) {}
    void write(const LogEntry& entry) override;
    const std::vector<LogEntry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    /// Entries let go of because of the limit.
    std::size_t dropped() const { return dropped_; }
    /// Number of entries whose text contains `needle` (all levels, or one level).
    std::size_t count(std::string_view needle) const;
    std::size_t count(std::string_view needle, LogLevel level) const;
    bool contains(std::string_view needle) const { return count(needle) > 0; }

private:
    std::size_t limit_;
    std::size_t dropped_ = 0;
    std::vector<LogEntry> entries_;
};

/// The process-wide log. Thread-safe: worker threads may log; entries are serialised.
class Log {
public:
    static Log& get();

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    void clearSinks();

    /// Entries below this level are dropped before they reach a sink. Default: Info.
    void setMinimumLevel(LogLevel level) { minimum_ = level; }
    LogLevel minimumLevel() const { return minimum_; }

    void write(LogLevel level, std::string_view text, const Object* context = nullptr);
    void debug(std::string_view text, const Object* context = nullptr) { write(LogLevel::Debug, text, context); }
    void info(std::string_view text, const Object* context = nullptr) { write(LogLevel::Info, text, context); }
    void warning(std::string_view text, const Object* context = nullptr) { write(LogLevel::Warning, text, context); }
    void error(std::string_view text, const Object* context = nullptr) { write(LogLevel::Error, text, context); }

    /// Entries written per level since start or the last reset (counted before the level filter
    /// only for levels at or above the minimum).
    std::int64_t count(LogLevel level) const { return counts_[static_cast<int>(level)]; }
    void resetCounts();

    /// The frame number stamped on entries; the engine keeps it current.
    void setFrame(std::int64_t frame) { frame_ = frame; }

private:
    Log();
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<LogSink>> sinks_;
    LogLevel minimum_ = LogLevel::Info;
    std::int64_t counts_[4] = {0, 0, 0, 0};
    std::int64_t frame_ = 0;
};

/// Shorthands for the common calls.
inline void logDebug(std::string_view text, const Object* context = nullptr) { Log::get().debug(text, context); }
inline void logInfo(std::string_view text, const Object* context = nullptr) { Log::get().info(text, context); }
inline void logWarning(std::string_view text, const Object* context = nullptr) { Log::get().warning(text, context); }
inline void logError(std::string_view text, const Object* context = nullptr) { Log::get().error(text, context); }

}  // namespace engine
