// SDL events onto the engine's input: keys, the mouse and touches as pointers, the simulated
// tilt and a game controller.

#include <cmath>

#include <gtest/gtest.h>

#include "SdlEvents.h"
#include "platform/engine/Input.h"
#include "window/InputMapper.h"

using engine::Key;
using namespace window_test;

namespace {

// Feeds made-up SDL events to an InputMapper and checks what the engine's Input then reports.
// Events go in through handle() and are looked at after beginFrame(), which feed() calls once for
// its whole batch, so one feed() stands for one frame. Tilt takes another path: update() gets the
// seconds passed and moves the angle, and the acceleration follows without a new frame.
class Mapping : public ::testing::Test {
protected:
    // The window is 640 × 360 in SDL's units and 1280 × 720 in pixels, so mouse coordinates double
    // on their way to the engine.
    void SetUp() override { mapper.setScreen({640, 360}, {1280, 720}); }  // a high-density screen
    // An empty list is useful too: it moves on one frame with no events.
    void feed(std::initializer_list<SDL_Event> events) {
        for (const auto& e : events) mapper.handle(e);
        input.beginFrame();
    }
    engine::Input input;
    // Declared after input, which it is built on, so that input is constructed first and destroyed
    // last.
    window::InputMapper mapper{input};
};

}  // namespace

TEST(InputMapper, MapsTheKeysTheEngineKnows) {
    // Two SDL keys may share an engine key, as Escape and Android's back button do; a key with no
    // counterpart gives None.
    const std::pair<SDL_Keycode, Key> table[] = {
        {SDLK_a, Key::A},       {SDLK_z, Key::Z},          {SDLK_0, Key::Alpha0},      {SDLK_9, Key::Alpha9},
        {SDLK_UP, Key::Up},     {SDLK_RIGHT, Key::Right},  {SDLK_SPACE, Key::Space},   {SDLK_KP_ENTER, Key::Return},
        {SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_LSHIFT, Key::LeftShift}, {SDLK_RCTRL, Key::RightControl},
        {SDLK_F1, Key::F1},     {SDLK_F12, Key::F12},      {SDLK_F13, Key::None},      {SDLK_CAPSLOCK, Key::None},
    };
    for (const auto& [sdl, key] : table) EXPECT_EQ(window::InputMapper::keyFromSdl(sdl), key) << SDL_GetKeyName(sdl);
}

TEST_F(Mapping, KeysGoDownOnceAndRepeatsAreDropped) {
    feed({keyEvent(SDLK_w, true)});
    EXPECT_TRUE(input.keyPressed(Key::W));
    feed({keyEvent(SDLK_w, true, true), keyEvent(SDLK_w, true, true)});
    EXPECT_FALSE(input.keyPressed(Key::W));
    EXPECT_TRUE(input.keyHeld(Key::W));
    feed({keyEvent(SDLK_w, false)});
    EXPECT_TRUE(input.keyReleased(Key::W));
    EXPECT_FALSE(input.keyHeld(Key::W));
}

TEST_F(Mapping, TheMouseIsPointerZeroInPixelsFromTheBottomLeft) {
    feed({mouseMove(10, 10)});
    EXPECT_TRUE(input.pointers().empty());  // hovering is no touch
    feed({mouseButton(true, 100, 60)});
    const engine::Pointer* p = input.pointer(0);
    ASSERT_NE(p, nullptr);
    // SDL counts y from the top and the engine from the bottom: 60 doubles to 120, and 720 - 120 =
    // 600.
    EXPECT_EQ(p->position, glm::vec2(200, 720 - 120));
    EXPECT_EQ(p->phase, engine::PointerPhase::Began);
    feed({mouseMove(110, 50)});
    // Ten units right and ten up; the flipped y makes the upward move positive.
    EXPECT_EQ(input.pointer(0)->delta, glm::vec2(20, 20));
    feed({mouseButton(true, 110, 50, SDL_BUTTON_RIGHT), mouseButton(false, 110, 50)});
    EXPECT_EQ(input.pointer(0)->phase, engine::PointerPhase::Ended);
    // An ended pointer stays listed for the frame that reports its end, and is gone in the next.
    feed({});
    EXPECT_TRUE(input.pointers().empty());
}

