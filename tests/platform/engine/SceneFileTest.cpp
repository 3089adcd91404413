// Bad scene and template files: one error naming the file and the place in it; the game goes on.

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

// Feeds broken scene and template JSON to the engine and checks how each failure is reported. The
// parameterised cases are written to content files and handed straight to the template store,
// whose returned error must contain both the file's path and an expected fragment. The later tests
// take other routes: a template that includes itself is fetched directly, while bad scenes are
// requested through the scene manager, where the failure shows up in the log, in the operation's
// error text and in the listener's events.
struct BadFile {
    // Used twice, as the file name and as the test's name suffix, so it must be unique among the
    // cases and made only of characters gtest accepts there.
    const char* name;
    const char* text;
    const char* expected;  ///< part of the error message
};

class BadSceneFile : public EngineFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSceneFile, FailsWithAnErrorNamingTheFileAndPlace) {
    const std::string path = writeContentFile(std::string("bad/") + GetParam().name + ".json", GetParam().text);
    auto result = engine().templates().loadScene(path);
    // Has to stop the test on an unexpected success, because the next lines read the error.
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(path), std::string::npos) << result.error();
    EXPECT_NE(result.error().message.find(GetParam().expected), std::string::npos) << result.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneFile,
    ::testing::Values(
        BadFile{"NotJson", "{\"entities\": [", "not valid JSON"},
        BadFile{"UnknownType", R"({"entities": [{"name": "E", "components": [{"type": "Nope"}]}]})",
                "/entities/0/components/0 (entity \"E\"): unknown component type \"Nope\""},
        BadFile{"UnknownField", R"({"entities": [{"name": "E", "components": [{"type": "Probe", "fields": {"colour": 1}}]}]})",
                "/entities/0/components/0 (entity \"E\"), field \"colour\": Probe has no such field"},
        BadFile{"WrongValueType", R"({"entities": [{"name": "E", "components": [{"type": "Probe", "fields": {"value": "x"}}]}]})",
                "field \"value\": expected a whole number"},
        BadFile{"Dangling", R"({"entities": [{"name": "E", "components": [{"type": "Probe", "fields": {"other": {"ref": 7}}}]}]})",
                "field \"other\": refers to local id 7, which this file does not define"},
        BadFile{"UnknownTag", R"({"entities": [{"name": "E", "tag": "Nope"}]})", "tag \"Nope\" is not defined"},
        BadFile{"UnknownLayer", R"({"entities": [{"name": "E", "layer": "Nope"}]})", "layer \"Nope\" is not defined"},
        BadFile{"MissingTemplate", R"({"entities": [{"name": "E", "template": "templates/Nope.json"}]})",
                "templates/Nope.json: cannot read the template"},
        BadFile{"DuplicateId", R"({"entities": [{"id": 1, "name": "E"}, {"id": 1, "name": "F"}]})", "local id 1 is used twice"},
        BadFile{"UnknownKey", R"({"entities": [{"name": "E", "colour": 1}]})", "/colour: unknown key"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EngineFixture, ATemplateThatIncludesItselfIsRefused) {
    // The reference inside the JSON must match the path the fixture writes to. If the two
    // differed, the load would fail on an unreadable template and never reach the nesting limit.
    const std::string path = writeContentFile("bad/Loop.json", R"({"name": "L", "template": "generated/bad/Loop.json"})");
    auto result = engine().templates().get(path);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("nest too deep"), std::string::npos) << result.error();
}

TEST_F(EngineFixture, AFailedLoadIsOneErrorAndTheRestGoesOn) {
    std::vector<std::string> events;
    engine().scenes().setEventListener([&](const engine::SceneEvent& e) { events.push_back(std::string(engine::toString(e.kind)) + " " + e.name); });
    engine().scenes().loadScene("Beta");
    frames(1);
    for (const char* bad : {"Broken", "Dangling", "Missing"}) {
        // Cleared on each round so that the count of one below belongs to this scene alone.
        log().clear();
        engine().scenes().loadScene(bad, engine::LoadMode::Single);
        frames(1);
        EXPECT_EQ(log().count("failed to load", engine::LogLevel::Error), 1u) << bad;
    }
    // A failed asynchronous load must still become done, otherwise the loop below would not end.
    auto op = engine().scenes().loadSceneAsync("Broken");
    while (!op->isDone()) frames(1);
    EXPECT_FALSE(op->error().empty());
    // Beta was never unloaded by the failed single loads.
    ASSERT_EQ(engine().scenes().sceneCount(), 1u);
    EXPECT_EQ(engine().scenes().sceneAt(0).name(), "Beta");
    // Each failed request gives a started and failed pair and no event for Beta in between. Broken
    // appears twice because it is requested both plainly and asynchronously.
    EXPECT_EQ(events, (std::vector<std::string>{"load-started Beta", "loaded Beta", "load-started Broken", "load-failed Broken",
                                                "load-started Dangling", "load-failed Dangling", "load-started Missing",
                                                "load-failed Missing", "load-started Broken", "load-failed Broken"}));
}
