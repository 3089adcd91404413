/*
 * Turns scene and template JSON into descriptions, checked without making any object.
 * TemplateLibrary gives each file its own SceneParser, which reads all entities first and checks
 * component fields in a second pass. When an entity instances a template, or a field's validation
 * asks for one, the parser calls back into load one level deeper; finished templates go into a
 * cache guarded by a mutex. Errors travel up as Result with the file and place in the message, and
 * a cancel flag is looked at along the way.
 */
#include "SceneFile.h"

#include "ComponentRegistry.h"
#include "JsonFile.h"
#include "ProjectSettings.h"

namespace engine {

namespace {
// Levels run from 0 to 16. A template that includes itself is not cached until it is finished, so
// each level starts another load, and the one at depth 17 is refused instead of recursing without
// end.
constexpr int kMaxTemplateDepth = 16;

Error tooManyObjects(const std::string& where) {
    return Error{where + ": makes more than " + std::to_string(kMaxSceneObjects) +
                 " entities and components (template contents included), the most a scene may make"};
}
}  // namespace

/// One pass over a file: builds descriptions and checks everything that can be checked without
/// creating objects.
class SceneParser {
public:
    // One parser serves one file, since ids_ must cover that file and no other. depth is 0 for a
    // scene or a directly requested template and one more for each template inside it.
    SceneParser(TemplateLibrary& library, std::string file, int depth, const std::atomic<bool>* cancel)
        : lib_(library), file_(std::move(file)), depth_(depth), cancel_(cancel) {}

    /// An error once whoever asked for the file has given up on it (the engine shutting down).
    Result<void> checkCancelled() const {
        // Relaxed is enough: the flag guards no other data, and seeing it late only means a little
        // more work.
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) return makeError(file_ + ": " + std::string(kLoadCancelled));
        return {};
    }

    Result<EntityDesc> entity(const Json& j, const std::string& pointer) {
        EntityDesc desc;
        if (auto r = readEntity(j, pointer, desc); !r) return makeError(r.error());
        return desc;
    }

    /// After all entities are read: check every field (references need the file's whole id set).
    Result<void> checkFields(EntityDesc& desc) {
        if (desc.templateRoot) return {};  // checked when the template was loaded
        for (auto& c : desc.components) {
            // A field may name a mesh, read and checked here: the slow part of a load.
            if (auto r = checkCancelled(); !r) return r;
            for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
                if (it != c.fields.begin()) {
                    if (auto r = checkCancelled(); !r) return r;
                }
                // Not null: readComponent has already refused names the type does not have.
                const FieldInfo* field = c.type->field(it.key());
                ValidateContext ctx;
                ctx.content = lib_.content_;
                // Answers 'e' for an entity, 'c' for a component and 0 for an id the file does not
                // define, which tells a missing target from one of the wrong kind.
                ctx.idKind = [this](std::int64_t id) -> char {
                    auto found = ids_.find(id);
                    return found == ids_.end() ? 0 : found->second;
                };
                ctx.checkTemplate = [this](const std::string& path) -> Result<void> {
                    // Loading is the check: the template must exist, parse and pass its own field
                    // checks. Counting one level deeper makes a template whose field names itself
                    // run into the depth limit.
                    auto t = lib_.load(path, depth_ + 1, cancel_);
                    if (!t) return makeError(t.error());
                    return {};
                };
                if (auto r = field->validate(it.value(), ctx); !r) {
                    return makeError(c.where + ", field \"" + it.key() + "\": " + r.error().message);
                }
            }
            // Runs after each field has passed on its own. This context carries content but no id
            // or template lookup.
            if (c.type->check) {
                ValidateContext ctx;
                ctx.content = lib_.content_;
                if (auto r = c.type->check(c.fields, ctx); !r) return makeError(c.where + ": " + r.error().message);
            }
        }
        for (auto& child : desc.children) {
            if (auto r = checkFields(child); !r) return r;
        }
        return {};
    }

    std::size_t count = 0;

