#include "ContentCache.h"

#include <algorithm>
#include <optional>

#include "WavFile.h"

namespace engine {

ContentCache::ContentCache(std::filesystem::path contentRoot) : root_(std::move(contentRoot)) {}

Result<std::filesystem::path> ContentCache::resolve(std::string_view path, std::string_view what) const {
    const std::filesystem::path relative(path);
    if (relative.is_absolute() || std::find(relative.begin(), relative.end(), "..") != relative.end()) {
        return makeError(std::string(what) + " path \"" + std::string(path) + "\" must stay inside the content folder");
    }
    return root_ / relative;
}

template <class T, class Load>
Result<T> ContentCache::get(Entries<T>& entries, std::string_view path, std::string_view what, Load load) {
    std::optional<std::promise<Result<T>>> promise;  // only when this thread reads the file
    std::shared_ptr<const Slot<T>> slot;
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries.find(path); it != entries.end()) {
            slot = it->second;
        } else {
            promise.emplace();
            slot = std::make_shared<const Slot<T>>(Slot<T>{promise->get_future().share()});
            entries.emplace(std::string(path), slot);
        }
    }
    if (!promise) return slot->value.get();  // another thread is reading it, or has read it

    Result<T> result = [&]() -> Result<T> {
        auto file = resolve(path, what);
        if (!file) return makeError(file.error());
        return load(*file);
    }();
    if (!result) {
        std::lock_guard lock(mutex_);
        if (auto it = entries.find(path); it != entries.end() && it->second == slot) entries.erase(it);
    }
    promise->set_value(result);
    return result;
}

Result<MeshPtr> ContentCache::mesh(std::string_view path) {
    return get(meshes_, path, "the mesh", [](const std::filesystem::path& file) { return loadMeshFile(file); });
}

Result<MaterialPtr> ContentCache::material(std::string_view path) {
    return get(materials_, path, "the material", [](const std::filesystem::path& file) { return loadMaterialFile(file); });
}

Result<AudioClipPtr> ContentCache::clip(std::string_view path) {
    return get(clips_, path, "the sound", [](const std::filesystem::path& file) { return readWavFile(file); });
}

void ContentCache::clear() {
    std::lock_guard lock(mutex_);
    // Entries still being read finish for the threads waiting on them; later requests read anew.
    meshes_.clear();
    materials_.clear();
    clips_.clear();
}

}  // namespace engine
