/*
 * Names pictures without owning them: the map holds weak pointers, so a name whose picture has
 * lost its last holder finds null.
 */
#include "platform/ui/RuntimeImages.h"

#include "platform/engine/Engine.h"

namespace ui {

RuntimeImages& RuntimeImages::of(engine::Engine& engine) {
    if (auto* existing = engine.service<RuntimeImages>()) return *existing;
    auto created = std::make_shared<RuntimeImages>();
    engine.provide<RuntimeImages>(created);
    return *created;
}

std::string RuntimeImages::add(const std::shared_ptr<const engine::Image>& image) {
    // Expired entries go only here, so size() may count dead names until the next add().
    std::erase_if(images_, [](const auto& entry) { return entry.second.expired(); });
    std::string name = std::string(kPrefix) + std::to_string(next_++);
    images_.emplace(name, image);
    return name;
}

std::shared_ptr<const engine::Image> RuntimeImages::find(std::string_view name) const {
    auto it = images_.find(std::string(name));
    return it == images_.end() ? nullptr : it->second.lock();
}

}  // namespace ui
