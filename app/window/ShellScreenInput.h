#pragma once
// The player's input while the embedded native shell shows a screen (a video, an interstitial,
// the quit dialog, a page): it is the screen's, as on a phone, where the shell's activity covers
// the game's. A click or touch answers the button it was pressed on once it is released over that
// button (slide off to cancel); the back key — Escape, Android back, a controller's B or Start —
// answers Back on its press; every other key, pointer and controller event is dropped. Nothing of
// it reaches the engine's input, so neither the HUD's buttons behind nor the game's back-key
// handlers see it. What was held when the screen came up is let go of by the front end
// (InputMapper::releaseAll), as on focus loss.

#include <functional>
#include <optional>

#include <SDL.h>
#include <glm/glm.hpp>

#include "platform/render/UiLayer.h"
#include "platform/services/EmbeddedShell.h"

namespace window {

class ShellScreenInput {
public:
    /// The window's size in screen units and its drawable size in pixels (as InputMapper's).
    void setScreen(glm::ivec2 windowSize, glm::ivec2 drawableSize);
    /// True when `event` belongs to the shell's screen (it then must not reach the game). `shell`
    /// may be null (no embedded shell answers); `frame` is what the screen is laid out for.
    bool handle(const SDL_Event& event, services::EmbeddedShell* shell, const render::UiFrame& frame);
    /// The same for any full-screen screen of the shell's look (the ad networks' interstitial):
    /// `screen` null or Kind::None when none is up; `act` answers the player's action.
    bool handle(const SDL_Event& event, const services::ShellScreen* screen,
                const std::function<bool(services::ShellAction)>& act, const render::UiFrame& frame);
    /// The button held down, drawn pressed.
    std::optional<services::ShellAction> pressed() const { return pressed_; }

private:
    static constexpr SDL_FingerID kMouse = -1;
    glm::vec2 toPixels(float x, float y) const { return {x * scale_.x, drawable_.y - y * scale_.y}; }
    void press(SDL_FingerID pointer, glm::vec2 at, const services::ShellScreen& screen, const render::UiFrame& frame);
    void release(SDL_FingerID pointer, glm::vec2 at, const services::ShellScreen& screen,
                 const std::function<bool(services::ShellAction)>& act, const render::UiFrame& frame);

    glm::vec2 scale_{1.0f};
    glm::vec2 drawable_{1.0f};
    std::optional<services::ShellAction> pressed_;
    SDL_FingerID pressedBy_ = kMouse;
};

}  // namespace window
