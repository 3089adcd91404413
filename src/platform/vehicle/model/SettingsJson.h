#pragma once
// Car settings as JSON: an object with the field names of the settings structs ("mass",
// "engine": {"idleRpm": …, "torqueCurve": [{"rpm": …, "torque": …}, …]}, "wheels": [{…}, …],
// vectors as [x, y, z]). Reading starts from a base (the struct defaults unless given), so a
// document lists only what differs from it; an array (wheels, gears, the torque curve) replaces
// the base's array whole, its elements starting from the element defaults;
// an unknown field, a wrong type or a value out of range is an error naming the field's path.

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/engine/Result.h"
#include "platform/vehicle/model/VehicleSettings.h"

namespace vehicle {

/// Every field, defaults included.
nlohmann::json toJson(const VehicleSettings& settings);
/// Settings from a document as described above; the result passes validate().
engine::Result<VehicleSettings> fromJson(const nlohmann::json& document, const VehicleSettings& base = {});
/// Settings from a JSON file, read with the engine's bounded reader; every error names the file.
engine::Result<VehicleSettings> readSettingsFile(const std::filesystem::path& file, const VehicleSettings& base = {});

}  // namespace vehicle