TEST_F(Mapping, TheMouseHoversOnlyOverTheWindowWithNoButtonHeld) {
    EXPECT_FALSE(mapper.hoverPosition());
    feed({mouseMove(100, 60)});
    EXPECT_EQ(mapper.hoverPosition(), glm::vec2(200, 600));
    feed({mouseButton(true, 100, 60)});
    EXPECT_FALSE(mapper.hoverPosition());
    feed({mouseButton(false, 100, 60)});
    // The release alone brings the hover back, with no further move event.
    EXPECT_TRUE(mapper.hoverPosition());
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    feed({leave});
    EXPECT_FALSE(mapper.hoverPosition());
}

TEST_F(Mapping, TouchesGetTheLowestFreeIdFromOne) {
    // SDL gives finger positions as fractions of the window, from the top left: (0.5, 0.25) lands
    // on 0.5 * 1280 = 640 and (1 - 0.25) * 720 = 540.
    feed({finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 78, 0.0f, 1.0f)});
    ASSERT_NE(input.pointer(1), nullptr);
    EXPECT_EQ(input.pointer(1)->position, glm::vec2(640, 540));
    ASSERT_NE(input.pointer(2), nullptr);
    EXPECT_EQ(input.pointer(2)->position, glm::vec2(0, 0));
    // The lift gets a frame of its own, so the end of pointer 1 is out before a new finger takes
    // that id.
    feed({finger(SDL_FINGERUP, 77, 0.5f, 0.25f)});
    feed({finger(SDL_FINGERDOWN, 79, 1.0f, 0.0f), finger(SDL_FINGERMOTION, 78, 0.1f, 1.0f)});
    ASSERT_NE(input.pointer(1), nullptr);  // the freed id is taken again
    EXPECT_EQ(input.pointer(1)->position, glm::vec2(1280, 720));
    EXPECT_EQ(input.pointer(2)->phase, engine::PointerPhase::Moved);
    // Id 0 belongs to the mouse, so touches leave it free.
    EXPECT_EQ(input.pointer(0), nullptr);
}

TEST_F(Mapping, KeysTiltTheDeviceGraduallyAndBack) {
    mapper.update(0.1);
    EXPECT_EQ(input.acceleration(), glm::vec3(0, 0, -1));  // lying flat
    feed({keyEvent(SDLK_e, true)});
    EXPECT_TRUE(input.keyHeld(Key::E));  // the key still reaches the game
    // A held key turns the device at 150 degrees a second: 0.1 s gives 15, and the further second
    // stops at the limit of 45.
    mapper.update(0.1);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 15.0f);
    mapper.update(1.0);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), window::InputMapper::kMaxTiltDegrees);
    EXPECT_NEAR(input.acceleration().x, std::sin(glm::radians(45.0f)), 1e-6f);
    EXPECT_NEAR(input.acceleration().z, -std::cos(glm::radians(45.0f)), 1e-6f);
    // The opposite key starts from the present angle, not from level: 45 - 0.2 * 150 = 15.
    feed({keyEvent(SDLK_e, false), keyEvent(SDLK_q, true)});
    mapper.update(0.2);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 15.0f);
    mapper.update(1.0);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), -45.0f);
    EXPECT_LT(input.acceleration().x, 0.0f);
}

TEST_F(Mapping, TheDevicesOwnTiltWinsWhileItIsKnown) {
    feed({keyEvent(SDLK_q, true)});
    mapper.setDeviceTilt(20.0f);
    mapper.update(1.0);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 20.0f) << "over the held key";
    EXPECT_NEAR(input.acceleration().x, std::sin(glm::radians(20.0f)), 1e-6f);
    // A real device's angle is limited to 90 degrees, not to the 45 of the simulated tilt.
    mapper.setDeviceTilt(120.0f);  // a phone turned past the vertical
    mapper.update(0.016);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 90.0f);
    mapper.setDeviceTilt(std::nanf(""));  // an event without numbers: the other sources
    mapper.update(0.1);
    // The key starts from the device's last angle: 90 - 0.1 * 150 = 75, which may lie beyond 45 on
    // the way back.
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 75.0f) << "the held key takes it back at its own pace";
    mapper.setDeviceTilt(std::nullopt);
    mapper.update(1.0);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), -45.0f);
}

