/*
 * Checks that vehicle settings survive the trip to JSON and back, and that a bad document is
 * refused with an error that starts with the path of the faulty field. The tests start from
 * compactCar(), either as a whole document to be spoiled or as the base that a short document
 * changes.
 */
#include <gtest/gtest.h>

#include "platform/vehicle/model/CompactCar.h"
#include "platform/vehicle/model/SettingsJson.h"

namespace vehicle {
namespace {

using nlohmann::json;

TEST(SettingsJson, DefaultCarRoundTrips) {
    const json document = toJson(compactCar());
    const engine::Result<VehicleSettings> read = fromJson(document);
    ASSERT_TRUE(read.has_value()) << read.error();
    // Compares the documents rather than the structs, so every field that toJson writes is covered
    // without listing it here.
    EXPECT_EQ(toJson(read.value()), document);
    EXPECT_EQ(read->wheels.size(), 4u);
    EXPECT_TRUE(read->wheels[0].steered);
    EXPECT_FLOAT_EQ(read->engine.torqueCurve[2].torque, compactCar().engine.torqueCurve[2].torque);
}

TEST(SettingsJson, ADocumentListsOnlyWhatDiffersFromItsBase) {
    const engine::Result<VehicleSettings> heavier = fromJson(json{{"mass", 1400}, {"engine", {{"idleRpm", 900}}}}, compactCar());
    ASSERT_TRUE(heavier.has_value()) << heavier.error();
    EXPECT_FLOAT_EQ(heavier->mass, 1400.0f);
    EXPECT_FLOAT_EQ(heavier->engine.idleRpm, 900.0f);
    // maxRpm sits beside the changed idleRpm, which shows that a nested object is merged field by
    // field and not replaced.
    EXPECT_FLOAT_EQ(heavier->engine.maxRpm, compactCar().engine.maxRpm);
    EXPECT_EQ(heavier->wheels.size(), 4u);
}

// Each patch should break one rule only, so that the expected error is the one reported.
struct BadCase {
    json patch;           // merged into the default car's document
    const char* message;  // start of the expected error
};

TEST(SettingsJson, ErrorsNameTheField) {
    const BadCase cases[] = {
        {{{"mass", "heavy"}}, "mass: expected a number"},
        {{{"mass", -5}}, "mass: must be > 0"},
        {{{"wingspan", 3}}, "wingspan: unknown field"},
        {{{"engine", {{"idleRpm", true}}}}, "engine.idleRpm: expected a number"},
        {{{"engine", {{"redline", 7000}}}}, "engine.redline: unknown field"},
        {{{"gearbox", {{"forwardRatios", {3.0, -1.0}}}}}, "gearbox.forwardRatios[1]: must be > 0"},
        {{{"centreOfMass", {0, 1}}}, "centreOfMass: expected [x, y, z]"},
        {{{"substeps", 2.5}}, "substeps: expected a whole number"},
        {{{"engine", {{"torqueCurve", {{{"rpm", 2000}, {"torque", 100}}, {{"rpm", 1000}, {"torque", 120}}}}}}},
         "engine.torqueCurve[1].rpm: must be above"},
        {{{"wheels", json::array()}}, "wheels: needs at least one wheel"},
        {{{"engine", {{"gearUpRpm", 9000}}}}, "engine.gearUpRpm: must be above idleRpm and at most maxRpm"},
        {{{"gearbox", {{"shiftHysteresisRpm", 4000}}}}, "gearbox.shiftHysteresisRpm: must be >= 0 rpm and keep"},
        {{{"gearbox", {{"clutchEngageSpeed", 0}}}}, "gearbox.clutchEngageSpeed: must be > 0"},
        {{{"gearbox", {{"reverseTopSpeed", -1}}}}, "gearbox.reverseTopSpeed: must be > 0"},
    };
    for (const auto& c : cases) {
        json document = toJson(compactCar());
        // A merge patch goes into objects but replaces arrays whole, so a bad forwardRatios or
        // torqueCurve takes the place of the default list, and an unknown name is simply added.
        document.merge_patch(c.patch);
        const engine::Result<VehicleSettings> read = fromJson(document);
        ASSERT_FALSE(read.has_value()) << c.patch.dump();
        // rfind from position 0 returns 0 only if the message begins with the expected text; what
        // follows it may change freely.
        EXPECT_EQ(read.error().message.rfind(c.message, 0), 0u) << read.error();
    }
    // A wheel's own field carries its index.
    json document = toJson(compactCar());
    // Edited in place, because a patch would replace all the wheels to reach this one.
    document["wheels"][2]["radius"] = 0;
    const engine::Result<VehicleSettings> read = fromJson(document);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message.rfind("wheels[2].radius:", 0), 0u) << read.error();
    // An array is refused as the top level of a document.
    EXPECT_FALSE(fromJson(json::array()).has_value());
}

}  // namespace
}  // namespace vehicle
