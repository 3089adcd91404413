#pragma once
// Scene and template files: parsing and checking, off the main thread.
//
// A scene file:
//   {"entities": [ENTITY, ...]}
// A template file is one entity:
//   ENTITY
// where ENTITY is
//   {"id": 1, "name": "Car", "tag": "Player", "layer": "Default", "active": true,
//    "transform": {"position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z]},
//    "components": [{"type": "CarStatus", "id": 2, "fields": {...}}, ...],
//    "children": [ENTITY, ...]}
// or an instance of a template, with optional overrides of name, tag, layer, active, transform:
//   {"template": "templates/Car.json", "name": "ParkedCar", "transform": {...}}
// Every key but "components"/"children" and the template's path is optional. Ids are local to
// their file (a template instance has the ids of its own file) and unique within it.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "FieldCodec.h"
#include "Result.h"

namespace engine {

/// The most entities and components one scene or template makes, the contents of the templates
/// it instances included (the largest shipped zone makes about 1,200). Instances multiply: a
/// template that instances another a thousand times, itself instanced a thousand times, would
/// make a million objects from two small files, so the total is counted and capped as it is read.
inline constexpr std::size_t kMaxSceneObjects = 200'000;

/// The end of the message of a parse given up because its load was cancelled.
inline constexpr std::string_view kLoadCancelled = "the load was cancelled";

class ComponentRegistry;
class ContentCache;
struct ComponentTypeInfo;
class ProjectSettings;

struct ComponentDesc {
    const ComponentTypeInfo* type = nullptr;
    std::int64_t id = 0;  ///< 0: none
    Json fields;          ///< object of field name → value, already checked
    std::string where;    ///< "file: /entities/0/components/1 (entity "Name")" for messages
};

struct EntityDesc {
    std::int64_t id = 0;
    std::optional<std::string> name, tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<glm::vec3> position, eulerDegrees, scale;
    std::vector<ComponentDesc> components;
    std::vector<EntityDesc> children;
    std::shared_ptr<const EntityDesc> templateRoot;  ///< set for an instance of a template
    std::string templatePath;
    std::string where;
    /// Entities and components this entity makes with its children, template contents included.
    std::size_t objectCount = 0;
};

struct SceneDesc {
    std::string file;
    std::vector<EntityDesc> roots;
    std::size_t entityCount = 0;  ///< including template contents
};

/// Parses and caches template files. Thread-safe.
class TemplateLibrary {
public:
    /// `content`, when given, receives the mesh and material files the parsed files name.
    TemplateLibrary(std::filesystem::path contentRoot, const ComponentRegistry& registry, const ProjectSettings& project,
                    ContentCache* content = nullptr);
    /// The parsed template at `path` (relative to the content root), loading it on first use.
    Result<std::shared_ptr<const EntityDesc>> get(const std::string& path);
    void clear();
    const std::filesystem::path& contentRoot() const { return root_; }

    /// Parses a scene file's text; `file` names it in messages. With `cancel`, the parse looks at
    /// it before each entity, component and field (a field may name a mesh, read there) and,
    /// once it is set, gives up with "FILE: " + kLoadCancelled; nothing half-read is kept.
    Result<SceneDesc> parseScene(const std::string& text, const std::string& file, const std::atomic<bool>* cancel = nullptr);
    /// Reads and parses a scene file (path relative to the content root).
    Result<SceneDesc> loadScene(const std::string& path, const std::atomic<bool>* cancel = nullptr);

private:
    Result<std::shared_ptr<const EntityDesc>> load(const std::string& path, int depth, const std::atomic<bool>* cancel);
    friend class SceneParser;
    std::filesystem::path root_;
    const ComponentRegistry& registry_;
    const ProjectSettings& project_;
    ContentCache* content_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const EntityDesc>> cache_;
};

}  // namespace engine
