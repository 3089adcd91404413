#pragma once
// `drivesim proving-ground [--json] [--car TEMPLATE] [--content DIR]`: runs the standard
// manoeuvres on a flat test ground and a 15 % slope for a car and prints its figures. A CLI11
// subcommand of the executable's command line.

#include <ostream>
#include <string>

namespace CLI {
class App;
class Error;
}  // namespace CLI

class ProvingGroundCommand {
public:
    /// Adds `proving-ground` to `parent`.
    explicit ProvingGroundCommand(CLI::App& parent);
    ProvingGroundCommand(const ProvingGroundCommand&) = delete;
    ProvingGroundCommand& operator=(const ProvingGroundCommand&) = delete;

    /// Whether the command line names this command (also when its parsing failed inside it).
    bool chosen() const;
    /// Runs the manoeuvres: 0, or 2 for a car that cannot be read (one line on `err`).
    int run(std::ostream& out, std::ostream& err) const;
    /// A parse error of the command's arguments as one line on `err`; returns 2.
    int refuse(const CLI::Error& error, std::ostream& err) const;

private:
    CLI::App* app_ = nullptr;
    bool json_ = false;
    std::string car_;
    std::string content_;
};
