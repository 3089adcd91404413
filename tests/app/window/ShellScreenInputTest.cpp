// The player's input while the embedded shell shows a screen: its buttons and the back key answer
// it, and none of it reaches the engine's input (the HUD's buttons, the game's back-key handlers).
// Routed as the front end routes it: the screen first, then the input mapper.

#include <gtest/gtest.h>

#include "SdlEvents.h"
#include "platform/engine/Input.h"
#include "platform/render/ShellScreenView.h"
#include "platform/ui/Font.h"
#include "window/InputMapper.h"
#include "window/ShellScreenInput.h"

using namespace window_test;
using services::ShellAction;

namespace {

class ShellRouting : public ::testing::Test {
protected:
    void SetUp() override {
        // A high-density screen: 640 × 360 units, 1280 × 720 pixels.
        mapper.setScreen({640, 360}, {1280, 720});
        screenInput.setScreen({640, 360}, {1280, 720});
    }
    /// Feeds the events as the window does and ends the engine's frame; true when the engine's input
    /// saw anything at all (a key going down or up, a pointer).
    bool feed(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) {
            if (!screenInput.handle(e, &shell, frame)) mapper.handle(e);
        }
        input.beginFrame();
        bool seen = !input.pointers().empty();
        for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k) {
            const auto key = static_cast<engine::Key>(k);
            seen = seen || input.keyPressed(key) || input.keyReleased(key) || input.keyHeld(key);
        }
        return seen;
    }
    /// The centre of the button for `action`, in window units from the top-left (as SDL reports the mouse).
    glm::ivec2 buttonAt(ShellAction action) const {
        for (const auto& b : render::layoutShellScreenButtons(shell.screen(), frame)) {
            if (b.action == action) return {static_cast<int>((b.rect.x + b.rect.width * 0.5f) / 2), static_cast<int>((720 - b.rect.y - b.rect.height * 0.5f) / 2)};
        }
        ADD_FAILURE() << "no such button";
        return {0, 0};
    }
    std::vector<services::ShellMessage> answers() {
        std::vector<services::ShellMessage> out;
        shell.update(0.0, true, 64, out);
        return out;
    }

    std::unique_ptr<ui::Font> font = ui::Font::estimate("none.ttf");
    render::UiFrame frame{{1280, 720}, font.get()};
    bool quit = false;
    services::EmbeddedShell shell{services::EmbeddedShellSettings{}, {nullptr, nullptr, [this] { quit = true; }}};
    engine::Input input;
    window::InputMapper mapper{input};
    window::ShellScreenInput screenInput;
};

TEST_F(ShellRouting, AClickOnCloseEndsTheVideoEarlyAndNothingBehindGetsIt) {
    shell.call({"TestADShowVideo", std::string("BtFreeMode")});
    const glm::ivec2 close = buttonAt(ShellAction::Close);
    // A click beside the button (where a HUD button would be), the keys, a stick: all the screen's.
    EXPECT_FALSE(feed({mouseButton(true, 40, 300), mouseButton(false, 40, 300), keyEvent(SDLK_UP, true), keyEvent(SDLK_UP, false),
                       axis(SDL_CONTROLLER_AXIS_LEFTX, 0.9f), finger(SDL_FINGERDOWN, 7, 0.1f, 0.9f), finger(SDL_FINGERUP, 7, 0.1f, 0.9f)}));
    EXPECT_TRUE(shell.showing());
    // Pressed on Close and slid off before letting go: nothing.
    EXPECT_FALSE(feed({mouseButton(true, close.x, close.y)}));
    EXPECT_EQ(screenInput.pressed(), ShellAction::Close);
    EXPECT_FALSE(feed({mouseMove(40, 300), mouseButton(false, 40, 300)}));
    EXPECT_TRUE(shell.showing());
    EXPECT_TRUE(answers().empty());
    // Pressed and released on it: the video ends before its reward.
    EXPECT_FALSE(feed({mouseButton(true, close.x, close.y), mouseButton(false, close.x, close.y)}));
    EXPECT_FALSE(shell.showing());
    const auto sent = answers();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "callFail");
    // The screen gone, the mouse is the game's again.
    EXPECT_TRUE(feed({mouseButton(true, 40, 300)}));
    ASSERT_NE(input.pointer(0), nullptr);
}