private:
    std::string at(const std::string& pointer, const EntityDesc& desc) const {
        std::string s = file_ + ": " + (pointer.empty() ? "/" : pointer);
        if (desc.name) s += " (entity \"" + *desc.name + "\")";
        return s;
    }

    // Entities and components share one id space per file, so an entity and a component that both
    // carry id 1 are an error. The kind is kept for idKind in checkFields.
    Result<void> claimId(std::int64_t id, char kind, const std::string& where) {
        if (id == 0) return {};
        if (!ids_.emplace(id, kind).second) return makeError(where + ": local id " + std::to_string(id) + " is used twice");
        return {};
    }

    // Stores just the keys that are present; an absent one leaves its optional empty, which lets
    // makeEntity keep the template's value.
    Result<void> readTransform(const Json& j, const std::string& where, EntityDesc& desc) {
        if (!j.is_object()) return makeError(where + "/transform: expected an object");
        DecodeContext none;
        for (auto it = j.begin(); it != j.end(); ++it) {
            glm::vec3 v{0.0f};
            if (auto r = FieldCodec<glm::vec3>::decode(it.value(), v, none); !r) {
                return makeError(where + "/transform/" + it.key() + ": " + r.error().message);
            }
            if (it.key() == "position") desc.position = v;
            else if (it.key() == "rotation") desc.eulerDegrees = v;
            else if (it.key() == "scale") desc.scale = v;
            else return makeError(where + "/transform: unknown key \"" + it.key() + "\" (position, rotation, scale)");
        }
        return {};
    }

    // Fills desc from one JSON object and recurses into its children. What depends on several
    // keys, such as the template rules and the object count, waits until after the loop.
    Result<void> readEntity(const Json& j, const std::string& pointer, EntityDesc& desc) {
        if (auto r = checkCancelled(); !r) return r;
        if (!j.is_object()) return makeError(file_ + ": " + pointer + ": an entity must be an object");
        // Read ahead of the other keys because desc.where, used in their messages, contains the
        // name.
        if (j.contains("name")) {
            if (!j["name"].is_string()) return makeError(file_ + ": " + pointer + "/name: expected a text");
            desc.name = j["name"].get<std::string>();
        }
        desc.where = at(pointer, desc);
        ++count;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            const std::string where = desc.where + " /" + key;
            if (key == "name") continue;
            if (key == "id") {
                if (!v.is_number_integer() || v.get<std::int64_t>() == 0) return makeError(where + ": expected a non-zero whole number");
                desc.id = v.get<std::int64_t>();
                if (auto r = claimId(desc.id, 'e', desc.where); !r) return r;
            } else if (key == "tag") {
                if (!v.is_string()) return makeError(where + ": expected a text");
                if (!lib_.project_.hasTag(v.get<std::string>())) {
                    return makeError(where + ": tag \"" + v.get<std::string>() + "\" is not defined in project.json");
                }
                desc.tag = v.get<std::string>();
            } else if (key == "layer") {
                if (v.is_string()) {
                    auto layer = lib_.project_.layerIndex(v.get<std::string>());
                    if (!layer) return makeError(where + ": layer \"" + v.get<std::string>() + "\" is not defined in project.json");
                    desc.layer = *layer;
                } else if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() < 32) {
                    desc.layer = static_cast<int>(v.get<std::int64_t>());
                } else {
                    return makeError(where + ": expected a layer name or index 0-31");
                }
            } else if (key == "active") {
                if (!v.is_boolean()) return makeError(where + ": expected true or false");
                desc.active = v.get<bool>();
            } else if (key == "transform") {
                if (auto r = readTransform(v, desc.where, desc); !r) return r;
            } else if (key == "template") {
                if (!v.is_string()) return makeError(where + ": expected a template path");
                desc.templatePath = v.get<std::string>();
            } else if (key == "components") {
                if (!v.is_array()) return makeError(where + ": expected a list");
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (auto r = readComponent(v[i], pointer + "/components/" + std::to_string(i), desc); !r) return r;
                }
            } else if (key == "children") {
                if (!v.is_array()) return makeError(where + ": expected a list");
                for (std::size_t i = 0; i < v.size(); ++i) {
                    EntityDesc child;
                    if (auto r = readEntity(v[i], pointer + "/children/" + std::to_string(i), child); !r) return r;
                    desc.children.push_back(std::move(child));
                }
            } else {
                return makeError(where + ": unknown key (id, name, tag, layer, active, transform, components, children, template)");
            }
        }
        if (!desc.templatePath.empty()) {
            if (!desc.components.empty() || !desc.children.empty()) {
                return makeError(desc.where + ": a template instance cannot add components or children");
            }
            auto t = lib_.load(desc.templatePath, depth_ + 1, cancel_);
            if (!t) return makeError(desc.where + " /template: " + t.error().message);
            desc.templateRoot = *t;
        }
        // An instance takes the place of the template's root, so it adds nothing to the template's
        // count. An entity with 2 components and one child with 1 component counts 1 + 2 + (1 + 1)
        // = 5; three instances of it in a scene add 15.
        desc.objectCount = desc.templateRoot ? desc.templateRoot->objectCount : 1 + desc.components.size();
        for (const EntityDesc& child : desc.children) desc.objectCount += child.objectCount;
        // Checked at each level as the recursion returns, so an oversized subtree stops the read
        // before its later siblings are read; exactly kMaxSceneObjects still passes.
        if (desc.objectCount > kMaxSceneObjects) return tooManyObjects(desc.where);
        return {};
    }

    // Reads the type, id and field names; the field values wait for checkFields. The type is
    // looked up before the loop, as the field names are matched against it whatever the key order.
    Result<void> readComponent(const Json& j, const std::string& pointer, EntityDesc& owner) {
        std::string where = file_ + ": " + pointer;
        if (owner.name) where += " (entity \"" + *owner.name + "\")";
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            return makeError(where + ": a component must be an object with a \"type\" text");
        }
        ComponentDesc c;
        c.where = where;
        const std::string typeName = j["type"].get<std::string>();
        c.type = lib_.registry_.find(typeName);
        if (!c.type) return makeError(where + ": unknown component type \"" + typeName + "\"");
        // An object even when "fields" is absent, so the loops over fields and the type's check
        // get an object with no entries rather than null.
        c.fields = Json::object();
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type") continue;
            if (it.key() == "id") {
                if (!it.value().is_number_integer() || it.value().get<std::int64_t>() == 0) {
                    return makeError(where + " /id: expected a non-zero whole number");
                }
                c.id = it.value().get<std::int64_t>();
                if (auto r = claimId(c.id, 'c', where); !r) return r;
            } else if (it.key() == "fields") {
                if (!it.value().is_object()) return makeError(where + " /fields: expected an object");
                for (auto f = it.value().begin(); f != it.value().end(); ++f) {
                    if (!c.type->field(f.key())) {
                        return makeError(where + ", field \"" + f.key() + "\": " + typeName + " has no such field");
                    }
                }
                c.fields = it.value();
            } else {
                return makeError(where + ": unknown key \"" + it.key() + "\" (type, id, fields)");
            }
        }
        owner.components.push_back(std::move(c));
        return {};
    }

    TemplateLibrary& lib_;
    std::string file_;
    int depth_;
    const std::atomic<bool>* cancel_;
    std::map<std::int64_t, char> ids_;
};

