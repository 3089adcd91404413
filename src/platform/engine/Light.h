#pragma once
// Lights and the render environment (sky, ambient light, fog).
//
// The front end lights with one sun — the brightest enabled directional light, shining along its
// entity's forward axis — a hemisphere ambient term that blends from the ground colour (surfaces
// facing down) to the sky colour (facing up), the nearest point lights, and distance fog. Without
// a directional light there is no sun; without a render environment the defaults below hold.

#include <cstdint>

#include "Color.h"
#include "Component.h"
#include "Entity.h"  // defines Component::getComponent, so getComponent<Light>() links
#include "EnumNames.h"

namespace engine {

enum class LightType : std::uint8_t { Directional, Point };

class Light final : public Component {
public:
    static void describe(ComponentType<Light>& type);  ///< the fields scene files may set
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;  ///< multiplier of the colour, ≥ 0
    float range = 10.0f;     ///< metres a point light reaches (its light fades to 0 there)

    void onEnable() override;
    void onDisable() override;
};

/// The look of the world around the lights: sky, ambient light and fog. Colours 0…1.
struct EnvironmentSettings {
    Color skyColor{0.36f, 0.56f, 0.86f, 1.0f};      ///< the sky overhead (Sky cameras draw it)
    Color horizonColor{0.76f, 0.84f, 0.92f, 1.0f};  ///< the sky at the horizon, and the fog colour
    Color ambientSky{0.52f, 0.58f, 0.68f, 1.0f};    ///< ambient light on surfaces facing up
    Color ambientGround{0.30f, 0.28f, 0.25f, 1.0f}; ///< ambient light on surfaces facing down
    float ambientIntensity = 1.0f;                  ///< multiplier of both ambient colours
    bool fog = true;
    float fogStart = 60.0f;   ///< metres from the camera where fog begins
    float fogEnd = 800.0f;    ///< metres where the fog hides everything
    bool operator==(const EnvironmentSettings&) const = default;
};

/// A scene's environment; the most recently enabled one applies.
class RenderEnvironment final : public Component, public EnvironmentSettings {
public:
    static void describe(ComponentType<RenderEnvironment>& type);  ///< the fields scene files may set
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine

DRIVESIM_ENUM_NAMES(engine::LightType, Directional, Point);