TEST_F(ShellRouting, ATouchOnCloseClosesAWatchedVideoWithItsOneReward) {
    shell.call({"ADShowVideo", std::string("slot")});
    std::vector<services::ShellMessage> sent;
    shell.update(60.0, true, 64, sent);
    const glm::ivec2 close = buttonAt(ShellAction::Close);
    const float fx = static_cast<float>(close.x) / 640.0f, fy = static_cast<float>(close.y) / 360.0f;
    EXPECT_FALSE(feed({finger(SDL_FINGERDOWN, 3, fx, fy), finger(SDL_FINGERUP, 3, fx, fy)}));
    EXPECT_FALSE(shell.showing());
    const auto more = answers();
    sent.insert(sent.end(), more.begin(), more.end());
    ASSERT_EQ(sent.size(), 1u) << "the reward, and no failure after it";
    EXPECT_EQ(sent[0].method, "callMsg");
    EXPECT_FALSE(sent[0].argument.empty());
}

TEST_F(ShellRouting, TheBackKeyClosesTheScreenAndNoBackKeyHandlerRuns) {
    struct Case {
        const char* method;
        SDL_Event down, up;
    };
    const Case cases[] = {
        {"ADInterstitial", keyEvent(SDLK_ESCAPE, true), keyEvent(SDLK_ESCAPE, false)},
        {"YinSiZhengCe", keyEvent(SDLK_AC_BACK, true), keyEvent(SDLK_AC_BACK, false)},
        {"ADShowQuit", button(SDL_CONTROLLER_BUTTON_B, true), button(SDL_CONTROLLER_BUTTON_B, false)},
        {"ADShowMoreExciting", button(SDL_CONTROLLER_BUTTON_START, true), button(SDL_CONTROLLER_BUTTON_START, false)},
        {"TestADShowVideo", keyEvent(SDLK_ESCAPE, true), keyEvent(SDLK_ESCAPE, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        shell.call({c.method, std::string("slot")});
        ASSERT_TRUE(shell.showing());
        // The game's back-key handlers act on the key's release: it never reaches the engine.
        EXPECT_FALSE(feed({c.down}));
        EXPECT_FALSE(shell.showing());
        EXPECT_FALSE(feed({c.up}));
        EXPECT_FALSE(input.keyReleased(engine::kBackKey));
    }
    EXPECT_FALSE(quit) << "back on the quit dialog is No";
    const auto sent = answers();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "callFail");  // the video closed before its end
    // With no screen up the back key is the game's.
    EXPECT_TRUE(feed({keyEvent(SDLK_ESCAPE, true)}));
    EXPECT_TRUE(input.keyPressed(engine::kBackKey));
}

TEST_F(ShellRouting, TheQuitDialogQuitsOnYesOnly) {
    shell.call({"ADShowQuit", std::nullopt});
    const glm::ivec2 no = buttonAt(ShellAction::No);
    EXPECT_FALSE(feed({mouseButton(true, no.x, no.y), mouseButton(false, no.x, no.y)}));
    EXPECT_FALSE(shell.showing());
    EXPECT_FALSE(quit);
    shell.call({"ADShowQuit", std::nullopt});
    const glm::ivec2 yes = buttonAt(ShellAction::Yes);
    // Pressed on No, released on Yes: neither.
    EXPECT_FALSE(feed({mouseButton(true, no.x, no.y), mouseButton(false, yes.x, yes.y)}));
    EXPECT_TRUE(shell.showing());
    EXPECT_FALSE(feed({mouseButton(true, yes.x, yes.y), mouseButton(false, yes.x, yes.y)}));
    EXPECT_FALSE(shell.showing());
    EXPECT_TRUE(quit);
}

TEST_F(ShellRouting, WithoutAScreenEverythingIsTheGames) {
    EXPECT_TRUE(feed({keyEvent(SDLK_ESCAPE, true)}));
    EXPECT_FALSE(screenInput.handle(mouseButton(true, 10, 10), nullptr, frame));
    EXPECT_FALSE(screenInput.handle(mouseButton(true, 10, 10), &shell, frame));
}

}  // namespace
