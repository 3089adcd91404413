#pragma once
// Entities: named, tagged, layered objects in a scene that carry a transform and components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"
#include "Object.h"
#include "Transform.h"

namespace engine {

class Engine;
class SceneRecord;

class Entity final : public Object {
public:
    ~Entity() override;

    const std::string& name() const override { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    /// Tags must be listed in content/project.json; an unknown tag is refused with an error.
    bool setTag(std::string_view tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    /// Layer index 0…31 (names in content/project.json).
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activates or deactivates this entity; components below it get onEnable/onDisable (and
    /// onCreate on first activation) as their effective state changes.
    void setActive(bool active);

    Transform& transform() const { return *transform_; }
    Engine& engine() const { return *engine_; }
    /// The scene that owns this entity (the kept set for entities kept across loads).
    SceneRecord& scene() const { return *scene_; }
    bool isKeptAcrossLoads() const;

    /// Adds a component of type T; on an active entity its onCreate and onEnable run before this
    /// returns. The type needs no registration unless scene files name it.
    template <class T, class... Args>
    T* addComponent(Args&&... args);

    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    /// Searches this entity, then its descendants depth first. `includeInactive` also searches
    /// inactive entities.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    /// Searches this entity, then its ancestors.
    template <class T>
    T* getComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class SceneRecord;
    friend class Transform;
    Entity(Engine& engine, SceneRecord& scene, std::string name);
    Component* attach(std::unique_ptr<Component> component, std::uint16_t hooks);
    void refreshActiveInHierarchy();

    Engine* engine_;
    SceneRecord* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    bool building_ = false;      ///< created by a load or instantiation that has not finished
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return entity_->getComponent<T>();
}

template <class T, class... Args>
T* Entity::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T*>(attach(std::move(component), hooksOf<T>()));
}

template <class T>
T* Entity::getComponent() const {
    for (const auto& c : components_) {
        if (!c->isAlive()) continue;
        if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Entity::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (!c->isAlive()) continue;
        if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
    }
    return out;
}

template <class T>
T* Entity::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* found = getComponent<T>()) return found;
    for (Transform* child : transform_->children()) {
        if (T* found = child->entity().getComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Entity::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* c : getComponents<T>()) out.push_back(c);
    for (Transform* child : transform_->children()) {
        for (T* c : child->entity().getComponentsInChildren<T>(includeInactive)) out.push_back(c);
    }
    return out;
}

template <class T>
T* Entity::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (T* found = t->entity().getComponent<T>()) return found;
    }
    return nullptr;
}

}  // namespace engine
