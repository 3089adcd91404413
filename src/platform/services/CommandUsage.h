#pragma once
// The usage and the usage errors of the executable's commands (`drivesim`, `drivesim prefs`,
// `drivesim proving-ground`), all parsed with CLI11: `--help` prints the command's own usage
// text, and a bad command line is one line on stderr, naming the command and where its help is.

#include <string>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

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

}  // namespace services
