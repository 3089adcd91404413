/*
 * Builds single SDL events by value, zero-filled except for the type and the fields each helper
 * sets, so the pressed state stays 0 and only the type tells a press from a release.
 */
#pragma once
// SDL events as the window receives them, for the tests of what the front end makes of them.

#include <SDL.h>

namespace window_test {

inline SDL_Event keyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

inline SDL_Event mouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event mouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// The caller picks down, up or motion through the type; x and y are fractions of the window,
// unlike the mouse's whole window units.
inline SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

inline SDL_Event axis(Uint8 which, float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = which;
    // 1.0 gives 32767 and 0.9 gives 29490, the fraction cut off; keep value within -1 to 1 to fit
    // Sint16.
    e.caxis.value = static_cast<Sint16>(value * 32767.0f);
    return e;
}

inline SDL_Event button(Uint8 which, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = which;
    return e;
}

}  // namespace window_test
