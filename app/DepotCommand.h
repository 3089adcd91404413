#pragma once
// `drivesim depot encrypt TEXT` and `drivesim depot decrypt`: make the three encrypted pieces of
// the build's cloud identity for its start-up scene, and read them back from the scene, with the
// build's salt and password (content/variants.json, DRIVESIM_DEPOT_PASSWORD). A CLI11
// subcommand of the executable's command line.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
class Error;
}  // namespace CLI

class DepotCommand {
public:
    /// Adds `depot` to `parent`.
    explicit DepotCommand(CLI::App& parent);
    DepotCommand(const DepotCommand&) = delete;
    DepotCommand& operator=(const DepotCommand&) = delete;

    bool chosen() const;
    /// 0 done, 1 failed (no salt or password, a scene without the pieces, pieces that do not
    /// decrypt), 2 bad arguments. `in` is read for `encrypt -`.
    int run(std::istream& in, std::ostream& out, std::ostream& err) const;
    int refuse(const CLI::Error& error, std::ostream& err) const;

private:
    CLI::App* app_ = nullptr;
    std::string content_;
    std::string scene_ = "scenes/StartScene.json";
    std::vector<std::string> words_;
};

/// The usage text.
const char* depotCommandUsage();
