#include "ProvingGroundCommand.h"

#include <chrono>
#include <fstream>
#include <iomanip>

#include <nlohmann/json.hpp>

#include "Game.h"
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
    "  --json           one JSON object instead of a table\n";

nlohmann::json readJson(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path.string() + ": cannot open the file";
        return nullptr;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) error = path.string() + ": not valid JSON";
    return doc;
}

/// The settings of a car template: its VehicleController's settings file, else the compact car.
engine::Result<vehicle::VehicleSettings> carSettings(const std::filesystem::path& content, const std::string& templ) {
    std::string error;
    const nlohmann::json car = readJson(content / templ, error);
    if (!error.empty()) return engine::Error{error};
    std::string settingsFile;
    bool hasController = false;
    if (car.contains("components") && car["components"].is_array()) {
        for (const auto& c : car["components"]) {
            if (!c.is_object() || c.value("type", "") != "VehicleController") continue;
            hasController = true;
            if (c.contains("fields") && c["fields"].contains("settingsFile") && c["fields"]["settingsFile"].is_string()) {
                settingsFile = c["fields"]["settingsFile"].get<std::string>();
            }
        }
    }
    if (!hasController) return engine::Error{templ + ": the template has no VehicleController on its root"};
    if (settingsFile.empty()) return vehicle::compactCar();
    const nlohmann::json doc = readJson(content / settingsFile, error);
    if (!error.empty()) return engine::Error{error};
    auto settings = vehicle::fromJson(doc, vehicle::compactCar());
    if (!settings) return engine::Error{settingsFile + ": " + settings.error().message};
    return *settings;
}

}  // namespace

int runProvingGroundCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::string car;
    std::filesystem::path content = Game::defaultContentRoot();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--car" && i + 1 < args.size()) {
            car = args[++i];
        } else if (args[i] == "--content" && i + 1 < args.size()) {
            content = args[++i];
        } else if (args[i] == "-h" || args[i] == "--help") {
            out << kUsage;
            return 0;
        } else {
            err << "proving-ground: unknown argument \"" << args[i] << "\"\n\n" << kUsage;
            return 2;
        }
    }
    vehicle::VehicleSettings settings = vehicle::compactCar();
    if (!car.empty()) {
        auto loaded = carSettings(content, car);
        if (!loaded) {
            err << "proving-ground: " << loaded.error() << '\n';
            return 2;
        }
        settings = *loaded;
    }
    const auto started = std::chrono::steady_clock::now();
    const vehicle::ProvingGroundFigures figures = vehicle::ProvingGround(settings).run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const nlohmann::json result = figures.toJson();
    if (json) {
        out << result.dump() << '\n';
        return 0;
    }
    out << "proving ground: " << (car.empty() ? "the compact car" : car) << " (" << std::fixed << std::setprecision(2)
        << wall << " s)\n";
    for (auto it = result.begin(); it != result.end(); ++it) out << "  " << std::left << std::setw(24) << it.key() << it.value().dump() << '\n';
    return 0;
}
