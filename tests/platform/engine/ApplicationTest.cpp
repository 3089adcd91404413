// Application services and input state.

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

// Checks that openUrl() passes on web, market and mail addresses and refuses other schemes, and
// that queued input becomes readable state when beginFrame() runs. The URL test puts a recording
// opener in the engine's application, while the input tests drive a bare engine::Input, where each
// beginFrame() stands for one frame.
TEST_F(EngineFixture, OnlyAllowedSchemesOpen) {
    auto opener = std::make_shared<engine::RecordingUrlOpener>();
    engine().application().setUrlOpener(opener);
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme matches in any case ("HTTP:"), but an accepted scheme alone is not enough: the
    // https address with a line break in it is refused.
    const Case cases[] = {
        {"https://example.org/game", true},   {"market://details?id=com.drivesim.game", true},
        {"HTTP://example.org", true},         {"mailto:help@example.org", true},
        {"file:///etc/passwd", false},        {"javascript:alert(1)", false},
        {"-n https://example.org", false},    {"https://example.org/\nrm -rf", false},
        {"no-scheme-here", false},            {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(engine().application().openUrl(c.url), c.opens) << c.url;
    // The four accepted rows reached the opener and the six refused ones did not, so this number
    // follows the table.
    EXPECT_EQ(opener->opened.size(), 4u);
}

TEST(InputState, KeysGoDownHoldAndComeUp) {
    engine::Input input;
    input.queueKey(engine::Key::Space, true);
    input.beginFrame();
    EXPECT_TRUE(input.keyPressed(engine::Key::Space));
    EXPECT_TRUE(input.keyHeld(engine::Key::Space));
    // Nothing was queued for this frame, so the press is gone while the hold stays until a release
    // is queued.
    input.beginFrame();
    EXPECT_FALSE(input.keyPressed(engine::Key::Space));
    EXPECT_TRUE(input.keyHeld(engine::Key::Space));
    input.queueKey(engine::Key::Space, false);
    input.beginFrame();
    EXPECT_TRUE(input.keyReleased(engine::Key::Space));
    EXPECT_FALSE(input.keyHeld(engine::Key::Space));
    // A press and release within one frame still shows the press.
    input.queueKey(engine::Key::Escape, true);
    input.queueKey(engine::Key::Escape, false);
    input.beginFrame();
    EXPECT_TRUE(input.keyPressed(engine::Key::Escape));
    EXPECT_TRUE(input.keyReleased(engine::Key::Escape));
}

TEST(InputState, PointersBeginMoveAndEnd) {
    engine::Input input;
    input.queuePointerDown(3, {10, 10});
    input.beginFrame();
    ASSERT_NE(input.pointer(3), nullptr);
    EXPECT_EQ(input.pointer(3)->phase, engine::PointerPhase::Began);
    input.queuePointerMove(3, {15, 12});
    input.beginFrame();
    EXPECT_EQ(input.pointer(3)->phase, engine::PointerPhase::Moved);
    // The delta is the step since the last position: (15, 12) - (10, 10).
    EXPECT_EQ(input.pointer(3)->delta, glm::vec2(5, 2));
    input.queuePointerUp(3, {15, 12});
    input.beginFrame();
    EXPECT_EQ(input.pointer(3)->phase, engine::PointerPhase::Ended);
    // An ended pointer can be read for one frame; after that the lookup gives null.
    input.beginFrame();
    EXPECT_EQ(input.pointer(3), nullptr);
}

TEST(InputState, KeyNames) {
    EXPECT_EQ(engine::keyFromName("return"), engine::Key::Return);
    EXPECT_EQ(engine::keyFromName("Back"), engine::kBackKey);
    EXPECT_EQ(engine::keyFromName("F3"), engine::Key::F3);
    EXPECT_EQ(engine::keyFromName("0"), engine::Key::Alpha0);
    // An unknown name gives an empty result, not some default key.
    EXPECT_FALSE(engine::keyFromName("Hyper"));
    EXPECT_EQ(engine::keyName(engine::Key::Escape), "Escape");
}
