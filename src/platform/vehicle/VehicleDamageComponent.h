#pragma once
// Damage of a car: impacts from collision notices dent it; setting the repair switch restores it.
//
// The dents are drawn on the renderers in `deformedRenderers` (the body and its trim): when the
// component starts it takes their meshes' vertices, in the car's frame, as the damage model's
// rest vertices, and whenever the dents change it moves each renderer's own copy of its mesh by
// them (and recomputes its normals, so that a dent catches the light). A repair takes the
// meshes back to their rest shape over the repair time.

#include <cstddef>
#include <memory>
#include <vector>

#include <glm/mat3x3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/vehicle/model/VehicleDamage.h"

namespace engine {
class MeshRenderer;
}

namespace vehicle {

class VehicleDamageComponent : public engine::Component {
public:
    static void describe(engine::ComponentType<VehicleDamageComponent>& type);  ///< the fields scene files may set
    VehicleDamageComponent();

    /// Once set, the car is repaired (over the settings' repair time) and the switch clears.
    bool repair = false;
    /// Impacts below this impulse leave no mark (N·s).
    float minimumImpulse = 600.0f;
    /// Renderers whose meshes show the dents (children of the car, set in the template).
    std::vector<engine::Ref<engine::MeshRenderer>> deformedRenderers;

    float damage() const { return model_.damage(); }
    const VehicleDamage& model() const { return model_; }
    /// Adds an impact as a collision would: `point` and `impulse` in world space.
    void addWorldImpact(const glm::vec3& point, const glm::vec3& impulse);
    /// The largest distance (m) any drawn vertex now stands from its rest place.
    float deepestDent() const;

    void onStart() override;
    void onStep() override;
    void onCollisionEnter(const engine::CollisionInfo& collision) override;

private:
    struct Deformed {
        engine::Ref<engine::MeshRenderer> renderer;
        std::vector<glm::vec3> rest;  ///< the shared mesh's positions, mesh space
        std::size_t first = 0;        ///< index of its first vertex among the model's rest vertices
        glm::mat3 toMesh{1.0f};       ///< car-frame offsets into mesh space
    };

    void takeRestShape();
    void showDents();

    VehicleDamage model_;
    std::vector<Deformed> deformed_;
    bool dentsChanged_ = false;
};

}  // namespace vehicle
