/*
 * Turns SDL events into button presses and Back answers for a full-screen shell screen, and tells
 * the caller whether the event was used up. Mouse and finger positions are first brought into
 * drawable pixels with a bottom-left origin, the space the buttons are laid out in. A press
 * remembers the action under it and the pointer that made it; the matching release then decides
 * whether to act.
 */
#include "ShellScreenInput.h"

#include <algorithm>

#include "platform/render/ShellScreenView.h"

namespace window {

void ShellScreenInput::setScreen(glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    const glm::vec2 w(std::max(windowSize.x, 1), std::max(windowSize.y, 1));
    // Sizes are held to at least 1, so the scale never divides by zero. An 800 x 600 window with a
    // 1600 x 1200 drawable gives a scale of 2, and a mouse at (100, 50) lands on pixel (200,
    // 1100).
    drawable_ = glm::vec2(std::max(drawableSize.x, 1), std::max(drawableSize.y, 1));
    scale_ = drawable_ / w;
}

void ShellScreenInput::press(SDL_FingerID pointer, glm::vec2 at, const services::ShellScreen& screen, const render::UiFrame& frame) {
    if (pressed_) return;  // one button at a time: a second finger does nothing
    pressed_ = render::shellScreenActionAt(render::layoutShellScreenButtons(screen, frame), at);
    pressedBy_ = pointer;
}

void ShellScreenInput::release(SDL_FingerID pointer, glm::vec2 at, const services::ShellScreen& screen,
                               const std::function<bool(services::ShellAction)>& act, const render::UiFrame& frame) {
    if (!pressed_ || pointer != pressedBy_) return;
    const services::ShellAction action = *pressed_;
    // Let go of before acting, so the button no longer counts as held whatever the action does to
    // the screen.
    pressed_.reset();
    if (render::shellScreenActionAt(render::layoutShellScreenButtons(screen, frame), at) == action) act(action);
}

bool ShellScreenInput::handle(const SDL_Event& e, services::EmbeddedShell* shell, const render::UiFrame& frame) {
    if (!shell || !shell->showing()) {
        // A press left over from a closed screen would make press() ignore the next screen's
        // buttons.
        pressed_.reset();
        return false;
    }
    return handle(e, &shell->screen(), [shell](services::ShellAction action) { return shell->act(action); }, frame);
}

bool ShellScreenInput::handle(const SDL_Event& e, const services::ShellScreen* screen,
                              const std::function<bool(services::ShellAction)>& act, const render::UiFrame& frame) {
    if (!screen || screen->kind == services::ShellScreen::Kind::None) {
        pressed_.reset();
        return false;
    }
    // The screen may change under the handler (an answer closes it): a copy is laid out.
    const services::ShellScreen shown = *screen;
    switch (e.type) {
        case SDL_KEYDOWN:
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) {
                // Back drops a held button, so its later release does not answer a second time.
                pressed_.reset();
                act(services::ShellAction::Back);
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B || e.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
                pressed_.reset();
                act(services::ShellAction::Back);
            }
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; SDL's mouse copies of them are not the mouse.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
            const glm::vec2 at = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                press(kMouse, at, shown, frame);
            } else {
                release(kMouse, at, shown, act, frame);
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            // Finger positions run from 0 to 1 with y pointing down: y = 0.25 on a drawable 1200
            // high is pixel 900 from the bottom.
            const glm::vec2 at(e.tfinger.x * drawable_.x, (1.0f - e.tfinger.y) * drawable_.y);
            if (e.type == SDL_FINGERDOWN) {
                press(e.tfinger.fingerId, at, shown, frame);
            } else {
                release(e.tfinger.fingerId, at, shown, act, frame);
            }
            return true;
        }
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERMOTION:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: return true;
        default: return false;  // window notices, quitting, controllers coming and going
    }
}

}  // namespace window
