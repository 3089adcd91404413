#include "modes/Crashable.h"

#include <algorithm>

#include "core/RunStatics.h"
#include "platform/engine/Audio.h"
#include "platform/engine/AudioComponents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderComponents.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "vehicle/Manager_CarLoader.h"

namespace {

struct Queue {
    int limit = 30;
    std::deque<engine::Ref<Crashable>> entries;
};

Queue& queue() { return runStatics<Queue>(); }

/// The box of a prop without a usable mesh: its trigger's, when that is a box.
bool triggerBox(const physics::Collider* trigger, glm::vec3& size, glm::vec3& center) {
    const auto* box = dynamic_cast<const physics::BoxCollider*>(trigger);
    if (!box) return false;
    size = box->size;
    center = box->center;
    return true;
}

}  // namespace

int& Crashable::activeCrashablesLimit() { return queue().limit; }

std::deque<engine::Ref<Crashable>>& Crashable::activeCrashables() { return queue().entries; }

int Crashable::LiveCrashables() {
    const auto& entries = queue().entries;
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return bool(e); }));
}

void Crashable::onCreate() {
    if (!mainMesh) {
        if (const auto* renderer = getComponent<engine::MeshRenderer>()) mainMesh = renderer->sharedMesh();
    }
    if (!trigger) {
        trigger = getComponent<physics::Collider>();
        if (!trigger) {
            // A prop without a collider of its own gets a box round its mesh as its trigger.
            auto* box = entity().addComponent<physics::BoxCollider>();
            box->isTrigger = true;
            if (mainMesh) {
                box->setSize(mainMesh->bounds().size());
                box->setCenter(mainMesh->bounds().center);
            }
            trigger = box;
        }
    }
    onCrash.add([this] { PlayCrashSound(); });
}

void Crashable::onStart() {
    if (trigger && !trigger->isTrigger) trigger->setTrigger(true);
    SetLayer(kRestingLayer);
    resetPosition = transform().position();
    resetRotation = transform().rotation();
}

void Crashable::onTriggerEnter(engine::Component&) {
    if (!crashableReady) Arm();
}

void Crashable::onCollisionEnter(const engine::CollisionInfo&) { Crash(); }

void Crashable::Arm() {
    if (crashableReady) return;
    if (doomed_) {
        // The body of the last put-back goes at the end of this frame: arm once it has gone.
        armPending_ = true;
        return;
    }
    armPending_ = false;
    const bool hasHull = mainMesh && mainMesh->vertexCount() >= 4;
    if (isPlane || !hasHull) {
        glm::vec3 size{1.0f}, center{0.0f};
        if (mainMesh && mainMesh->vertexCount() > 0) {
            size = mainMesh->bounds().size();
            center = mainMesh->bounds().center;
        } else {
            triggerBox(trigger.get(), size, center);
        }
        if (!isPlane) engine::logWarning("Crashable sin malla: se usa una caja como colisionador", this);
        auto* box = entity().addComponent<physics::BoxCollider>();
        box->setSize(isPlane ? size + glm::vec3(kPlaneGrowth) : size);
        box->setCenter(center);
        rigidbodyCollider = box;
    } else {
        auto* hull = entity().addComponent<physics::MeshCollider>();
        hull->setSharedMesh(mainMesh);
        hull->setConvex(true);
        rigidbodyCollider = hull;
    }
    physics::RigidBody* body = getComponent<physics::RigidBody>();
    if (!body) body = entity().addComponent<physics::RigidBody>();
    body->sleep();
    body->setMass(mass);
    body_ = body;
    crashableReady = true;
}

void Crashable::Crash() {
    if (crashed) return;
    crashed = true;
    checkingResetDistance = true;
    if (trigger) trigger->setEnabled(false);
    SetLayer(kActiveLayer);
    if (body_) body_->wakeUp();
    activeCrashables().push_back(this);
    CheckPopulation();
    onCrash.invoke();
}

void Crashable::CheckPopulation() {
    auto& entries = activeCrashables();
    // Entries of props that no longer exist are no crashed props: they go first and do not count,
    // or a queue full of an unloaded zone's props would put back each new crash at once.
    std::erase_if(entries, [](const engine::Ref<Crashable>& e) { return !e; });
    const auto over = static_cast<std::ptrdiff_t>(entries.size()) - activeCrashablesLimit();
    for (std::ptrdiff_t n = 0; n < over && !entries.empty(); ++n) {
        engine::Ref<Crashable> oldest = entries.front();
        entries.pop_front();
        // Put back whether or not it is still crashed: an entry of a prop that was put back by
        // distance (and may have crashed again since) counts like any other.
        if (oldest) oldest->PutBack();
    }
}

void Crashable::onLateFrame() {
    if (armPending_ && !doomed_) Arm();
    if (!checkingResetDistance) return;
    const Manager_CarLoader* loader = Manager_CarLoader::instance();
    const engine::Entity* car = loader ? loader->playerCar() : nullptr;
    if (!car) return;
    if (glm::distance(transform().position(), car->transform().position()) >= resetDistance) PutBack();
}

void Crashable::PutBack() {
    if (clearedAway_) return;  // already going at the end of this frame
    if (respawnable) {
        if (crashableReady) {
            if (rigidbodyCollider) engine().destroy(rigidbodyCollider.get());
            if (body_) engine().destroy(body_.get());
            doomed_ = body_;
            rigidbodyCollider = nullptr;
            body_ = nullptr;
            crashableReady = false;
        }
        transform().setPositionAndRotation(resetPosition, resetRotation);
        SetLayer(kRestingLayer);
        if (trigger) trigger->setEnabled(true);
        crashed = false;
        checkingResetDistance = false;
    } else {
        crashed = false;
        checkingResetDistance = false;
        clearedAway_ = true;
        engine().destroy(&entity());
    }
    onReset.invoke();
}

void Crashable::SetLayer(const char* name) {
    const auto layer = engine().project().layerIndex(name);
    if (!layer) {
        engine::logError(std::string("Crashable: falta la capa \"") + name + "\" en el proyecto", this);
        return;
    }
    if (entity().layer() != *layer) entity().setLayer(*layer);
}

void Crashable::PlayCrashSound() {
    if (crashSound) engine().audio().playClipAtPoint(crashSound, transform().position(), crashVolume);
}

void Crashable::describe(engine::ComponentType<Crashable>& type) {
    type.field("crashSound", &Crashable::crashSound)
        .field("mainMesh", &Crashable::mainMesh)
        .field("trigger", &Crashable::trigger)
        .field("resetDistance", &Crashable::resetDistance)
        .field("mass", &Crashable::mass)
        .field("respawnable", &Crashable::respawnable)
        .field("isPlane", &Crashable::isPlane)
        .field("crashVolume", &Crashable::crashVolume);
}
