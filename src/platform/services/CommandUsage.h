#pragma once
// The usage and the usage errors of the executable's commands (`drivesim`, `drivesim prefs`,
// `drivesim proving-ground`), all parsed with CLI11: `--help` prints the command's own usage
// text, and a bad command line is one line on stderr, naming the command and where its help is.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

#include "platform/engine/Log.h"

namespace services {

/// A command's --help: its hand-written usage, one screen, in place of CLI11's generated one.
class UsageText final : public CLI::Formatter {
public:
    explicit UsageText(std::string text) : text_(std::move(text)) {}
    std::string make_help(const CLI::App*, std::string, CLI::AppFormatMode) const override { return text_; }

private:
    std::string text_;
};

/// "PREFIX: MESSAGE (see COMMAND --help)\n", with the first line of `message` only.
inline std::string usageErrorLine(std::string_view prefix, std::string_view command, std::string_view message) {
    std::string line(prefix);
    line += ": ";
    line += message.substr(0, message.find('\n'));
    line += " (see ";
    line += command;
    line += " --help)\n";
    return line;
}

/// While a command runs, the log's warnings and errors are also written to its error stream, so a
/// damaged file is reported to the person at the console with the game's own message.
class ScopedLogEcho {
public:
    explicit ScopedLogEcho(std::ostream& stream) : sink_(std::make_shared<Sink>(stream)) { engine::Log::get().addSink(sink_); }
    ~ScopedLogEcho() { engine::Log::get().removeSink(sink_); }
    ScopedLogEcho(const ScopedLogEcho&) = delete;
    ScopedLogEcho& operator=(const ScopedLogEcho&) = delete;

private:
    class Sink final : public engine::LogSink {
    public:
        explicit Sink(std::ostream& stream) : stream_(stream) {}
        void write(const engine::LogEntry& entry) override {
            if (entry.level >= engine::LogLevel::Warning) stream_ << engine::toString(entry.level) << ": " << entry.text << '\n';
        }

    private:
        std::ostream& stream_;
    };
    std::shared_ptr<engine::LogSink> sink_;
};

}  // namespace services
