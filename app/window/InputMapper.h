#pragma once
// Turns SDL events into engine input, the way a player expects (docs/window.md has the table):
//   keyboard      keys by their meaning on the player's layout, onto engine::Key; key repeats are
//                 dropped; Escape is the back key
//   mouse         the left button is pointer 0, in drawable pixels with the origin bottom-left
//   touches       pointers 1, 2, … (the lowest free id), same coordinates
//   tilt          simulated device tilt for the tilt-steering control type: hold Q / E to tilt
//                 left / right, or hold Alt and move the mouse across the window; a controller's
//                 left stick tilts too. Tilt ±45° at most; acceleration = (sin θ, 0, −cos θ) g.
//                 A real device's tilt (the browser's orientation events) wins over all of these
//                 while it is known, up to ±90°
//   controller    D-pad and the left stick (past half way) act as the arrow keys, the right
//                 trigger as Up, the left trigger as Down, A as Return, B and Start as Escape,
//                 X as Space
// A key held by several sources (the keyboard's Up and the trigger) is down while any holds it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include <SDL.h>
#include <glm/glm.hpp>

#include "platform/engine/Input.h"

namespace window {

class InputMapper {
public:
    static constexpr float kMaxTiltDegrees = 45.0f;
    static constexpr float kTiltSpeed = 150.0f;  ///< degrees per second the key tilt moves
    static constexpr float kStickDeadZone = 0.15f;

    explicit InputMapper(engine::Input& input) : input_(input) {}
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    /// The window's size in screen units and its drawable size in pixels (they differ on high
    /// density screens); pointer positions are scaled from one to the other.
    void setScreen(glm::ivec2 windowSize, glm::ivec2 drawableSize);
    void handle(const SDL_Event& event);
    /// Moves the simulated tilt towards its target and hands the acceleration to the engine.
    void update(double realDelta);
    /// Lets go of every key and pointer (the window lost focus).
    void releaseAll();

    /// The device's own tilt about the axis out of the screen, degrees, positive to the right (a
    /// phone turned clockwise like a wheel); nullopt when the device says none.
    void setDeviceTilt(std::optional<float> degrees) { deviceTilt_ = degrees; }
    float tiltDegrees() const { return tilt_; }
    /// Where the mouse is, in pixels, while no button is held and it is over the window (hover).
    std::optional<glm::vec2> hoverPosition() const {
        return mouseInside_ && !mouseDown_ ? std::optional<glm::vec2>(mousePosition_) : std::nullopt;
    }
    /// The engine key of an SDL key, Key::None for keys the engine does not know.
    static engine::Key keyFromSdl(SDL_Keycode key);

private:
    enum Source : std::uint8_t { Keyboard = 1, Pad = 2, PadStart = 4, Stick = 8, Trigger = 16 };
    struct Touch {
        int id;
        glm::vec2 position;
    };
    void setKey(engine::Key key, Source source, bool down);
    glm::vec2 toPixels(float x, float y) const;
    void handleController(const SDL_Event& event);
    int touchId(SDL_FingerID finger, bool create);

    engine::Input& input_;
    glm::vec2 scale_{1.0f};
    glm::vec2 drawable_{1.0f};
    std::array<std::uint8_t, static_cast<std::size_t>(engine::Key::Count)> holders_{};
    bool mouseDown_ = false;
    glm::vec2 mousePosition_{0.0f};
    bool mouseInside_ = false;
    std::map<SDL_FingerID, Touch> touches_;
    bool tiltLeft_ = false, tiltRight_ = false;
    bool altHeld_ = false;
    float mouseTiltTarget_ = 0.0f;
    bool mouseTilting_ = false;
    float stickX_ = 0.0f, stickY_ = 0.0f;
    float tilt_ = 0.0f;
    std::optional<float> deviceTilt_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

}  // namespace window
