#pragma once
// Cameras: a view of the loaded scenes, drawn by the front end.
//
// A camera looks along its entity's forward axis (+z) with +y up. Every enabled camera is drawn,
// in increasing `depth`, into its viewport; the one whose entity is tagged "MainCamera" is the
// main camera. Projection maps view depth `nearClip`…`farClip` to the clip-space range −1…1.

#include <cstdint>

#include <glm/glm.hpp>

#include "Color.h"
#include "Component.h"
#include "Entity.h"  // defines Component::getComponent, so getComponent<Camera>() links
#include "EnumNames.h"
#include "Mesh.h"

namespace engine {

class Engine;

/// What a camera does to its viewport before drawing.
enum class CameraClear : std::uint8_t {
    Sky,         ///< colour and depth cleared, the sky of the render environment drawn behind everything
    SolidColor,  ///< colour cleared to `backgroundColor`, depth cleared
    DepthOnly,   ///< depth cleared: draws over the cameras before it
    Nothing,     ///< nothing cleared
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< unit length
    glm::vec3 at(float distance) const { return origin + direction * distance; }
};

/// The six planes of a view volume, each (normal, d) with the normal pointing inwards:
/// a point p is inside when dot(normal, p) + d ≥ 0 for every plane.
struct Frustum {
    glm::vec4 planes[6];  ///< left, right, bottom, top, near, far
    static Frustum fromMatrix(const glm::mat4& viewProjection);
    bool contains(const glm::vec3& point) const;
    /// False only when the box is wholly outside one plane (a box near a corner may pass).
    bool intersects(const Bounds& box) const;
};

class Camera final : public Component {
public:
    static void describe(ComponentType<Camera>& type);  ///< the fields scene files may set
    float fieldOfView = 60.0f;               ///< vertical, degrees, 1…179
    /// On a viewport taller than it is wide, `fieldOfView` spans the width instead of the height,
    /// so a phone held upright sees the road as wide as one held sideways sees it high.
    bool fieldOfViewOnShortSide = false;
    float nearClip = 0.3f;                   ///< metres, > 0
    float farClip = 1000.0f;                 ///< metres, > nearClip
    std::uint32_t cullingMask = 0xFFFFFFFFu; ///< bit i set: layer i is drawn
    CameraClear clearFlags = CameraClear::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  ///< the clear colour of SolidColor
    float depth = 0.0f;                      ///< drawing order among cameras: lower first
    glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  ///< x, y, width, height in screen fractions, origin bottom-left

    /// The first enabled camera whose entity is tagged "MainCamera"; null when there is none.
    static Camera* main(Engine& engine);

    bool drawsLayer(int layer) const { return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1u) != 0; }
    /// World to view space (x right, y up, z forward), without the entity's scale.
    glm::mat4 viewMatrix() const;
    /// The vertical angle drawn, degrees, for a viewport `aspect` = width / height.
    float verticalFieldOfView(float aspect) const;
    /// View to clip space for a viewport `aspect` = width / height.
    glm::mat4 projectionMatrix(float aspect) const;
    Frustum frustum(float aspect) const { return Frustum::fromMatrix(projectionMatrix(aspect) * viewMatrix()); }

    /// x and y from 0 (left, bottom) to 1 (right, top) of the viewport; z in metres in front of
    /// the camera (negative behind it).
    glm::vec3 worldToViewportPoint(const glm::vec3& world, float aspect) const;
    /// The ray from the camera through a viewport point (x, y 0…1), starting on the near plane.
    Ray viewportPointToRay(const glm::vec2& viewportPoint, float aspect) const;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine

DRIVESIM_ENUM_NAMES(engine::CameraClear, Sky, SolidColor, DepthOnly, Nothing);