TemplateLibrary::TemplateLibrary(std::filesystem::path contentRoot, const ComponentRegistry& registry,
                                 const ProjectSettings& project, ContentCache* content)
    : root_(std::move(contentRoot)), registry_(registry), project_(project), content_(content) {}

// Descriptions already handed out stay valid, because instances and callers hold shares of them.
void TemplateLibrary::clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

Result<std::shared_ptr<const EntityDesc>> TemplateLibrary::get(const std::string& path) { return load(path, 0, nullptr); }

// Looks in the cache, then reads, parses, checks and stores the template. The mutex is held for
// the lookup and the insert but not in between, because parsing may call load again and std::mutex
// cannot be locked twice by one thread.
Result<std::shared_ptr<const EntityDesc>> TemplateLibrary::load(const std::string& path, int depth, const std::atomic<bool>* cancel) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    }
    if (depth > kMaxTemplateDepth) return makeError(path + ": templates nest too deep (a template that includes itself?)");
    // Joining an absolute path to root_ would discard root_, and ".." could climb out of it.
    if (path.find("..") != std::string::npos || std::filesystem::path(path).is_absolute()) {
        return makeError(path + ": a template path must stay inside the content folder");
    }
    auto text = readContentFile(root_ / path, "template");
    if (!text) return makeError(text.error());
    auto doc = parseJsonText(*text, path);
    if (!doc) return makeError(doc.error());
    SceneParser parser(*this, path, depth, cancel);
    auto desc = parser.entity(*doc, "");
    if (!desc) return makeError(desc.error());
    // Done before caching, since checkFields skips instances on the strength of their template
    // having passed. A failed template is not stored.
    if (auto r = parser.checkFields(*desc); !r) return makeError(r.error());
    auto shared = std::make_shared<const EntityDesc>(std::move(*desc));
    std::lock_guard lock(mutex_);
    // Two threads may parse the same file at once; emplace keeps the first entry, and the later
    // thread returns its own copy.
    cache_.emplace(path, shared);
    return shared;
}

Result<SceneDesc> TemplateLibrary::parseScene(const std::string& text, const std::string& file, const std::atomic<bool>* cancel) {
    auto parsed = parseJsonText(text, file);
    if (!parsed) return makeError(parsed.error());
    const Json& doc = *parsed;
    if (!doc.is_object()) return makeError(file + ": a scene file must be an object with \"entities\"");
    SceneDesc scene;
    scene.file = file;
    // One parser for all roots, so ids must be unique over the whole scene and a reference may
    // cross from one root to another.
    SceneParser parser(*this, file, 0, cancel);
    // A "comment" key is accepted and ignored, and a document without "entities" gives an empty
    // scene.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "entities") {
            if (!it.value().is_array()) return makeError(file + ": /entities: expected a list");
            std::size_t objects = 0;
            for (std::size_t i = 0; i < it.value().size(); ++i) {
                auto e = parser.entity(it.value()[i], "/entities/" + std::to_string(i));
                if (!e) return makeError(e.error());
                // readEntity caps each root; this running sum caps the scene. Roots of 150,000 and
                // 60,000 objects each pass alone but fail together at 210,000.
                objects += e->objectCount;
                if (objects > kMaxSceneObjects) return tooManyObjects(file + ": /entities/" + std::to_string(i));
                scene.roots.push_back(std::move(*e));
            }
        } else if (it.key() != "comment") {
            return makeError(file + ": unknown key \"" + it.key() + "\" (entities)");
        }
    }
    for (auto& root : scene.roots) {
        if (auto r = parser.checkFields(root); !r) return makeError(r.error());
    }
    scene.entityCount = parser.count;
    return scene;
}

Result<SceneDesc> TemplateLibrary::loadScene(const std::string& path, const std::atomic<bool>* cancel) {
    auto text = readContentFile(root_ / path, "scene");
    if (!text) return makeError(text.error());
    return parseScene(*text, path, cancel);
}

}  // namespace engine
