/*
 * Converts car settings to and from JSON by recursion over one field list per struct. Writing and
 * reading each hand a visitor to that list, and the visitor picks the `write` or `read` overload
 * from the field's type, descending through nested structs and arrays. The first failure travels
 * back up as a message holding the path to the bad value. A document is applied to a copy of the
 * base settings and range-checked as a whole afterwards, so a failed read leaves the caller's base
 * unchanged.
 */
#include "platform/vehicle/model/SettingsJson.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "platform/engine/JsonFile.h"

namespace vehicle {

namespace {

using nlohmann::json;

// One list of fields per struct, walked by the writer and the reader alike.
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, TorquePoint> {
    v("rpm", s.rpm); v("torque", s.torque);
}
// `remove_const_t` lets one overload serve both the writer's const struct and the reader's mutable
// one. A field left out of its list is not written, and a document that contains it is refused as
// having an unknown field.
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, MotorSettings> {
    v("torqueCurve", s.torqueCurve); v("idleRpm", s.idleRpm); v("maxRpm", s.maxRpm); v("gearUpRpm", s.gearUpRpm);
    v("inertia", s.inertia); v("brakingTorque", s.brakingTorque);
}
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, GearboxSettings> {
    v("forwardRatios", s.forwardRatios); v("reverseRatio", s.reverseRatio); v("finalDrive", s.finalDrive);
    v("efficiency", s.efficiency); v("shiftTime", s.shiftTime); v("downshiftRpm", s.downshiftRpm);
    v("shiftHysteresisRpm", s.shiftHysteresisRpm); v("launchRpm", s.launchRpm);
    v("clutchEngageSpeed", s.clutchEngageSpeed); v("reverseSpeed", s.reverseSpeed);
    v("reverseTopSpeed", s.reverseTopSpeed);
}
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, BrakeSettings> {
    v("frontTorque", s.frontTorque); v("rearTorque", s.rearTorque); v("handbrakeTorque", s.handbrakeTorque);
}
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, TyreSettings> {
    v("longitudinalPeakSlip", s.longitudinalPeakSlip); v("lateralPeakSlip", s.lateralPeakSlip);
    v("longitudinalFriction", s.longitudinalFriction); v("lateralFriction", s.lateralFriction);
    v("slidingFriction", s.slidingFriction); v("slidingSlip", s.slidingSlip);
    v("rollingResistance", s.rollingResistance); v("lowSpeed", s.lowSpeed); v("stickSpeed", s.stickSpeed);
}
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, AidsSettings> {
    v("abs", s.abs); v("tc", s.tc); v("esp", s.esp); v("absSlip", s.absSlip); v("absMinSpeed", s.absMinSpeed);
    v("tcSlip", s.tcSlip); v("controlGain", s.controlGain); v("espMinSpeed", s.espMinSpeed);
    v("espThreshold", s.espThreshold); v("espGain", s.espGain); v("espMaxTorque", s.espMaxTorque);
    v("espGripShare", s.espGripShare);
}
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, WheelSettings> {
    v("position", s.position); v("radius", s.radius); v("width", s.width); v("inertia", s.inertia);
    v("restLength", s.restLength); v("maxTravel", s.maxTravel); v("spring", s.spring);
    v("damperCompression", s.damperCompression); v("damperRebound", s.damperRebound);
    v("steered", s.steered); v("driven", s.driven); v("handbrake", s.handbrake);
}
template <class S, class V> void fields(S& s, V& v) requires std::is_same_v<std::remove_const_t<S>, VehicleSettings> {
    v("mass", s.mass); v("halfExtents", s.halfExtents); v("centreOfMass", s.centreOfMass);
    v("maxSteerAngle", s.maxSteerAngle); v("dragArea", s.dragArea); v("airDensity", s.airDensity);
    v("substeps", s.substeps); v("sleepSpeed", s.sleepSpeed); v("sleepTime", s.sleepTime);
    v("engine", s.engine); v("gearbox", s.gearbox); v("brakes", s.brakes); v("tyre", s.tyre); v("aids", s.aids);
    v("wheels", s.wheels);
}

// ---- writing

json write(float value) { return value; }
// Without this overload an int would become a float, and the reader would then refuse the number
// as not whole.
json write(int value) { return value; }
// Keeps flags as true or false; a bool would otherwise be promoted to int and written as 0 or 1,
// which the reader refuses.
json write(bool value) { return value; }
json write(const glm::vec3& value) { return json::array({value.x, value.y, value.z}); }
template <class T> json write(const std::vector<T>& values);
template <class T> json write(const T& value) requires std::is_class_v<T>;

template <class T> json write(const std::vector<T>& values) {
    json out = json::array();
    for (const auto& v : values) out.push_back(write(v));
    return out;
}
template <class T> json write(const T& value) requires std::is_class_v<T> {
    json out = json::object();
    auto visit = [&](const char* name, const auto& field) { out[name] = write(field); };
    fields(value, visit);
    return out;
}

// ---- reading: each returns an error message (with the path) or nothing.

using Failure = std::optional<std::string>;

Failure read(const json& j, float& out, const std::string& path) {
    if (!j.is_number()) return path + ": expected a number";
    const double d = j.get<double>();
    // The negated comparison also catches NaN, for which every `<=` is false. Checking as a double
    // comes before the narrowing: 1e39 is finite here but does not fit in a float.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return path + ": the number is too large";
    out = static_cast<float>(d);
    return std::nullopt;
}
Failure read(const json& j, int& out, const std::string& path) {
    if (!j.is_number_integer()) return path + ": expected a whole number";
    // Unsigned values are compared as unsigned, because 18446744073709551615 would turn into -1 as
    // an int64 and pass the range check.
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                               : j.get<std::int64_t>() < std::numeric_limits<int>::min() || j.get<std::int64_t>() > std::numeric_limits<int>::max()) {
        return path + ": the whole number is out of range";
    }
    out = static_cast<int>(j.get<std::int64_t>());
    return std::nullopt;
}
Failure read(const json& j, bool& out, const std::string& path) {
    if (!j.is_boolean()) return path + ": expected true or false";
    out = j.get<bool>();
    return std::nullopt;
}
Failure read(const json& j, glm::vec3& out, const std::string& path) {
    if (!j.is_array() || j.size() != 3) return path + ": expected [x, y, z]";
    for (std::size_t i = 0; i < 3; ++i) {
        // Components are stored one by one, so a bad z leaves x and y already changed. A caller
        // must discard `out` after a failure.
        if (auto f = read(j[i], out[static_cast<glm::length_t>(i)], path + "[" + std::to_string(i) + "]")) return f;
    }
    return std::nullopt;
}
template <class T> Failure read(const json& j, std::vector<T>& out, const std::string& path);
// Vectors and `glm::vec3` are classes too, but their own overloads are the better match, so only
// the settings structs come here.
template <class T> Failure read(const json& j, T& out, const std::string& path) requires std::is_class_v<T>;

template <class T> Failure read(const json& j, std::vector<T>& out, const std::string& path) {
    if (!j.is_array()) return path + ": expected an array";
    // Elements start from their defaults and not from the base's elements: a curve point giving
    // only "rpm" gets the default torque. `out` is replaced only once every element has been read.
    std::vector<T> values(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (auto f = read(j[i], values[i], path + "[" + std::to_string(i) + "]")) return f;
    }
    out = std::move(values);
    return std::nullopt;
}
template <class T> Failure read(const json& j, T& out, const std::string& path) requires std::is_class_v<T> {
    // The top level has an empty path, so its fields get no leading dot. Deeper ones build up
    // names such as "wheels[2].radius".
    const std::string prefix = path.empty() ? "" : path + ".";
    if (!j.is_object()) return (path.empty() ? std::string("settings") : path) + ": expected an object";
    Failure failure;
    std::set<std::string> known;
    auto visit = [&](const char* name, auto& field) {
        known.insert(name);
        // The field walk cannot be stopped early, so later fields are skipped here to keep the
        // first failure, first in the order of the field list.
        if (failure) return;
        const auto it = j.find(name);
        // A key absent from the document leaves the field at the value it already had.
        if (it != j.end()) failure = read(*it, field, prefix + name);
    };
    fields(out, visit);
    if (failure) return failure;
    // `known` now holds every listed name, present or not, so any other key is a misspelling or
    // does not belong in this struct.
    for (const auto& [key, value] : j.items()) {
        if (!known.contains(key)) return prefix + key + ": unknown field";
    }
    return std::nullopt;
}

}  // namespace

json toJson(const VehicleSettings& settings) { return write(settings); }

engine::Result<VehicleSettings> fromJson(const json& document, const VehicleSettings& base) {
    VehicleSettings settings = base;
    if (auto failure = read(document, settings, "")) return engine::Error{*failure};
    // Checked after merging, since limits apply to the final settings, including values taken from
    // the base.
    if (auto valid = validate(settings); !valid) return engine::Error{valid.error()};
    return settings;
}

engine::Result<VehicleSettings> readSettingsFile(const std::filesystem::path& file, const VehicleSettings& base) {
    auto document = engine::readJsonFile(file, "vehicle settings");
    if (!document) return document.error();
    auto settings = fromJson(*document, base);
    // Field errors carry only the path inside the document, so the file name is put in front here.
    if (!settings) return engine::Error{file.string() + ": " + settings.error().message};
    return settings;
}

}  // namespace vehicle
