#include "drive/KeyboardDriving.h"

#include <algorithm>

#include "core/Manager_PlayerSettings.h"
#include "drive/CarSteeringWheel.h"
#include "drive/GUI_Drive.h"
#include "menus/Manager_GameMenu.h"
#include "platform/engine/Engine.h"

using engine::Key;

void KeyboardDriving::onFrame() {
    GUI_Drive* hud = getComponent<GUI_Drive>();
    if (!hud || !hud->isCarReady) return;
    const engine::Input& in = engine().input();
    auto held = [&](Key a, Key b) { return in.keyHeld(a) || in.keyHeld(b); };
    // Pedals and handbrake: press and release as a finger on their buttons would.
    auto follow = [](bool now, bool& was, auto&& press) {
        if (now != was) {
            press(now);
            was = now;
        }
    };
    follow(held(Key::Up, Key::W), gas_, [&](bool p) { hud->Gas(p); });
    follow(held(Key::Down, Key::S), brake_, [&](bool p) { hud->Brake(p); });
    follow(in.keyHeld(Key::Space), handbrake_, [&](bool p) { hud->Handbrake(p); });
    if (in.keyPressed(Key::C)) hud->NextCamera();
    if (in.keyPressed(Key::R)) hud->ResetCar();
    // P pauses, and in the pause menu P again resumes (the HUD stays hidden, not its root).
    if (in.keyPressed(Key::P)) {
        Manager_GameMenu* menu = Manager_GameMenu::instance();
        if (menu && menu->gameIsPaused) {
            menu->Resume();
        } else {
            hud->Pause();
        }
    }

    const bool left = held(Key::Left, Key::A);
    const bool right = held(Key::Right, Key::D);
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    const auto control = settings ? settings->GetTypeControl() : Manager_PlayerSettings::TypeControl::ARROWS;
    const float dt = static_cast<float>(engine().time().unscaledDelta);
    const float direction = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    switch (control) {
        case Manager_PlayerSettings::TypeControl::STEER:
            // Held keys turn the wheel as a finger would (counter-clockwise is positive, so steering
            // right turns it negative); let go, the wheel springs back to the centre on its own.
            if (CarSteeringWheel* wheel = hud->carSteeringWheel.get(); wheel && direction != 0.0f) {
                wheel->turnBy(-direction * wheelDegreesPerSecond * dt);
            }
            break;
        case Manager_PlayerSettings::TypeControl::ACCEL:
            if (direction != 0.0f) {
                tilt_ = std::clamp(tilt_ + direction * tiltPerSecond * dt, -1.0f, 1.0f);
                engine().input().setAcceleration({tilt_, -1.0f, 0.0f});
            } else if (tilt_ != 0.0f) {
                tilt_ = 0.0f;
                engine().input().setAcceleration({0.0f, -1.0f, 0.0f});
            }
            break;
        default:
            follow(left, left_, [&](bool p) { hud->DirLeft(p); });
            follow(right, right_, [&](bool p) { hud->DirRight(p); });
            break;
    }
}
