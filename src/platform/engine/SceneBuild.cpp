/*
 * Turns parsed descriptions into entities in two stages, so that hooks meet only finished objects.
 * startBuild sets up an EntityBuild; advanceBuild makes the objects of each root and, after the
 * last root, decodes the component fields, looking ids up in the scope of the file they came from.
 * activateCreated comes last and runs the hooks, while discardUnactivated takes back a build that
 * failed or was dropped. A scene load may spread the building over several calls; instantiating a
 * template goes through the same steps in one.
 */
#include "SceneBuild.h"

#include <map>

#include "Log.h"

namespace engine {

struct Engine::IdScope {
    std::map<std::int64_t, Object*> ids;
};

// Each file has one id scope (a template instance has its template file's); components remember
// theirs until their fields are set.
struct Engine::EntityBuild {
    struct Pending {
        Component* component;
        const ComponentDesc* desc;
        IdScope* scope;
    };
    SceneRecord* scene = nullptr;
    Transform* parent = nullptr;
    std::vector<const EntityDesc*> roots;
    // nextRoot and nextPending are the resume points: advanceBuild returns at a deadline and the
    // next call carries on from them.
    std::size_t nextRoot = 0;
    // Held by pointer because makeEntity and Pending keep the address of a scope while this vector
    // grows.
    std::vector<std::unique_ptr<IdScope>> scopes;
    std::vector<Pending> pending;
    std::size_t nextPending = 0;
    std::vector<Entity*> made;     ///< one per root
    std::vector<Entity*> created;  ///< every entity, parents before children
};

struct SceneBuild::State {
    std::unique_ptr<Engine::EntityBuild> build;
};
SceneBuild::SceneBuild(std::unique_ptr<State> state) : state_(std::move(state)) {}
SceneBuild::~SceneBuild() = default;
const std::vector<Entity*>& SceneBuild::created() const { return state_->build->created; }

// Makes one entity and its subtree. For a template instance it builds the template's root under
// the same parent and then lays the instance's overrides over it, so the instance adds no entity
// of its own: a template named Car instanced as ParkedCar ends as ParkedCar, and without a name it
// stays Car.
Entity* Engine::makeEntity(EntityBuild& b, const EntityDesc& d, Transform* under, IdScope& scope) {
    Entity* entity = nullptr;
    if (d.templateRoot) {
        b.scopes.push_back(std::make_unique<IdScope>());
        entity = makeEntity(b, *d.templateRoot, under, *b.scopes.back());
        if (d.name) entity->name_ = *d.name;
    } else {
        entity = newEntity(*b.scene, d.name.value_or("Entity"));
        entity->building_ = true;
        entity->activeInHierarchy_ = false;
        // Appended before the children are made, which gives the parents-first order that
        // activateCreated and discardUnactivated rely on.
        b.created.push_back(entity);
        if (under) {
            under->children_.push_back(&entity->transform());
            entity->transform().parent_ = under;
        }
        for (const auto& cd : d.components) {
            Component* c = cd.type->create(*entity);
            b.pending.push_back({c, &cd, &scope});
            if (cd.id != 0) scope.ids[cd.id] = c;
        }
        for (const auto& child : d.children) makeEntity(b, child, &entity->transform(), scope);
    }
    if (d.tag) entity->tag_ = *d.tag;
    if (d.layer) entity->layer_ = *d.layer;
    if (d.active) entity->activeSelf_ = *d.active;
    Transform& t = entity->transform();
    if (d.position) t.localPosition_ = *d.position;
    if (d.eulerDegrees) t.localRotation_ = quatFromEuler(*d.eulerDegrees);
    if (d.scale) t.localScale_ = *d.scale;
    // The instance's id goes into the scope of the file that holds the instance, while the
    // template's own id for the same root sits in the template's scope.
    if (d.id != 0) scope.ids[d.id] = entity;
    return entity;
}

// Returns true when everything is made and decoded, false when another call is needed, and an
// error after undoing the build. The deadline is looked at only between steps, so one large root
// or one slow component can run past it.
Result<bool> Engine::advanceBuild(EntityBuild& b, std::chrono::steady_clock::time_point deadline) {
    // At least one step per call, so that a build always gets somewhere.
    bool first = true;
    auto timeLeft = [&] {
        if (first) {
            first = false;
            return true;
        }
        return std::chrono::steady_clock::now() < deadline;
    };
    // Every object first (references may point forward in the file), then the fields.
    while (b.nextRoot < b.roots.size()) {
        if (!timeLeft()) return false;
        b.made.push_back(makeEntity(b, *b.roots[b.nextRoot++], b.parent, *b.scopes.front()));
    }
    while (b.nextPending < b.pending.size()) {
        if (!timeLeft()) return false;
        // The reference stays valid because pending stops growing once the loop above has made the
        // last root.
        const EntityBuild::Pending& p = b.pending[b.nextPending++];
        DecodeContext ctx;
        ctx.engine = this;
        IdScope* scope = p.scope;
        ctx.resolve = [scope](std::int64_t id) -> Object* {
            auto it = scope->ids.find(id);
            return it == scope->ids.end() ? nullptr : it->second;
        };
        for (auto it = p.desc->fields.begin(); it != p.desc->fields.end(); ++it) {
            const FieldInfo* field = p.desc->type->field(it.key());
            if (auto r = field->apply(*p.component, it.value(), ctx); !r) {
                discardUnactivated(b.created);
                return makeError(p.desc->where + ", field \"" + it.key() + "\": " + r.error().message);
            }
        }
    }
    return true;
}

std::unique_ptr<Engine::EntityBuild> Engine::startBuild(std::vector<const EntityDesc*> roots, SceneRecord& scene,
                                                        Transform* parent, std::size_t expected) {
    auto b = std::make_unique<EntityBuild>();
    b->scene = &scene;
    b->parent = parent;
    b->roots = std::move(roots);
    b->scopes.push_back(std::make_unique<IdScope>());
    b->made.reserve(b->roots.size());
    b->created.reserve(expected);
    return b;
}

Result<std::vector<Entity*>> Engine::buildEntities(const std::vector<const EntityDesc*>& roots, SceneRecord& scene,
                                                   Transform* parent, std::vector<Entity*>& created) {
    auto b = startBuild(roots, scene, parent, 0);
    auto done = advanceBuild(*b, std::chrono::steady_clock::time_point::max());
    created = std::move(b->created);
    if (!done) return makeError(done.error());
    return std::move(b->made);
}

std::unique_ptr<SceneBuild> Engine::beginSceneBuild(const SceneDesc& desc, SceneRecord& scene) {
    std::vector<const EntityDesc*> roots;
    roots.reserve(desc.roots.size());
    // These are addresses of elements in desc, so desc must stay alive and unchanged until the
    // build is done.
    for (const auto& root : desc.roots) roots.push_back(&root);
    auto state = std::make_unique<SceneBuild::State>();
    state->build = startBuild(std::move(roots), scene, nullptr, desc.entityCount);
    return std::unique_ptr<SceneBuild>(new SceneBuild(std::move(state)));
}

Result<bool> Engine::continueSceneBuild(SceneBuild& build, std::chrono::steady_clock::time_point deadline) {
    return advanceBuild(*build.state_->build, deadline);
}

void Engine::abandonSceneBuild(SceneBuild& build) { discardUnactivated(build.state_->build->created); }

Result<void> Engine::prepareScene(const SceneDesc& desc, SceneRecord& scene, std::vector<Entity*>& created) {
    auto build = beginSceneBuild(desc, scene);
    auto done = continueSceneBuild(*build, std::chrono::steady_clock::time_point::max());
    if (!done) return makeError(done.error());
    created = build->created();
    return {};
}

void Engine::activateCreated(const std::vector<Entity*>& created) {
    // First make the whole batch visible (finds see it, as they would any loaded object), then
    // run the hooks entity by entity, parents before children.
    for (Entity* e : created) {
        e->building_ = false;
        Transform* parent = e->transform().parent();
        // The parent's flag is already settled when its child is reached: an inactive parent makes
        // a child with activeSelf_ true inactive too.
        e->activeInHierarchy_ = e->activeSelf_ && (!parent || parent->entity().activeInHierarchy_);
    }
    for (Entity* e : created) {
        if (!e->isAlive() || !e->activeInHierarchy_) continue;
        // A copy of the pointers, since a hook that adds a component could invalidate iteration
        // over components_.
        std::vector<Component*> snapshot;
        snapshot.reserve(e->components_.size());
        for (auto& c : e->components_) snapshot.push_back(c.get());
        for (Component* c : snapshot) {
            if (!c->isAlive() || c->created_) {
                if (c->isAlive() && c->enabled_ && !c->live_ && e->activeInHierarchy_ && c != &e->transform()) goLive(*c);
                continue;
            }
            // Set before the hook, so code reached from inside onCreate already sees the component
            // as created.
            c->created_ = true;
            c->onCreate();
            // Asked again because onCreate may have destroyed or disabled the component or
            // deactivated its entity.
            if (c->isAlive() && c->enabled_ && !c->live_ && e->activeInHierarchy_) goLive(*c);
        }
    }
}

// Walks children before parents, unlinks each entity, marks it and its components destroyed, and
// moves ownership to deadEntities_ instead of freeing it here. A parent outside the build loses
// its link too.
void Engine::discardUnactivated(std::vector<Entity*>& created) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        Entity* e = *it;
        Transform& t = e->transform();
        if (t.parent_) std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
        t.children_.clear();
        for (auto& c : e->components_) c->markDestroyed();
        e->markDestroyed();
        if (auto owned = e->scene().release(*e)) deadEntities_.push_back(std::move(owned));
    }
    created.clear();
}

