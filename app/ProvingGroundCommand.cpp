/*
 * Adds a subcommand that measures a car on the simulated proving ground and prints the figures.
 * The constructor binds the options to the object's members, and parsing the command line fills
 * them. After that the caller asks chosen(), then calls run(), or refuse() when parsing failed.
 * run() settles the car's settings first, so an unreadable car ends the command before any
 * manoeuvre is driven.
 */
#include "ProvingGroundCommand.h"

#include <chrono>
#include <iomanip>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "CliChecks.h"
#include "Game.h"
#include "platform/engine/JsonFile.h"
#include "platform/services/CommandUsage.h"
#include "platform/vehicle/model/CompactCar.h"
#include "platform/vehicle/model/ProvingGround.h"
#include "platform/vehicle/model/SettingsJson.h"

namespace {

constexpr const char* kUsage =
    "usage: drivesim proving-ground [--json] [--car TEMPLATE] [--content DIR]\n"
    "\n"
    "Runs the standard manoeuvres headless on a flat test ground and a 15 % slope and prints the\n"
    "car's figures (rest drift, slope slide, 0-100 km/h with and without TC, top speed, braking\n"
    "with and without ABS, TC slip, ESP overshoot, reverse and its top speed, reset).\n"
    "  --car TEMPLATE   a car template under the content folder (default: the compact car)\n"
    "  --content DIR    the content folder (default: the installed one)\n"
    "  --json           one JSON object instead of a table\n"
    "  -h, --help       this text\n"
    "Exit status: 0 done, 2 bad arguments or a car that cannot be read.\n";

/// The settings of a car template: its VehicleController's settings file, else the compact car.
engine::Result<vehicle::VehicleSettings> carSettings(const std::filesystem::path& content, const std::string& templ) {
    // An absolute template path replaces the content folder here, as the path operator / does with
    // an absolute right side.
    auto car = engine::readJsonFile(content / templ, "car template");
    if (!car) return car.error();
    std::string settingsFile;
    bool hasController = false;
    if (car->contains("components") && (*car)["components"].is_array()) {
        // Only the entries of the root's own list are looked at. With several controllers the last
        // one that names a settings file decides, since a later one without the field leaves the
        // name as it was.
        for (const auto& c : (*car)["components"]) {
            if (!c.is_object() || c.value("type", "") != "VehicleController") continue;
            hasController = true;
            // The entry is const, and reading an absent key of a const JSON object with [] is not
            // allowed, so contains has to come before each [].
            if (c.contains("fields") && c["fields"].contains("settingsFile") && c["fields"]["settingsFile"].is_string()) {
                settingsFile = c["fields"]["settingsFile"].get<std::string>();
            }
        }
    }
    // A template without a controller is an error, whereas a controller that names no file means
    // the compact car.
    if (!hasController) return engine::Error{templ + ": the template has no VehicleController on its root"};
    if (settingsFile.empty()) return vehicle::compactCar();
    // The compact car is passed along as the base for reading the file.
    return vehicle::readSettingsFile(content / settingsFile, vehicle::compactCar());
}

}  // namespace

// The content folder gets its default before the option is bound to it, so it keeps that value
// when --content is not given.
ProvingGroundCommand::ProvingGroundCommand(CLI::App& parent) : content_(Game::defaultContentRoot().string()) {
    app_ = parent.add_subcommand("proving-ground", "Print a car's figures from the standard manoeuvres (drivesim proving-ground --help)");
    app_->formatter(std::make_shared<services::UsageText>(kUsage));
    // CLI11 keeps references to the members bound here and writes to them while parsing, so this
    // object must stay in place until then; its copy operations are deleted.
    app_->add_flag("--json", json_);
    app_->add_option("--car", car_)->check(cli_checks::notEmpty("a car template"));
    app_->add_option("--content", content_)->check(cli_checks::notEmpty("a directory"));
}

bool ProvingGroundCommand::chosen() const { return app_->parsed(); }

// Returns the same status 2 as an unreadable car in run().
int ProvingGroundCommand::refuse(const CLI::Error& error, std::ostream& err) const {
    err << services::usageErrorLine("proving-ground", "drivesim proving-ground", error.what());
    return 2;
}

int ProvingGroundCommand::run(std::ostream& out, std::ostream& err) const {
    vehicle::VehicleSettings settings = vehicle::compactCar();
    // An empty name can only mean that --car was not given, because the option refuses an empty
    // value.
    if (!car_.empty()) {
        auto loaded = carSettings(content_, car_);
        if (!loaded) {
            err << "proving-ground: " << loaded.error() << '\n';
            return 2;
        }
        settings = *loaded;
    }
    const auto started = std::chrono::steady_clock::now();
    const vehicle::ProvingGroundFigures figures = vehicle::ProvingGround(settings).run();
    // The steady clock keeps the duration right when the system time is changed during the run.
    // The time appears in the table's heading and not in the JSON output.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const nlohmann::json result = figures.toJson();
    if (json_) {
        out << result.dump() << '\n';
        return 0;
    }
    out << "proving ground: " << (car_.empty() ? "the compact car" : car_) << " (" << std::fixed << std::setprecision(2)
        << wall << " s)\n";
    // The rows come in the alphabetical order of the keys, as nlohmann::json sorts them. The width
    // of 24 applies to the key alone, and dump() gives text, so the two decimals set for the
    // heading do not round the figures.
    for (auto it = result.begin(); it != result.end(); ++it) out << "  " << std::left << std::setw(24) << it.key() << it.value().dump() << '\n';
    return 0;
}