TEST_F(Mapping, AltAndTheMouseTiltAcrossTheWindow) {
    feed({keyEvent(SDLK_LALT, true), mouseMove(480, 100)});  // three quarters across
    mapper.update(0.016);
    // The window's centre is level and its edges are full tilt: 480 of 640 is halfway from centre
    // to edge, so 45 / 2 = 22.5, reached at once rather than at the keys' pace.
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 22.5f);
    feed({keyEvent(SDLK_LALT, false)});
    mapper.update(10.0);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 0.0f);
}

TEST_F(Mapping, AControllerDrivesArrowsAndTilt) {
    feed({axis(SDL_CONTROLLER_AXIS_LEFTX, -0.1f)});
    mapper.update(0.016);
    EXPECT_FLOAT_EQ(mapper.tiltDegrees(), 0.0f);  // inside the dead zone
    feed({axis(SDL_CONTROLLER_AXIS_LEFTX, -0.6f)});
    mapper.update(0.016);
    // The stick's value scales the full tilt directly, with nothing taken off for the dead zone:
    // 0.6 * 45 = 27 degrees to the left. The same push also holds the Left key.
    EXPECT_NEAR(mapper.tiltDegrees(), -0.6f * 45.0f, 1e-3f);
    EXPECT_TRUE(input.keyPressed(Key::Left));

    // The right trigger and the keyboard both hold Up: it stays down until both let go.
    feed({axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f), keyEvent(SDLK_UP, true)});
    EXPECT_TRUE(input.keyPressed(Key::Up));
    feed({keyEvent(SDLK_UP, false)});
    EXPECT_TRUE(input.keyHeld(Key::Up));
    feed({axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f)});
    EXPECT_TRUE(input.keyReleased(Key::Up));

    // B and Start both stand for the back key, so it stays held until the second of them is let
    // go.
    feed({button(SDL_CONTROLLER_BUTTON_B, true), button(SDL_CONTROLLER_BUTTON_START, true)});
    EXPECT_TRUE(input.keyPressed(engine::kBackKey));
    feed({button(SDL_CONTROLLER_BUTTON_B, false)});
    EXPECT_TRUE(input.keyHeld(engine::kBackKey));
    feed({button(SDL_CONTROLLER_BUTTON_START, false), button(SDL_CONTROLLER_BUTTON_A, true)});
    EXPECT_FALSE(input.keyHeld(engine::kBackKey));
    EXPECT_TRUE(input.keyPressed(Key::Return));
}

TEST_F(Mapping, LosingFocusLetsGoOfEverything) {
    feed({keyEvent(SDLK_LEFT, true), axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f), mouseButton(true, 5, 5),
          finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f)});
    ASSERT_TRUE(input.keyHeld(Key::Left));
    ASSERT_TRUE(input.keyHeld(Key::Down));
    // The releases show up as ordinary key and pointer ends, so they too need the beginFrame()
    // that follows.
    mapper.releaseAll();
    input.beginFrame();
    EXPECT_TRUE(input.keyReleased(Key::Left));
    EXPECT_TRUE(input.keyReleased(Key::Down));
    for (const auto& p : input.pointers()) EXPECT_EQ(p.phase, engine::PointerPhase::Ended) << p.id;
    // The pointer ends where it last was: (5, 5) doubles to (10, 10), and 720 - 10 = 710 from the
    // bottom.
    EXPECT_EQ(input.pointer(0)->position, glm::vec2(10, 710));
    // The real key-up may still arrive after the focus is lost, and must not count again.
    feed({keyEvent(SDLK_LEFT, false)});
    EXPECT_FALSE(input.keyReleased(Key::Left));  // already released: no second up
}
