/*
 * Translates SDL events into key, pointer and acceleration input for the engine. handle() queues
 * key and pointer changes at once but only records state for tilt, which update() later turns into
 * one acceleration vector. The keyboard and controllers meet in one bit mask per key, so the
 * engine hears of a key only when its first holder presses it or its last one lets go. setScreen()
 * has to come before pointer events, since positions are scaled and flipped with the sizes it
 * stores.
 */
#include "InputMapper.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace window {

using engine::Key;

InputMapper::~InputMapper() {
    for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
}

Key InputMapper::keyFromSdl(SDL_Keycode key) {
    // The offsets rely on engine::Key listing letters, digits and function keys in unbroken runs,
    // as SDL does: SDLK_c is SDLK_a + 2 and so becomes Key::A + 2.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (key - SDLK_F1));
    switch (key) {
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return engine::kBackKey;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        default: return Key::None;
    }
}

void InputMapper::setScreen(glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    // Sizes are raised to at least 1 so that a zero-sized window cannot cause a division by zero.
    // An 800 × 600 window with a 1600 × 1200 drawable gives a scale of 2.
    const glm::vec2 w(std::max(windowSize.x, 1), std::max(windowSize.y, 1));
    drawable_ = glm::vec2(std::max(drawableSize.x, 1), std::max(drawableSize.y, 1));
    scale_ = drawable_ / w;
}

// Flips y, as SDL counts from the top: at scale 2 in a drawable 1200 high, (100, 50) becomes (200,
// 1200 − 100) = (200, 1100).
glm::vec2 InputMapper::toPixels(float x, float y) const { return {x * scale_.x, drawable_.y - y * scale_.y}; }

// Keeps one bit per source and queues an event only when the mask changes between zero and
// non-zero. With Up held by Keyboard (1) and Trigger (16) the mask is 17; releasing the keyboard
// leaves 16 and queues nothing.
void InputMapper::setKey(Key key, Source source, bool down) {
    if (key == Key::None) return;
    auto& holders = holders_[static_cast<std::size_t>(key)];
    const bool wasDown = holders != 0;
    holders = down ? (holders | source) : (holders & ~source);
    const bool isDown = holders != 0;
    if (wasDown != isDown) input_.queueKey(key, isDown);
}

// Returns the finger's pointer id, or -1 for an unknown finger when create is false. New ids start
// at 1 because 0 is the mouse; with 1 and 2 in use and 1 lifted, the next finger gets 1 again.
int InputMapper::touchId(SDL_FingerID finger, bool create) {
    if (auto it = touches_.find(finger); it != touches_.end()) return it->second.id;
    if (!create) return -1;
    for (int id = 1;; ++id) {
        const bool taken = std::any_of(touches_.begin(), touches_.end(), [id](const auto& t) { return t.second.id == id; });
        if (!taken) {
            touches_[finger] = {id, {0.0f, 0.0f}};
            return id;
        }
    }
}

void InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Keycode sym = e.key.keysym.sym;
            if (sym == SDLK_LALT || sym == SDLK_RALT) {
                altHeld_ = down;
                // Ends the mouse tilt; update() then eases back to the target set by the keys.
                if (!down) mouseTilting_ = false;
            }
            if (e.key.repeat) break;
            if (sym == SDLK_q) tiltLeft_ = down;
            if (sym == SDLK_e) tiltRight_ = down;
            setKey(keyFromSdl(sym), Keyboard, down);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also reports touches as a simulated mouse; those events are dropped because the
            // finger events already carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mousePosition_ = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                mouseDown_ = true;
                input_.queuePointerDown(0, mousePosition_);
            } else if (mouseDown_) {
                mouseDown_ = false;
                input_.queuePointerUp(0, mousePosition_);
            }
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const glm::vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            mousePosition_ = p;
            mouseInside_ = true;
            if (mouseDown_) input_.queuePointerMove(0, p);
            if (altHeld_) {
                mouseTilting_ = true;
                // The window's centre is level: three quarters across gives 0.75 × 2 − 1 = 0.5, so
                // 22.5°.
                mouseTiltTarget_ = std::clamp(p.x / drawable_.x * 2.0f - 1.0f, -1.0f, 1.0f) * kMaxTiltDegrees;
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window measured from its top left, so they
            // scale by the drawable size directly.
            const glm::vec2 p(e.tfinger.x * drawable_.x, (1.0f - e.tfinger.y) * drawable_.y);
            // Only a down event may create an id; moves and lifts of fingers that releaseAll()
            // forgot give -1 and are skipped.
            const int id = touchId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            touches_[e.tfinger.fingerId].position = p;
            if (e.type == SDL_FINGERDOWN) {
                input_.queuePointerDown(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                input_.queuePointerMove(id, p);
            } else {
                input_.queuePointerUp(id, p);
                touches_.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouseInside_ = false;
            if (e.window.event == SDL_WINDOWEVENT_ENTER) mouseInside_ = true;
            break;
        default: handleController(e); break;
    }
}

void InputMapper::handleController(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                // Added events carry a device index but removed events an instance id, so the map
                // is keyed by the latter.
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
            }
            stickX_ = stickY_ = 0.0f;
            // The masks do not say which controller holds a key, so the bits of all controller
            // sources are cleared; keyboard bits stay.
            for (std::size_t k = 0; k < holders_.size(); ++k) {
                for (Source s : {Pad, PadStart, Stick, Trigger}) setKey(static_cast<Key>(k), s, false);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            Key key = Key::None;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP: key = Key::Up; break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = Key::Down; break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = Key::Left; break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = Key::Right; break;
                case SDL_CONTROLLER_BUTTON_A: key = Key::Return; break;
                case SDL_CONTROLLER_BUTTON_B:
                case SDL_CONTROLLER_BUTTON_START: key = engine::kBackKey; break;
                case SDL_CONTROLLER_BUTTON_X: key = Key::Space; break;
                default: break;
            }
            // B and Start both hold the back key, each as its own source.
            setKey(key, e.cbutton.button == SDL_CONTROLLER_BUTTON_START ? PadStart : Pad, down);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    // Inside the dead zone the stick reads exactly 0, which update() takes as not
                    // in use. Outside it the value is not rescaled, so tilt starts at 0.15 × 45 =
                    // 6.75°.
                    stickX_ = std::abs(v) < kStickDeadZone ? 0.0f : v;
                    // Both directions are set on each event, so a stick flicked across lets go of
                    // the opposite key.
                    setKey(Key::Left, Stick, v < -0.5f);
                    setKey(Key::Right, Stick, v > 0.5f);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:  // SDL's y points down
                    stickY_ = std::abs(v) < kStickDeadZone ? 0.0f : v;
                    setKey(Key::Up, Stick, v < -0.5f);
                    setKey(Key::Down, Stick, v > 0.5f);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: setKey(Key::Up, Trigger, v > 0.3f); break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: setKey(Key::Down, Trigger, v > 0.3f); break;
                default: break;
            }
            break;
        }
        default: break;
    }
}

// Uses the first tilt source that is active: device, stick, mouse, then keys. The first three set
// the tilt at once, and only the keys move it gradually. A device tilt that is not finite falls
// through to the others.
void InputMapper::update(double realDelta) {
    if (deviceTilt_ && std::isfinite(*deviceTilt_)) {
        tilt_ = std::clamp(*deviceTilt_, -90.0f, 90.0f);
    } else if (stickX_ != 0.0f) {
        tilt_ = stickX_ * kMaxTiltDegrees;
    } else if (mouseTilting_) {
        tilt_ = mouseTiltTarget_;
    } else {
        // Both keys together cancel to 0. At 150° per second a frame of 1/60 s moves 2.5°, and min
        // and max stop the step at the target.
        const float target = (static_cast<float>(tiltRight_) - static_cast<float>(tiltLeft_)) * kMaxTiltDegrees;
        const float step = kTiltSpeed * static_cast<float>(std::max(realDelta, 0.0));
        tilt_ = target > tilt_ ? std::min(target, tilt_ + step) : std::max(target, tilt_ - step);
    }
    const float radians = glm::radians(tilt_);
    // Level gives (0, 0, −1); 45° to the right gives about (0.71, 0, −0.71).
    input_.setAcceleration({std::sin(radians), 0.0f, -std::cos(radians)});
}

// The stored state is cleared as well as reported, so releases that SDL delivers later find
// nothing held and queue nothing a second time.
void InputMapper::releaseAll() {
    for (std::size_t k = 0; k < holders_.size(); ++k) {
        if (holders_[k] != 0) {
            holders_[k] = 0;
            input_.queueKey(static_cast<Key>(k), false);
        }
    }
    if (mouseDown_) {
        mouseDown_ = false;
        input_.queuePointerUp(0, mousePosition_);
    }
    for (const auto& [finger, touch] : touches_) input_.queuePointerUp(touch.id, touch.position);
    touches_.clear();
    tiltLeft_ = tiltRight_ = altHeld_ = mouseTilting_ = false;
}

}  // namespace window
