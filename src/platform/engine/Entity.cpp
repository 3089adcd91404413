/*
 * Keeps an entity's tag, layer, active state and component list in step with the engine that
 * drives component hooks. Active state is cached per entity: setActive() changes the entity's own
 * flag, and refreshActiveInHierarchy() combines it with the parent's cached result and passes
 * changes down the tree. attach() runs hooks at once only on an entity that is already active.
 */
#include "Entity.h"

#include "Engine.h"
#include "Log.h"

namespace engine {

Entity::Entity(Engine& engine, SceneRecord& scene, std::string name)
    : Object(true), engine_(&engine), scene_(&scene), name_(std::move(name)) {
    // The transform bypasses attach() and is marked created here; components_ owns it, and
    // transform_ is only a shortcut to it.
    auto transform = std::make_unique<Transform>();
    transform->entity_ = this;
    transform->created_ = true;
    transform_ = transform.get();
    components_.push_back(std::move(transform));
}

Entity::~Entity() { markDestroyed(); }

bool Entity::setTag(std::string_view tag) {
    if (!engine_->project().hasTag(tag)) {
        logError("Tag: " + std::string(tag) + " is not defined.", this);
        return false;
    }
    tag_ = std::string(tag);
    return true;
}

void Entity::setLayer(int layer) {
    if (layer < 0 || layer >= ProjectSettings::kLayerCount || layer == layer_) return;
    layer_ = layer;
    // Watchers of a transform hear of its entity's layer too (the physics world refilters).
    if (transform_->watchers_ > 0 && !transform_->changeListed_) {
        transform_->changeListed_ = true;
        engine_->watchedChanges_.emplace_back(transform_);
    }
}

bool Entity::isKeptAcrossLoads() const { return scene_ == &engine_->scenes().keptScene(); }

void Entity::setActive(bool active) {
    if (activeSelf_ == active || !isAlive()) return;
    activeSelf_ = active;
    refreshActiveInHierarchy();
}

void Entity::refreshActiveInHierarchy() {
    // Staying inactive while building makes attach() store components without running their hooks.
    if (building_) {
        activeInHierarchy_ = false;
        return;
    }
    // Reads the parent's cached flag, so a parent must be updated before its children, as the
    // recursion below does.
    const bool now = activeSelf_ && (!transform_->parent() || transform_->parent()->entity().activeInHierarchy());
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (now) {
            engine_->activateSubtree(*this);
            return;  // activateSubtree walked the children
        }
        // Snapshot: hooks may add or remove components.
        std::vector<Component*> snapshot;
        for (auto& c : components_) snapshot.push_back(c.get());
        for (Component* c : snapshot) {
            if (c->isAlive() && c->live_) engine_->goDead(*c);
        }
    }
    const auto children = transform_->children();
    for (Transform* child : children) {
        if (child->isAlive()) child->entity().refreshActiveInHierarchy();
    }
}

Component* Entity::attach(std::unique_ptr<Component> component, std::uint16_t hooks) {
    Component* c = component.get();
    c->entity_ = this;
    c->hooks_ = hooks;
    components_.push_back(std::move(component));
    if (building_ || !activeInHierarchy_ || !isAlive()) return c;
    c->created_ = true;
    c->onCreate();
    // onCreate() may have destroyed or disabled the component, deactivated the entity or already
    // made the component live, so everything is checked again.
    if (c->isAlive() && c->enabled_ && activeInHierarchy_ && !c->live_) engine_->goLive(*c);
    return c;
}

}  // namespace engine