Result<Entity*> Engine::instantiateTemplate(const TemplateRef& templ, SceneRecord& scene, Transform* parent,
                                            const glm::vec3* position, const glm::quat* rotation) {
    // desc holds a share of the template throughout the build, which works on raw pointers into
    // it, even if the library's cache is cleared meanwhile.
    auto desc = templates_->get(templ.path);
    if (!desc) {
        logError(desc.error().message);
        return makeError(desc.error());
    }
    std::vector<Entity*> created;
    auto made = buildEntities({desc->get()}, scene, parent, created);
    if (!made) {
        logError(made.error().message);
        return makeError(made.error());
    }
    Entity* root = made->front();
    // Written before activateCreated, so onCreate already finds the entity in its place; these
    // values win over the template's and are relative to parent.
    if (position) root->transform().localPosition_ = *position;
    if (rotation) root->transform().localRotation_ = glm::normalize(*rotation);
    activateCreated(created);
    return root;
}

Result<Entity*> Engine::instantiate(const TemplateRef& templ, Transform* parent) {
    return instantiateTemplate(templ, parent ? parent->entity().scene() : scenes_->activeRecord(), parent, nullptr, nullptr);
}

Result<Entity*> Engine::instantiate(const TemplateRef& templ, const glm::vec3& position, const glm::quat& rotation) {
    return instantiateTemplate(templ, scenes_->activeRecord(), nullptr, &position, &rotation);
}

}  // namespace engine
