#pragma once
// Damage of a car: impacts from collision notices dent it; setting the repair switch restores it.
//
// The dents are drawn on the renderers in `deformedRenderers` (the body and its trim): when the
// component starts it takes their meshes' vertices, in the car's frame, as the damage model's
// rest vertices, and whenever the dents change it moves each renderer's own copy of its mesh by
// them. The faces a dent moved get normals of their new shape, so that the dent catches the
// light; every other vertex keeps its authored normal. Dented vertices are scuffed: a vertex
// colour darkens the paint (and the lamps' glass) with the depth of the dent, so a knock reads
// from any camera even where the low-poly body barely bends. A repair takes the meshes back to
// their rest shape over the repair time and, once no dent is left, gives them back their own
// positions, normals and colours bit for bit.

#include <cstddef>
#include <memory>
#include <vector>

#include <glm/mat3x3.hpp>

#include "platform/engine/Color.h"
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
    /// Dents this deep (m) or deeper scuff the paint fully; shallower ones in proportion.
    static constexpr float kScuffDepth = 0.04f;
    /// What a fully scuffed vertex's colour is multiplied by: scraped, darkened paint.
    static constexpr engine::Color kScuffed{0.3f, 0.29f, 0.28f, 1.0f};

    void onStart() override;
    void onStep() override;
    void onCollisionEnter(const engine::CollisionInfo& collision) override;

private:
    struct Deformed {
        engine::Ref<engine::MeshRenderer> renderer;
        std::vector<glm::vec3> rest;  ///< the shared mesh's positions, mesh space
        std::vector<glm::vec3> restNormals;
        std::vector<engine::Color> restColors;  ///< empty when the mesh has none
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
